/*
 * Reset and Done keep the set of open ports whose COM path is the emulator's. Putc and Puts count
 * the bytes those ports accept, and handled() and settleWakeUp() compare that count with what the
 * emulator has taken and sent.
 */
#include "emulator_kit.h"

#include "common/com_port.h"
#include "wait.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace loadertest {

namespace {
// Only an emulator that has stopped takes this long: the test fails then.
constexpr std::chrono::milliseconds SettleLimit{testsupport::HangMs};
} // namespace

EmulatorKit::EmulatorKit(bootemu::BootloaderEmulator &emulator)
    : m_line(pintra::makeTermiosKit()), m_emulator(emulator)
{
    pintra::setSerialKit(this);
}

EmulatorKit::~EmulatorKit()
{
    // The global kit is cleared only if it is still this one, so a kit installed since then stays.
    if (&pintra::serialKit() == this) pintra::setSerialKit(nullptr);
}

void EmulatorKit::shortenAtSilence(int &replyTimeOut, int ms)
{
    m_replyTimeOut = &replyTimeOut;
    m_silentMs = ms;
}

int EmulatorKit::Reset(int port, int rxQueue, int txQueue)
{
    const int result = m_line->Reset(port, rxQueue, txQueue);
    // The port is erased first so that a failed reopen, or one onto another path, drops it.
    // comPortPath gets port + 1, so port 0 is compared with comPortPath(1).
    m_emulatorPorts.erase(port);
    if (result >= 0 && common::comPortPath(port + 1).toStdString() == m_emulator.portPath())
        m_emulatorPorts.insert(port);
    return result;
}

int EmulatorKit::Done(int port)
{
    m_emulatorPorts.erase(port);
    return m_line->Done(port);
}

int EmulatorKit::Putc(int port, int ch)
{
    const bool toEmulator = m_emulatorPorts.count(port) != 0;
    // Whatever the emulator sends after a poll answers the poll alone once
    // what it was sent before has been dealt with.
    const bool poll = toEmulator && ch == '*' && handled(m_written);
    // This is read before the write, and settleWakeUp takes a changed count as the emulator's
    // answer to the poll.
    const uint64_t sentBefore = m_emulator.bytesSent();
    const int result = m_line->Putc(port, ch);
    if (result < 0 || !toEmulator) return result;
    ++m_written;
    if (poll) settleWakeUp(port, sentBefore);
    return result;
}

int EmulatorKit::Puts(int port, const char *text, int length)
{
    if (!m_emulatorPorts.count(port)) return m_line->Puts(port, text, length);
    if (m_replyTimeOut && length > 0) {
        std::string line(text, size_t(length));
        if (line.back() == '\n') line.pop_back();
        // std::exchange clears m_replyTimeOut, so the time-out is shortened only once, at the
        // first unanswered line.
        if (m_emulator.silentAt(line)) *std::exchange(m_replyTimeOut, nullptr) = m_silentMs;
    }
    const int result = m_line->Puts(port, text, length);
    // Only bytes the line accepted count toward what the emulator must handle.
    if (result > 0) m_written += uint64_t(result);
    return result;
}

bool EmulatorKit::handled(uint64_t count)
{
    if (m_emulator.waitUntilHandled(count, SettleLimit)) return true;
    ADD_FAILURE() << "the bootloader emulator took nothing for " << SettleLimit.count() << " ms";
    return false;
}

void EmulatorKit::settleWakeUp(int port, uint64_t sentBefore)
{
    // There is no wait when the emulator stalled or sent nothing.
    if (!handled(m_written) || m_emulator.bytesSent() == sentBefore) return;
    // The answer is written; the terminal hands it to the port a moment later.
    const auto deadline = std::chrono::steady_clock::now() + SettleLimit;
    // WaitInput runs in 100 ms slices so that the deadline is checked between them.
    while (!m_line->WaitInput(port, 100))
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the wake-up answer never reached the port";
            return;
        }
}

} // namespace loadertest
