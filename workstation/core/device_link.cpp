/*
 * Shared port handling for device exchanges: opening a control on the shared CommPortNumber,
 * closing it, and sending a command one byte at a time through the shared CommBuffer. Open and
 * close run under Trap, with the window's text as the screen named in the log.
 */
#include "workstation/core/device_link.h"

#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/number_text.h"

#include <QWidget>

namespace ws {

QString WindowText(QWidget *window)
{
    // With no window, the log names the screen "Communications".
    if (!window)
        return QStringLiteral("Communications");
    if (!window->windowTitle().isEmpty())
        return window->windowTitle();
    return QString::fromLatin1(window->metaObject()->className());
}

void OpenCommPort(MSComm &control, QWidget *window)
{
    Trap(QStringLiteral("OpenCommPort"), [window] { return WindowText(window); }, [&] {
        if (control.PortOpen())
            return;
        // The port is read from CommPortNumber only when opening; an already open control keeps
        // the port it has.
        control.setCommPort(CommPortNumber);
        // InputLen 0 makes an MSComm read return everything waiting.
        control.setInputLen(0);
        control.setPortOpen(true);
    });
}

void CloseCommPort(MSComm &control, QWidget *window)
{
    Trap(QStringLiteral("CloseCommPort"), [window] { return WindowText(window); }, [&] {
        if (control.PortOpen())
            control.setPortOpen(false);
    });
}

QByteArray CommandBytes(std::initializer_list<double> bytes)
{
    QByteArray converted;
    for (double b : bytes)
        converted.append(char(ToByte(b)));
    return converted;
}

void SendBytes(MSComm &control, const QByteArray &bytes, int gapMs)
{
    // Gaps fall only between bytes. A three-byte command has two delays, none before the first
    // byte and none after the last.
    for (int i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            Delay(gapMs);
        CommBuffer = QByteArray(1, bytes.at(i));
        control.Output(CommBuffer);
    }
}

void SendCommand(MSComm &control, std::initializer_list<double> bytes, int gapMs)
{
    SendBytes(control, CommandBytes(bytes), gapMs);
}

void ClearLine(MSComm &control)
{
    // Only drops bytes when some are already waiting, so an idle line costs no wait.
    if (control.InBufferCount() > 0)
        control.DropUntilQuiet();
}

} // namespace ws
