// EEPROM writes, where every writer meets: the timed writers of the
// configuration and the calibration, the tare and the DAC writes. The device
// never acknowledges a write: a WriteByte command ('p', the address, the
// value, 12 ms apart) counts as done once its three bytes are handed to the
// port.
//
// A byte can fail in two ways, told apart by where it fails:
// - its address or value does not fit a byte: nothing of that command is
//   sent, the failure has its own report, and the write goes on with its next
//   byte; the cell keeps its old value;
// - the port (closed, or lost under the write: device unplugged, line hung
//   up): no later byte can go out either, so the write ends at once, with one
//   report that says it did not complete.
// A write in which any byte failed never ends in "Write completed!".
#pragma once

#include "common/runtime_error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;
class QWidget;

namespace ws {

class MSComm;

// The first words of every report of a write that did not reach its end.
inline QString WriteNotCompletedText() { return QStringLiteral("Write did not complete!"); }

// The end message of a write that went to its last byte with `failed` of its
// `sent` bytes refused for their own values.
QString WriteFailedBytesText(int failed, int sent);

// The port's error as the report of a write that it ended: same number, the
// description led by WriteNotCompletedText().
RuntimeError WriteNotCompleted(const RuntimeError &portError);

// Sends one WriteByte command on an open control. The address and the value
// (rounded, halves to even) are checked before the first byte goes out: one
// that does not fit a byte raises Overflow and nothing is sent. A failure of
// the port raises WriteNotCompleted.
void SendWriteByte(MSComm &control, double address, double value);

// The byte of a write that goes on past a byte refused for its own value:
// SendWriteByte, with a refused address or value reported under source
// (false: not sent). A failure of the port is not reported here: it is
// raised as WriteNotCompleted, for the write's trap to report once as its end.
bool WriteRoutine(MSComm &control, double address, double value,
                  const QString &source = QStringLiteral("WriteRoutine"));

// A timed write (one byte per tick of the window's timer) on a serial control
// of its own. The window keeps the order of the steps and its progress; the
// write keeps the port, the busy pointer, the failed bytes and the end.
//
//   start:     if (!write.Start()) return;   // the port did not open: reported, ended
//   each tick: if (!write.Write(address, byte)) return;   // ended (or the window went away)
//   last tick: write.Complete();
//   window goes away: write.Stop();
//
// Every end stops the timer, closes the port, restores the pointer and calls
// onEnd, before any message: "Write completed!" when every byte went out,
// WriteFailedBytesText when a byte was refused, and for a port that failed
// one error report (source "WriteRoutine", or "MSComm2_OnComm" for a port lost
// between two ticks) whose description begins with WriteNotCompletedText().
class TimedWrite : public QObject {
    Q_OBJECT
public:
    TimedWrite(MSComm &control, QTimer &timer, QWidget *window);

    // The window's part of every end: its commands and progress back to idle
    // and the step counter given back.
    std::function<void()> onEnd;

    // Busy pointer, port opened, count of bytes cleared, timer on. A write
    // already running starts over (its port stays open, its timer goes on).
    // False when the port could not be opened: OpenCommPort has reported it
    // and the write has ended.
    bool Start();
    // One byte of the write. True while the write goes on (also after a byte
    // refused for its value); false once it has ended or its window has gone.
    bool Write(double address, double value);
    void Complete();
    void Stop();

private:
    void end();
    void endAfterPortFailure(const RuntimeError &error, const QString &source);
    void OnComm();

    MSComm &m_control;
    QTimer &m_timer;
    QPointer<QWidget> m_window;
    bool m_running = false;
    int m_sent = 0;   // bytes the write has tried
    int m_failed = 0; // of them, refused for their own values
};

} // namespace ws
