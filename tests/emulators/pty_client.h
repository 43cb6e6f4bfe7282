// A plain termios client of the emulator's port, standing in for the
// workstation in the emulator's own tests: opens the slave path raw, sends
// bytes one at a time, reads with deadlines.
#pragma once

#include "wait.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace emutest {

using namespace std::chrono_literals;

// The wait for something that must happen (see testsupport::HangMs).
inline constexpr std::chrono::milliseconds Hang{testsupport::HangMs};

// Polls cond every millisecond until it holds or the timeout passes.
bool eventually(const std::function<bool()> &cond, std::chrono::milliseconds timeout = Hang);

class PtyClient {
public:
    explicit PtyClient(std::string path); // opens at once; see isOpen()
    ~PtyClient();
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool open();
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Writes the bytes in one go; returns the steady-clock time (us) just
    // before the write.
    std::int64_t write(const std::vector<std::uint8_t> &bytes);
    // Writes a command one byte at a time, gap apart (the workstation's
    // pacing between the bytes of one command); returns the time before
    // each byte's write.
    std::vector<std::int64_t> sendCommand(const std::vector<std::uint8_t> &bytes,
                                          std::chrono::milliseconds gap = 0ms);

    // Reads until count bytes have come or the deadline passes; returns
    // what came (fewer than count on a timeout).
    std::vector<std::uint8_t> readExactly(std::size_t count, std::chrono::milliseconds timeout = Hang);
    // Reads whatever is waiting now, without waiting.
    std::vector<std::uint8_t> readWaiting();
    // True once the line reports a hang-up (the emulator closed its side).
    bool waitForHangUp(std::chrono::milliseconds timeout = Hang);

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace emutest
