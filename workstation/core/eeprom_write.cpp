/*
 * Sends single-byte EEPROM write commands and builds the messages that report writes that did not
 * complete. Values are converted to bytes before anything is sent, so a bad value sends nothing. A
 * port error during the send is raised again with the not-completed text in front. TimedWrite runs
 * a series of writes on one control and one timer: Start opens the port and starts the timer, each
 * Write sends one byte and counts it, and Complete or Stop ends the series through end(). end()
 * closes the port, clears the busy state and calls onEnd. A lost port reported through OnComm ends
 * the series at once.
 */
#include "workstation/core/eeprom_write.h"

#include "workstation/core/device_link.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/mscomm.h"
#include "workstation/platform/ui.h"

#include <QTimer>
#include <QWidget>

namespace ws {

QString WriteFailedBytesText(int failed, int sent)
{
    // The wording follows the count. For failed=2 and sent=5 the text reads "2 of the 5 bytes
    // could not be written; their cells keep their old values."
    const QString what = failed == 1 ? QStringLiteral("its cell keeps its old value.")
                                     : QStringLiteral("their cells keep their old values.");
    return WriteNotCompletedText()
           + QStringLiteral(" %1 of the %2 bytes could not be written; ").arg(failed).arg(sent) + what;
}

RuntimeError WriteNotCompleted(const RuntimeError &portError)
{
    // Keeps the port error's number and puts the not-completed text in front of its description.
    return RuntimeError(portError.number(), WriteNotCompletedText() + QLatin1Char(' ') + portError.description());
}

namespace {

QByteArray writeByteCommand(double address, double value)
{
    return CommandBytes({double(Cmd::WriteByte), address, value});
}

void sendWriteCommand(MSComm &control, const QByteArray &command)
{
    try {
        SendBytes(control, command);
    } catch (const RuntimeError &e) {
        throw WriteNotCompleted(e);
    }
}

} // namespace

void SendWriteByte(MSComm &control, double address, double value)
{
    sendWriteCommand(control, writeByteCommand(address, value));
}

bool WriteRoutine(MSComm &control, double address, double value, const QString &source)
{
    QByteArray command;
    // A value that does not fit a byte is reported by Trap and returns false with nothing sent;
    // port errors raised during the send pass on to the caller.
    if (!Trap(source, [&] { command = writeByteCommand(address, value); }))
        return false;
    sendWriteCommand(control, command);
    return true;
}

TimedWrite::TimedWrite(MSComm &control, QTimer &timer, QWidget *window)
    : QObject(&control), m_control(control), m_timer(timer), m_window(window)
{
    connect(&m_control, &MSComm::OnComm, this, &TimedWrite::OnComm);
}

bool TimedWrite::Start()
{
    ui().setBusy(true);
    m_sent = 0;
    m_failed = 0;
    // Calling Start on a series already running only resets the counts; the port is not opened
    // again.
    if (!m_running) {
        OpenCommPort(m_control, m_window);
        m_running = true;
        // OpenCommPort reports its own errors, so success is judged from PortOpen afterward.
        if (!m_control.PortOpen()) {
            end();
            return false;
        }
    }
    if (!m_timer.isActive())
        m_timer.start();
    return true;
}

bool TimedWrite::Write(double address, double value)
{
    // If the window is closed while a report box is showing, the QPointer becomes null and nothing
    // more of this object is used.
    const QPointer<TimedWrite> alive(this); // a report's box may let the user close the window
    ++m_sent;
    bool sent = false;
    try {
        sent = WriteRoutine(m_control, address, value);
    } catch (const RuntimeError &e) {
        // A port failure ends the whole series and reports it once.
        endAfterPortFailure(e, QStringLiteral("WriteRoutine"));
        return false;
    }
    if (!alive)
        return false;
    if (!sent)
        ++m_failed;
    // False once the series has ended, so the caller stops sending.
    return m_running;
}

void TimedWrite::Complete()
{
    if (!m_running)
        return;
    // The message is built from the counts before end() runs and before onEnd is called.
    const QString message =
        m_failed == 0 ? QStringLiteral("Write completed!") : WriteFailedBytesText(m_failed, m_sent);
    end();
    // Shown after end(), so the busy state is already cleared while the box is up.
    MsgBox(message);
}

void TimedWrite::Stop()
{
    if (m_running)
        end();
}

void TimedWrite::end()
{
    m_running = false;
    m_timer.stop();
    CloseCommPort(m_control, m_window);
    ui().setBusy(false);
    if (onEnd)
        onEnd();
}

void TimedWrite::endAfterPortFailure(const RuntimeError &error, const QString &source)
{
    // A failure after the series has already ended is not reported a second time.
    if (!m_running)
        return;
    end();
    SimpleErrorHandler(error, source, ActiveScreen());
}

void TimedWrite::OnComm()
{
    // A port lost between two ticks ends the write now, not at the next byte.
    if (!m_running || m_control.CommEvent() != MSComm::comEventPortLost)
        return;
    try {
        // After a lost port, this call raises the port's error, which then ends the write.
        m_control.InBufferCount(); // raises what happened to the port
    } catch (const RuntimeError &e) {
        endAfterPortFailure(WriteNotCompleted(e), QStringLiteral("MSComm2_OnComm"));
    }
}

} // namespace ws
