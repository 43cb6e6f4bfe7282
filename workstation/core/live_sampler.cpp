#include "workstation/core/live_sampler.h"

#include "workstation/core/device_link.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/mscomm.h"

#include <QAction>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace ws {

LiveSampler::LiveSampler(MSComm &control, QWidget *window, uint8_t request, int replyLength, QString source)
    : QObject(&control), m_control(control), m_window(window), m_request(request), m_replyLength(replyLength),
      m_source(std::move(source)), m_owedWait(new QTimer(this))
{
    m_owedWait->setSingleShot(true);
    m_owedWait->setTimerType(Qt::PreciseTimer);
    connect(m_owedWait, &QTimer::timeout, this, [this] {
        // The owed answer did not come whole in its time: what came of it is
        // dropped, and sampling begins.
        if (!m_control.PortOpen())
            return; // lost: its own event ends sampling
        Trap(m_source, [this] {
            m_control.Input();
            owedAnswerPassed();
        });
    });
    connect(&m_control, &MSComm::OnComm, this, &LiveSampler::OnComm);
}

void LiveSampler::Start()
{
    m_lossReported = false;
    m_awaiting = false;
    m_sawReply = false;
    m_control.setRThreshold(m_replyLength);
    OpenCommPort(m_control, m_window);
    // What the line showed before: this session's own replies add to it.
    m_latency = ReadLatency(std::max(LiveLatency(m_control.CommPort()).slowestMs(),
                                     LineLatency(m_control.CommPort()).slowestMs()));
    // The port opens empty, but an answer a stopped session left owed may
    // still be on its way: the first request waits until it has come or
    // its time is over, so that it is never taken for the first sample.
    if (m_control.PortOpen()) {
        const OwedAnswer owed = OwedLiveAnswer(m_control.CommPort());
        if (awaitOwed(owed.dueMs, owed.bytes))
            return;
    }
    Request();
}

void LiveSampler::Stop()
{
    if (!m_owedWait->isActive() && answerOwed())
        leaveAnswerOwed();
    if (m_sawReply)
        LiveLatency(m_control.CommPort()).readEnded(m_latency.seenMs());
    m_sawReply = false;
    m_owedWait->stop();
    m_awaiting = false;
    CloseCommPort(m_control, m_window);
}

bool LiveSampler::answerOwed()
{
    if (!m_awaiting || !m_control.PortOpen())
        return false;
    try {
        // An answer already in whole is owed no more: it goes with the port.
        return m_control.InBufferCount() < m_replyLength;
    } catch (const RuntimeError &) {
        return false; // the port is lost: nothing more comes on it
    }
}

OwedAnswer &LiveSampler::leaveAnswerOwed()
{
    const int16_t port = m_control.CommPort();
    const bool known = m_sawReply || LiveLatency(port).known() || LineLatency(port).known();
    OwedAnswer &owed = OwedLiveAnswer(port);
    owed = {m_askedMs + AnswerDueMs(known ? std::optional(m_latency.slowestMs()) : std::nullopt), m_replyLength};
    return owed;
}

bool LiveSampler::awaitOwed(qint64 dueMs, int bytes)
{
    const qint64 left = dueMs - MSComm::ClockMs();
    if (left <= 0 || bytes <= 0)
        return false;
    // Its receive event (the answer in whole) or its time ends the wait.
    m_control.setRThreshold(bytes);
    m_owedWait->start(int(left) + 1);
    return true;
}

void LiveSampler::owedAnswerPassed()
{
    m_owedWait->stop();
    OwedLiveAnswer(m_control.CommPort()) = {};
    m_control.setRThreshold(m_replyLength);
    Request();
}

void LiveSampler::Request()
{
    CommBuffer = QByteArray(1, char(m_request));
    m_control.Output(CommBuffer);
    m_askedMs = MSComm::ClockMs();
    m_awaiting = true;
}

void LiveSampler::DropWaiting() { CommBuffer = m_control.Input(); }

void LiveSampler::WriteWhileSampling(const std::function<void()> &write)
{
    const bool owedWait = m_owedWait->isActive();
    m_control.setRThreshold(0);
    try {
        write();
        DropWaiting();
    } catch (...) {
        // A port lost under the write ends sampling now; the write's own
        // report is the one report of the loss.
        if (m_control.LineLost()) {
            m_lossReported = true;
            if (onLineLost)
                onLineLost();
        }
        throw;
    }
    if (owedWait) {
        // The wait for an owed answer goes on; its end sends the next request.
        m_control.setRThreshold(OwedLiveAnswer(m_control.CommPort()).bytes);
        return;
    }
    // The sample request out before the write may not have had its answer
    // yet (a line that holds replies back): the next request waits for it,
    // as a start after a stop does.
    if (m_awaiting && CommBuffer.size() < m_replyLength) {
        const OwedAnswer &owed = leaveAnswerOwed();
        if (awaitOwed(owed.dueMs, owed.bytes))
            return;
    }
    m_control.setRThreshold(m_replyLength);
    Request();
}

void SampleOffAfterLoss(const QAction *mnuSample, const std::function<void()> &mnuSample_Click)
{
    if (mnuSample->isChecked())
        mnuSample_Click();
}

void LiveSampler::OnComm()
{
    // A message box opened while a reply is handled runs a nested event
    // loop; a second event meanwhile is left alone: its bytes stay waiting
    // and are read with the next reply, which then has the wrong length and
    // is followed by a fresh request.
    if (m_inEvent)
        return;
    m_inEvent = true;
    const QPointer<LiveSampler> alive(this); // a box may let the user close the window
    Trap(m_source, [this, &alive] {
        if (m_control.CommEvent() == MSComm::comEventPortLost) {
            if (onLineLost)
                onLineLost();
            if (!m_lossReported)
                m_control.Input(); // raises what happened to the port: sampling ends with its report
        }
        if (m_control.CommEvent() != MSComm::comEvReceive)
            return;
        if (m_owedWait->isActive()) {
            // The answer owed from before has come: it and whatever follows
            // it go, and sampling begins.
            m_control.DropUntilQuiet();
            owedAnswerPassed();
            return;
        }
        CommBuffer = m_control.Input();
        for (qint64 came : m_control.InputArrivals())
            m_latency.seen(came - m_askedMs);
        m_sawReply = m_sawReply || !CommBuffer.isEmpty();
        m_awaiting = false;
        const QByteArray reply = CommBuffer;
        // Bytes still coming after a reply of the right length mean it was
        // longer than asked. The device sends nothing unasked, so a wrong
        // reply is over once the line is quiet; only then is the next asked for.
        if (reply.size() != m_replyLength || m_control.InBufferCount() > 0)
            m_control.DropUntilQuiet();
        else if (onReply)
            onReply(reply);
        if (alive)
            Request();
    });
    if (alive)
        m_inEvent = false;
}

} // namespace ws
