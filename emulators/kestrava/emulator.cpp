// The emulator's thread: waits on the pty master with poll(), hands each
// received byte to the command parser, runs complete commands on the device
// model and sends the replies when they fall due (paced when asked).
#include "emulator.h"

#include "pty_port.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace kestrava {

namespace {

// Babbling never queues more than this, so a workstation that stops
// reading does not make the queue grow without end.
constexpr std::size_t kBabbleQueueLimit = 4096;

// The last byte of each page's report while the memory is erased.
constexpr std::uint8_t kErasedPageMark = 0x65;

std::string byteText(std::uint8_t b)
{
    char buf[8];
    if (b >= 0x21 && b < 0x7F)
        std::snprintf(buf, sizeof buf, "'%c'", b);
    else
        std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

std::string describe(const CommandRecord &record)
{
    if (!record.known)
        return "rx unknown byte " + byteText(record.command);
    std::string text = "rx " + byteText(record.command);
    for (std::uint8_t arg : record.args) {
        text += ' ';
        text += std::to_string(arg);
    }
    return text;
}

} // namespace

std::int64_t Emulator::nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

Emulator::Emulator(EmulatorOptions options) : m_pty(std::make_unique<PtyPort>())
{
    if (!options.linkPath.empty())
        m_pty->makeLink(options.linkPath);
    if (::pipe2(m_wakeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    setPacing(options.paceBaud);
    m_startUs = nowUs();
    m_thread = std::thread([this] { run(); });
}

Emulator::~Emulator()
{
    stop();
    for (int fd : m_wakeFds)
        if (fd >= 0)
            ::close(fd);
}

const std::string &Emulator::portPath() const { return m_pty->slavePath(); }

std::string Emulator::linkPath() const
{
    std::lock_guard lock(m_mutex);
    return m_pty->linkPath();
}

void Emulator::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Emulator::wake()
{
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFds[1], &b, 1); // a full pipe wakes anyway
}

void Emulator::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping && !m_hungUp)
        serveOnce(lock);
    m_changed.notify_all();
}

void Emulator::serveOnce(std::unique_lock<std::mutex> &lock)
{
    if (m_hangUpRequested) {
        closeLine();
        return;
    }
    if (m_hangUpAtUs > 0 && nowUs() >= m_hangUpAtUs) {
        sendDue(m_hangUpAtUs); // what fell due before the drop, however late this thread woke
        closeLine();
        return;
    }
    generateBabble(nowUs());
    sendDue(nowUs());
    if (m_hungUp)
        return;

    const std::int64_t wakeAt = nextWakeUs();
    timespec timeout{};
    timespec *timeoutPtr = nullptr;
    if (wakeAt != INT64_MAX) {
        const std::int64_t waitUs = std::max<std::int64_t>(0, wakeAt - nowUs());
        timeout.tv_sec = waitUs / 1000000;
        timeout.tv_nsec = (waitUs % 1000000) * 1000;
        timeoutPtr = &timeout;
    }
    pollfd fds[3] = {{m_pty->masterFd(), static_cast<short>(POLLIN | (m_writeBlocked ? POLLOUT : 0)), 0},
                     {m_wakeFds[0], POLLIN, 0},
                     {m_pty->watchFd(), POLLIN, 0}};
    const nfds_t count = m_pty->watchFd() >= 0 ? 3 : 2;
    lock.unlock();
    const int rc = ::ppoll(fds, count, timeoutPtr, nullptr);
    lock.lock();
    if (rc <= 0)
        return; // timeout, or a signal: the loop looks again
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(m_wakeFds[0], drain, sizeof drain) > 0) {
        }
    }
    if (m_stopping || m_hungUp || m_hangUpRequested)
        return;
    if (count == 3 && (fds[2].revents & POLLIN))
        notePortActivity(); // before the bytes, which a program can only send after its open
    if (fds[0].revents & POLLOUT)
        m_writeBlocked = false;
    if (fds[0].revents & POLLIN)
        receive(nowUs());
    else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
        closeLine(); // cannot happen while the port holds its slave; never spin on it
}

void Emulator::notePortActivity()
{
    const PtyPort::Activity activity = m_pty->takePortActivity();
    m_portOpens += activity.opens;
    m_portCloses += activity.closes;
    if (activity.opens > 0)
        tell("port opened");
    if (activity.closes > 0)
        tell("port closed");
    m_changed.notify_all();
}

void Emulator::receive(std::int64_t now)
{
    std::uint8_t buf[512];
    const ssize_t n = ::read(m_pty->masterFd(), buf, sizeof buf);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            closeLine();
        return;
    }
    for (ssize_t i = 0; i < n && !m_hungUp; ++i) {
        m_traffic.push_back({now, false, buf[i], now});
        ++m_receivedCount;
        // Paced, a byte is in only once its ten bits have crossed the line,
        // after the bytes before it: the device acts on a command from then.
        if (m_byteUs > 0)
            m_rxLineFreeUs = std::max(now, m_rxLineFreeUs) + m_byteUs;
        if (std::optional<CommandRecord> record = m_parser.feed(buf[i], now)) {
            m_commands.push_back(*record);
            tell(describe(*record));
            handle(*record, m_byteUs > 0 ? m_rxLineFreeUs : now);
        }
    }
    m_changed.notify_all();
}

void Emulator::handle(const CommandRecord &record, std::int64_t now)
{
    const int page = record.known && record.command == cmd::ReadPage && record.args.size() == 2
                         ? record.args[0] * 256 + record.args[1]
                         : -1;
    const bool cellCommand = record.command == cmd::ReadByte || record.command == cmd::WriteByte;
    const int address = record.known && cellCommand && !record.args.empty() ? record.args[0] : -1;
    const FaultEffect fx = record.known ? m_faults.take(record.command, page, address) : FaultEffect{};
    if (fx.hangUp) {
        closeLine();
        return;
    }
    if (record.known && record.command == cmd::StartLogging)
        m_lastStartLoggingUs = now;
    // A device that resets during its erase keeps the pages after the last
    // one it erased.
    std::vector<Page> kept;
    if (record.known && record.command == cmd::EraseMemory && m_eraseStopsAfterPage < kPageCount - 1)
        kept.assign(m_model.pages.begin() + (m_eraseStopsAfterPage + 1), m_model.pages.end());
    const DeviceModel::Outcome out = m_model.execute(record, (now - m_startUs) / 1e6);
    if (out.eraseStarted)
        std::copy(kept.begin(), kept.end(), m_model.pages.end() - static_cast<std::ptrdiff_t>(kept.size()));

    for (int i = 0; i < fx.strayBytes; ++i)
        // Noise: no latency of the device's holds it back.
        queueAt(now, fx.strayByte >= 0 ? static_cast<std::uint8_t>(fx.strayByte) : noise());
    std::int64_t start = std::max(now + fx.delayMs * std::int64_t{1000}, m_replyTailUs);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(fx.garbageBytes)); // garbage goes first
    for (std::uint8_t &b : line)
        b = noise();
    if (out.eraseStarted) {
        queueEraseProgress(fx, queueReply(line, start));
    } else {
        std::vector<std::uint8_t> reply;
        if (!fx.silence) {
            reply = out.reply;
            reply.resize(reply.size() - std::min<std::size_t>(reply.size(), static_cast<std::size_t>(fx.cutBytes)));
            if (fx.garbleTo >= 0)
                for (std::uint8_t &b : reply)
                    b = fx.garbleTo > 0 ? static_cast<std::uint8_t>(fx.garbleTo) : static_cast<std::uint8_t>(~b);
            for (int i = 0; i < fx.extraBytes; ++i)
                reply.push_back(noise());
        }
        if (fx.lag)
            m_lagging = true;
        if (m_lagging) {
            // This reply waits for the next command; the one held goes now.
            std::swap(reply, m_heldReply);
            m_lagging = !m_heldReply.empty();
        }
        line.insert(line.end(), reply.begin(), reply.end());
        const auto firstPiece = static_cast<std::ptrdiff_t>(fx.splitAfter);
        std::int64_t gapUs = 0;
        if (firstPiece > 0 && firstPiece < static_cast<std::ptrdiff_t>(line.size())) {
            queueReply({line.begin(), line.begin() + firstPiece}, start);
            line.erase(line.begin(), line.begin() + firstPiece);
            // The gap counts from when the first piece has left: a first
            // piece that went late (a busy line, a late wake-up) must not
            // shorten it.
            gapUs = fx.splitGapMs * std::int64_t{1000};
            start += gapUs;
        }
        queueReply(line, start, gapUs);
    }
    if (fx.babbleRate > 0) {
        m_babbleRate = fx.babbleRate;
        m_nextBabbleUs = now;
    }
}

void Emulator::queueAt(std::int64_t dueUs, std::uint8_t byte, std::int64_t afterSentUs)
{
    m_queue.emplace(dueUs, QueuedByte{byte, afterSentUs}); // equal times keep their order of insertion
}

std::int64_t Emulator::queueReply(const std::vector<std::uint8_t> &bytes, std::int64_t startUs,
                                  std::int64_t afterSentUs)
{
    for (std::uint8_t b : bytes) {
        queueAt(startUs, b, afterSentUs);
        afterSentUs = 0; // only the first byte waits for the one before it
    }
    if (!bytes.empty())
        m_replyTailUs = std::max(m_replyTailUs, startUs);
    return startUs;
}

void Emulator::queueEraseProgress(const FaultEffect &fx, std::int64_t startUs)
{
    using std::chrono::microseconds;
    const std::int64_t durationUs = std::chrono::duration_cast<microseconds>(m_eraseDuration).count();
    const std::int64_t pauseUs = std::chrono::duration_cast<microseconds>(m_erasePause).count();
    const std::int64_t pauseAfterUs = std::chrono::duration_cast<microseconds>(m_erasePauseAfter).count();
    const int perPage = std::max(1, m_eraseBytesPerPage);
    const int total = std::max(0, kPageCount * m_eraseBytesPerPage - fx.cutBytes);
    // A device that resets goes at the pace of the whole erase up to then.
    const bool resets = m_eraseStopsAfterPage < kPageCount - 1;
    const int sent = std::min(total, (m_eraseStopsAfterPage + 1) * perPage);
    const auto dueOf = [&](int i) {
        const std::int64_t burst = std::int64_t{i} * m_eraseBursts / total;
        const bool pausedBefore = i / perPage > m_erasePauseAfterPage;
        return startUs + durationUs * (i + 1) / total + burst * pauseUs + (pausedBefore ? pauseAfterUs : 0);
    };
    if (m_eraseHangUpAfterPage >= 0)
        m_hangUpAtUs = dueOf(m_eraseHangUpAfterPage * perPage + perPage - 1)
                       + std::chrono::duration_cast<microseconds>(m_eraseHangUpLater).count();
    if (resets)
        m_eraseEndUs = sent > 0 ? dueOf(sent - 1) : startUs;
    else
        m_eraseEndUs = startUs + durationUs + (m_eraseBursts - 1) * pauseUs
                       + (m_erasePauseAfterPage < kPageCount - 1 ? pauseAfterUs : 0);
    m_replyTailUs = std::max(m_replyTailUs, m_eraseEndUs); // busy until the erase is done
    if (fx.silence)
        return;
    // Stray bytes go out with the last byte of their page's report (equal
    // times keep their order of insertion), or with the first report's first;
    // bytes in place of a report go out with its last byte.
    const int strayAfter = m_eraseStrayAfterPage < 0 ? -1 : m_eraseStrayAfterPage * perPage + perPage - 1;
    const auto queueBytes = [&](std::int64_t due, const std::vector<std::uint8_t> &bytes) {
        for (std::uint8_t b : bytes)
            queueAt(due, b);
    };
    for (int i = 0; i < sent; ++i) {
        // Each page's report: its number, high byte first, and the mark.
        const int pageNumber = i / perPage;
        const std::int64_t due = dueOf(i);
        if (i == 0 && strayAfter < 0)
            queueBytes(due, m_eraseStrayBytes);
        const auto change = m_eraseReportChanges.find(pageNumber);
        if (change == m_eraseReportChanges.end()) {
            const std::uint8_t report[3] = {static_cast<std::uint8_t>(pageNumber >> 8),
                                            static_cast<std::uint8_t>(pageNumber & 0xFF), kErasedPageMark};
            queueAt(due, report[(i % perPage) % 3]);
        } else if (i % perPage == perPage - 1 || i == sent - 1) {
            queueBytes(due, change->second);
        }
        if (i == strayAfter)
            queueBytes(due, m_eraseStrayBytes);
    }
    if (!resets)
        for (int i = 0; i < fx.extraBytes; ++i)
            queueAt(m_eraseEndUs, noise());
}

void Emulator::sendDue(std::int64_t now)
{
    if (m_writeBlocked || m_hungUp || m_queue.empty())
        return;
    // Paced, a byte reaches the workstation one byte time after the line
    // is free to start it, as from a UART; a late wake-up of this thread
    // delivers what the line would have delivered meanwhile in one go, so
    // the schedule never runs ahead of the line nor falls behind it.
    std::vector<std::uint8_t> chunk;
    std::vector<std::int64_t> plannedAt;
    std::vector<std::int64_t> deliveredAt;
    std::int64_t lineFree = m_lineFreeUs;
    for (auto it = m_queue.begin(); it != m_queue.end() && it->first <= now; ++it) {
        // A byte that waits for the one before it to have left never goes
        // out in the same write.
        if (it->second.afterSentUs > 0 && (!chunk.empty() || dueUs(it->first, it->second) > now))
            break;
        if (m_byteUs > 0) {
            const std::int64_t arrives = std::max(dueUs(it->first, it->second), lineFree) + m_byteUs;
            if (arrives > now)
                break;
            lineFree = arrives;
            deliveredAt.push_back(arrives);
        }
        chunk.push_back(it->second.byte);
        plannedAt.push_back(it->first);
    }
    if (chunk.empty())
        return;
    const ssize_t n = ::write(m_pty->masterFd(), chunk.data(), chunk.size());
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            m_writeBlocked = true;
        else if (errno != EINTR)
            closeLine();
        return;
    }
    const std::int64_t sentAt = nowUs();
    m_lastSentUs = sentAt;
    std::string text = "tx";
    for (ssize_t i = 0; i < n; ++i) {
        m_traffic.push_back({sentAt, true, chunk[i], plannedAt[static_cast<std::size_t>(i)]});
        m_queue.erase(m_queue.begin());
        if (m_listener) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", chunk[i]);
            text += hex;
        }
    }
    m_sentCount += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < chunk.size())
        m_writeBlocked = true;
    if (m_byteUs > 0 && n > 0)
        m_lineFreeUs = deliveredAt[static_cast<std::size_t>(n) - 1];
    tell(text);
    m_changed.notify_all();
}

void Emulator::generateBabble(std::int64_t now)
{
    if (m_babbleRate <= 0)
        return;
    const std::int64_t interval = std::max<std::int64_t>(1, 1000000 / m_babbleRate);
    if (m_nextBabbleUs < now - 100000)
        m_nextBabbleUs = now; // after a stall, carry on from now instead of bursting
    while (m_nextBabbleUs <= now && m_queue.size() < kBabbleQueueLimit) {
        queueAt(m_nextBabbleUs, noise());
        m_nextBabbleUs += interval;
    }
}

std::int64_t Emulator::dueUs(std::int64_t plannedUs, const QueuedByte &queued) const
{
    return queued.afterSentUs > 0 ? std::max(plannedUs, m_lastSentUs + queued.afterSentUs) : plannedUs;
}

std::int64_t Emulator::nextWakeUs() const
{
    std::int64_t wakeAt = INT64_MAX;
    if (!m_writeBlocked && !m_queue.empty()) {
        const auto &[planned, queued] = *m_queue.begin();
        const std::int64_t due = dueUs(planned, queued);
        wakeAt = m_byteUs > 0 ? std::max(due, m_lineFreeUs) + m_byteUs : due;
    }
    if (m_babbleRate > 0 && m_queue.size() < kBabbleQueueLimit)
        wakeAt = std::min(wakeAt, m_nextBabbleUs);
    if (m_hangUpAtUs > 0)
        wakeAt = std::min(wakeAt, m_hangUpAtUs);
    return wakeAt;
}

void Emulator::closeLine()
{
    if (m_hungUp)
        return;
    m_pty->close();
    m_hungUp = true;
    m_hangUpRequested = false;
    m_hangUpAtUs = 0;
    m_queue.clear();
    m_babbleRate = 0;
    m_writeBlocked = false;
    tell("line dropped");
    m_changed.notify_all();
}

std::uint8_t Emulator::noise()
{
    // xorshift32: bytes that look random but repeat from run to run
    m_noiseState ^= m_noiseState << 13;
    m_noiseState ^= m_noiseState >> 17;
    m_noiseState ^= m_noiseState << 5;
    return static_cast<std::uint8_t>(m_noiseState >> 24);
}

void Emulator::tell(const std::string &line)
{
    if (m_listener)
        m_listener(line);
}

} // namespace kestrava
