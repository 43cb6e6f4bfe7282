// The request-and-reply loop of the live windows (accelerometers, angles,
// calibration, remote session): exactly one sample request is outstanding at
// a time. The control's receive threshold is the reply length; each receive
// event (kind 2) reads every byte waiting, hands the reply on only when its
// length is exact and nothing follows it, and sends the next request either
// way (after a wrong reply, once the line has gone quiet). A port lost while
// sampling is reported under the handler's source name and ends the loop. A
// run-time error while handling a reply is reported under the handler's
// source name and ends the event without a new request. Nothing is re-sent
// after a silence: a lost reply stops the loop until sampling is started
// again.
//
// Replies carry no request number, so one that comes after sampling stopped
// would pass for the next session's first. A stop with the answer to its last
// request not yet in leaves that answer owed on the port (OwedLiveAnswer) for
// as long as the slowest reply seen says it may still come (AnswerDueMs: this
// session's, the port's last live sessions' and its last reads'; on a port
// that has shown nothing yet, as long as the reads wait at most); the next
// start on that port sends its first request only once the owed answer has
// come whole (and is dropped) or its time is over.
//
// How a window uses it:
//
//   LiveSampler sampler(*MSComm1, this, Cmd::SampleAngles, 4);
//   sampler.onReply = [this](const QByteArray &reply) { ... }; // exact length only; may throw
//
//   start:  sampler.Start();  // threshold = reply length, OpenCommPort, first request
//                             // (after an owed answer: see above; throws when the port
//                             // is closed: the caller's trap reports it)
//   stop:   sampler.Stop();   // CloseCommPort; no further events
//
//   an EEPROM write while sampling runs:
//   sampler.WriteWhileSampling([&] { SendCommand(*MSComm1, {Cmd::WriteByte, 14, hi}); ... });
//       // threshold 0 (no receive event interrupts the write), the body, then every byte
//       // waiting is dropped, the threshold restored and a new request sent (once the
//       // answer to the request out before the write has come, as after a stop). When the body
//       // (or the drop) throws, the threshold stays 0 and no request goes out: the loop is
//       // silent until sampling is restarted; the exception reaches the caller's trap.
//       // A port lost meanwhile ends sampling first (onLineLost), and the caller's report
//       // is the only report of the loss.
//
// The sampler neither owns nor deletes the control; it must not outlive it.
#pragma once

#include "workstation/rules/reply_latency.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QTimer;
class QWidget;

namespace ws {

class MSComm;
struct OwedAnswer;

class LiveSampler : public QObject {
    Q_OBJECT
public:
    // source: the procedure name reported for errors in the receive event.
    LiveSampler(MSComm &control, QWidget *window, uint8_t request, int replyLength,
                QString source = QStringLiteral("MSComm1_OnComm"));

    // Called with a reply of exactly the reply length (a copy of CommBuffer).
    std::function<void(const QByteArray &reply)> onReply;
    // Called when the port went away while sampling, before the error is
    // reported: the window switches its sampling off.
    std::function<void()> onLineLost;

    void Start();
    void Stop();
    // Sends one request byte through CommBuffer.
    void Request();
    // Reads and drops every byte waiting (throws when the port is closed).
    void DropWaiting();
    void WriteWhileSampling(const std::function<void()> &write);

    int ReplyLength() const { return m_replyLength; }
    MSComm &Control() { return m_control; }

    // The receive event; connected to the control's OnComm.
    void OnComm();

private:
    // True when the answer to the last request is still to come.
    bool answerOwed();
    // Records on the port that the answer to the last request may still come.
    OwedAnswer &leaveAnswerOwed();
    // Holds the first request back until an owed answer of bytes has come or
    // dueMs is over; false when there is nothing to wait for.
    bool awaitOwed(qint64 dueMs, int bytes);
    // The owed answer came or will not: sampling begins.
    void owedAnswerPassed();

    MSComm &m_control;
    QPointer<QWidget> m_window;
    uint8_t m_request;
    int m_replyLength;
    QString m_source;
    QTimer *m_owedWait;
    bool m_inEvent = false;
    bool m_lossReported = false; // a write's report has told of the lost port
    bool m_awaiting = false;     // a request is out and its reply not yet read
    qint64 m_askedMs = 0;        // when the last request went out (MSComm::ClockMs)
    bool m_sawReply = false;     // this session has had a reply
    ReadLatency m_latency;       // the line's slowest reply: before and in this session
};

// The usual onLineLost of a window: its Sample command switches sampling off
// as the user would (only while it is on).
void SampleOffAfterLoss(const QAction *mnuSample, const std::function<void()> &mnuSample_Click);

} // namespace ws
