/*
 * Test helpers for the emulator's tests: a polling wait, and PtyClient, which holds one file
 * descriptor on the port path, opened raw and non-blocking. Every read and write loops around
 * EAGAIN and EINTR. Reads poll against a deadline and end early on a hang-up. open() first closes
 * any earlier descriptor, so reopening the port is just another open(). write() and sendCommand()
 * stamp their bytes with Emulator::nowUs.
 */
#include "pty_client.h"

#include "emulator.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace emutest {

bool eventually(const std::function<bool()> &cond, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // cond is checked once more at the deadline, so a condition that became true during the last 1
    // ms sleep still counts.
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return cond();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A failed open leaves m_fd at -1, seen through isOpen(). Later reads then return nothing at once.
PtyClient::PtyClient(std::string path) : m_path(std::move(path)) { open(); }

PtyClient::~PtyClient() { close(); }

bool PtyClient::open()
{
    close();
    // O_NONBLOCK keeps every read and write from blocking, so deadlines are kept by poll. O_NOCTTY
    // stops the terminal from becoming the test's controlling terminal.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    termios tio{};
    // Raw mode turns off echo, line editing and byte translation, so every byte value passes
    // unchanged. If tcgetattr fails, open still reports success with the settings left as they
    // were.
    if (::tcgetattr(m_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B19200);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    return true;
}

void PtyClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::int64_t PtyClient::write(const std::vector<std::uint8_t> &bytes)
{
    const std::int64_t before = kestrava::Emulator::nowUs();
    std::size_t done = 0;
    // This loop retries partial writes and EAGAIN/EINTR without sleeping. Any other error stops
    // it, with the rest of the bytes unwritten.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    return before;
}

std::vector<std::int64_t> PtyClient::sendCommand(const std::vector<std::uint8_t> &bytes,
                                                 std::chrono::milliseconds gap)
{
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The gap comes only between bytes: {'r', 20} with 12 ms writes 'r', sleeps 12 ms, then
        // writes 20, and returns two times.
        if (i > 0 && gap.count() > 0)
            std::this_thread::sleep_for(gap); // the sender's spacing, as on the real line
        times.push_back(write({bytes[i]}));
    }
    return times;
}

std::vector<std::uint8_t> PtyClient::readExactly(std::size_t count, std::chrono::milliseconds timeout)
{
    std::vector<std::uint8_t> got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count && m_fd >= 0) {
        // The time left is cut to whole milliseconds, so under 1 ms remaining counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        // A poll timeout or error just loops back to recheck the deadline and the descriptor.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        std::uint8_t buf[512];
        // Never ask for more than is still missing, so bytes beyond count stay in the line for the
        // next read.
        const std::size_t want = std::min(sizeof buf, count - got.size());
        const ssize_t n = ::read(m_fd, buf, want);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            break; // hang-up
        }
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

std::vector<std::uint8_t> PtyClient::readWaiting()
{
    std::vector<std::uint8_t> got;
    std::uint8_t buf[512];
    ssize_t n;
    // The descriptor is non-blocking, so the loop ends at the first read that finds nothing
    // (EAGAIN) or returns 0.
    while (m_fd >= 0 && (n = ::read(m_fd, buf, sizeof buf)) > 0)
        got.insert(got.end(), buf, buf + n);
    return got;
}

bool PtyClient::waitForHangUp(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_fd >= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_fd, POLLIN, 0};
        // Polls in 50 ms slices. POLLHUP or POLLERR, a zero-length read or EIO all count as a
        // hang-up.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        std::uint8_t buf[512];
        // Ordinary bytes read here are discarded while waiting for the hang-up.
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno == EIO))
            return true;
    }
    return false;
}

} // namespace emutest
