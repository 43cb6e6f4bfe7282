// The engine's serial link: open and close the port, send one command line,
// read one character, an acknowledge or a hex reply, with the time-outs and
// Cancel; and the failures every exchange ends in.
#include "loader/engine/bootloader_engine.h"

#include "loader/platform/sio.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"

#include <cstring>

namespace pintra {

namespace {
// How long one poll of the port waits before the host breathes again.
constexpr int PollSliceMs = 2;
} // namespace

BootloaderEngine::BootloaderEngine(EngineHost &host) : m_host(host) {}

bool BootloaderEngine::OpenPort()
{
    const int port = state().PortIndex;
    if (SioReset(port, 256, 256) < 0) {
        m_host.report(LoaderMessage::UnableToOpenPort, port + 1);
        return false;
    }
    SioBaud(port, state().BaudRate);
    SioDTR(port, 'C');
    return true;
}

void BootloaderEngine::ClosePort()
{
    const int port = state().PortIndex;
    SioDTR(port, 'C');
    SioDone(port);
}

bool BootloaderEngine::SendCommand(const char *command)
{
    const int port = state().PortIndex;
    const int length = int(std::strlen(command));
    int done = SioPuts(port, command, length);
    if (done == length) return true;
    // The driver does not take the line at once: wait for it to drain as for
    // an answer, with the same time-out and Cancel.
    m_host.startTimeOut(ReplyTimeOut);
    while (done >= 0 && done < length) {
        // The driver may take a short line before it reports room for more.
        SioWaitOutput(port, PollSliceMs);
        const int n = SioPuts(port, command + done, length - done);
        done = n < 0 ? n : done + n;
        if (done < 0 || done == length) break;
        m_host.breathe();
        if (TargetInfo.Cancelled) return false;
        if (m_host.timedOut()) break;
    }
    m_host.stopTimeOut();
    if (done == length) return true;
    lostTarget();
    return false;
}

int BootloaderEngine::ReadChar()
{
    const int port = state().PortIndex;
    m_host.startTimeOut(ReplyTimeOut);
    int c = -1;
    for (;;) {
        // Wait on the port first: a reply that comes within the slice is
        // taken at once; otherwise the host breathes (Cancel, the time-out
        // tick) before the next wait.
        if (SioWaitInput(port, PollSliceMs)) {
            c = SioGetc(port);
            if (c >= 0) {
                m_host.stopTimeOut();
                return c;
            }
        }
        m_host.breathe();
        if (TargetInfo.Cancelled) return -1;
        if (m_host.timedOut()) break;
    }
    m_host.stopTimeOut();
    lostTarget();
    return c;
}

bool BootloaderEngine::ReadAck()
{
    const int c = ReadChar();
    if (c < 0) return false;
    if (c == '\n') return true;
    ClosePort();
    m_host.report(LoaderMessage::BadAcknowledge);
    m_host.closeProgress();
    return false;
}

bool BootloaderEngine::ReadReply(char *buffer, int maxDigits)
{
    int i = 0;
    while (i < maxDigits) {
        const int c = ReadChar();
        if (c < 0) return false;
        if (c == '\n') break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
            buffer[i++] = char(c);
        } else {
            buffer[i] = '\0';
            return invalidReply();
        }
    }
    buffer[i] = '\0';
    return true;
}

void BootloaderEngine::Cancel()
{
    m_host.stopTimeOut();
    ClosePort();
    TargetInfo.Cancelled = 1;
    m_host.report(LoaderMessage::OperationCancelled);
    m_host.closeProgress();
}

void BootloaderEngine::waitForTimeOut()
{
    while (!m_host.timedOut()) {
        m_host.breathe();
        if (!m_host.timedOut()) SioWaitInput(-1, 1);
    }
}

// ---- failures and progress --------------------------------------------------

void BootloaderEngine::lostTarget()
{
    ClosePort();
    m_host.report(LoaderMessage::LostCommunications);
    m_host.closeProgress();
}

bool BootloaderEngine::invalidReply()
{
    ClosePort();
    m_host.report(LoaderMessage::InvalidResponse);
    m_host.closeProgress();
    return false;
}

bool BootloaderEngine::failQuietly()
{
    ClosePort();
    m_host.closeProgress();
    return false;
}

void BootloaderEngine::beginOperation(const char *captionFormat)
{
    TargetInfo.Cancelled = 0;
    m_host.showProgress(QString::fromLatin1(captionFormat).replace(QStringLiteral("%s"), LoaderTitle));
}

bool BootloaderEngine::setProgress(int percent)
{
    m_host.setProgress(percent);
    m_host.breathe();
    return !TargetInfo.Cancelled;
}

} // namespace pintra
