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
    for (std::uint8_t arg : record.args)
        text += " " + std::to_string(arg);
    return text;
}

} // namespace

std::int64_t Emulator::nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

Emulator::Emulator(EmulatorOptions options) : pty_(std::make_unique<PtyPort>())
{
    if (!options.linkPath.empty())
        pty_->makeLink(options.linkPath);
    if (::pipe2(wakeFds_, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    setPacing(options.paceBaud);
    startUs_ = nowUs();
    thread_ = std::thread([this] { run(); });
}

Emulator::~Emulator()
{
    stop();
    for (int fd : wakeFds_)
        if (fd >= 0)
            ::close(fd);
}

const std::string &Emulator::portPath() const { return pty_->slavePath(); }

std::string Emulator::linkPath() const
{
    std::lock_guard lock(mutex_);
    return pty_->linkPath();
}

void Emulator::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void Emulator::wake()
{
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFds_[1], &b, 1); // a full pipe wakes anyway
}

void Emulator::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_ && !hungUp_)
        serveOnce(lock);
    changed_.notify_all();
}

void Emulator::serveOnce(std::unique_lock<std::mutex> &lock)
{
    if (hangUpRequested_) {
        closeLine();
        return;
    }
    generateBabble(nowUs());
    sendDue(nowUs());
    if (hungUp_)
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
    pollfd fds[3] = {{pty_->masterFd(), static_cast<short>(POLLIN | (writeBlocked_ ? POLLOUT : 0)), 0},
                     {wakeFds_[0], POLLIN, 0},
                     {pty_->watchFd(), POLLIN, 0}};
    const nfds_t count = pty_->watchFd() >= 0 ? 3 : 2;
    lock.unlock();
    const int rc = ::ppoll(fds, count, timeoutPtr, nullptr);
    lock.lock();
    if (rc <= 0)
        return; // timeout, or a signal: the loop looks again
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(wakeFds_[0], drain, sizeof drain) > 0) {
        }
    }
    if (stopping_ || hungUp_ || hangUpRequested_)
        return;
    if (count == 3 && (fds[2].revents & POLLIN))
        notePortActivity(); // before the bytes, which a program can only send after its open
    if (fds[0].revents & POLLOUT)
        writeBlocked_ = false;
    if (fds[0].revents & POLLIN)
        receive(nowUs());
    else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
        closeLine(); // cannot happen while the port holds its slave; never spin on it
}

void Emulator::notePortActivity()
{
    const PtyPort::Activity activity = pty_->takePortActivity();
    portOpens_ += activity.opens;
    portCloses_ += activity.closes;
    if (activity.opens > 0)
        tell("port opened");
    if (activity.closes > 0)
        tell("port closed");
    changed_.notify_all();
}

void Emulator::receive(std::int64_t now)
{
    std::uint8_t buf[512];
    const ssize_t n = ::read(pty_->masterFd(), buf, sizeof buf);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            closeLine();
        return;
    }
    for (ssize_t i = 0; i < n && !hungUp_; ++i) {
        traffic_.push_back({now, false, buf[i]});
        ++receivedCount_;
        if (std::optional<CommandRecord> record = parser_.feed(buf[i], now)) {
            commands_.push_back(*record);
            tell(describe(*record));
            handle(*record, now);
        }
    }
    changed_.notify_all();
}

void Emulator::handle(const CommandRecord &record, std::int64_t now)
{
    const int page = record.known && record.command == cmd::ReadPage && record.args.size() == 2
                         ? record.args[0] * 256 + record.args[1]
                         : -1;
    const FaultEffect fx = record.known ? faults_.take(record.command, page) : FaultEffect{};
    if (fx.hangUp) {
        closeLine();
        return;
    }
    if (record.known && record.command == cmd::StartLogging)
        lastStartLoggingUs_ = now;
    const DeviceModel::Outcome out = model_.execute(record, (now - startUs_) / 1e6);

    std::int64_t start = std::max(now + fx.delayMs * std::int64_t{1000}, replyTailUs_);
    if (fx.garbageBytes > 0) {
        std::vector<std::uint8_t> garbage(static_cast<std::size_t>(fx.garbageBytes));
        for (std::uint8_t &b : garbage)
            b = noise();
        start = queueReply(garbage, start);
    }
    if (out.eraseStarted) {
        queueEraseProgress(fx, start);
    } else if (!fx.silence) {
        std::vector<std::uint8_t> reply = out.reply;
        reply.resize(reply.size() - std::min<std::size_t>(reply.size(), static_cast<std::size_t>(fx.cutBytes)));
        for (int i = 0; i < fx.extraBytes; ++i)
            reply.push_back(noise());
        queueReply(reply, start);
    }
    if (fx.babbleRate > 0) {
        babbleRate_ = fx.babbleRate;
        nextBabbleUs_ = now;
    }
}

void Emulator::queueAt(std::int64_t dueUs, std::uint8_t byte)
{
    queue_.emplace(dueUs, byte); // equal times keep their order of insertion
}

std::int64_t Emulator::queueReply(const std::vector<std::uint8_t> &bytes, std::int64_t startUs)
{
    for (std::uint8_t b : bytes)
        queueAt(startUs, b);
    if (!bytes.empty())
        replyTailUs_ = std::max(replyTailUs_, startUs);
    return startUs;
}

void Emulator::queueEraseProgress(const FaultEffect &fx, std::int64_t startUs)
{
    const std::int64_t durationUs = std::chrono::duration_cast<std::chrono::microseconds>(eraseDuration_).count();
    eraseEndUs_ = startUs + durationUs;
    replyTailUs_ = std::max(replyTailUs_, eraseEndUs_); // busy until the erase is done
    if (fx.silence)
        return;
    const int nominal = kPageCount * eraseBytesPerPage_;
    const int total = std::max(0, nominal - fx.cutBytes + fx.extraBytes);
    for (int i = 0; i < total; ++i) {
        const int pageNumber = std::min(i / std::max(1, eraseBytesPerPage_), kPageCount - 1);
        const std::int64_t due = startUs + durationUs * (i + 1) / std::max(1, total);
        queueAt(due, static_cast<std::uint8_t>(pageNumber & 0xFF));
    }
}

void Emulator::sendDue(std::int64_t now)
{
    if (writeBlocked_ || hungUp_ || queue_.empty())
        return;
    // Paced, a byte reaches the workstation one byte time after the line
    // is free to start it, as from a UART; a late wake-up of this thread
    // delivers what the line would have delivered meanwhile in one go, so
    // the schedule never runs ahead of the line nor falls behind it.
    std::vector<std::uint8_t> chunk;
    std::vector<std::int64_t> deliveredAt;
    std::int64_t lineFree = lineFreeUs_;
    for (auto it = queue_.begin(); it != queue_.end() && it->first <= now; ++it) {
        if (byteUs_ > 0) {
            const std::int64_t arrives = std::max(it->first, lineFree) + byteUs_;
            if (arrives > now)
                break;
            lineFree = arrives;
            deliveredAt.push_back(arrives);
        }
        chunk.push_back(it->second);
    }
    if (chunk.empty())
        return;
    const ssize_t n = ::write(pty_->masterFd(), chunk.data(), chunk.size());
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            writeBlocked_ = true;
        else if (errno != EINTR)
            closeLine();
        return;
    }
    const std::int64_t sentAt = nowUs();
    std::string text = "tx";
    for (ssize_t i = 0; i < n; ++i) {
        traffic_.push_back({sentAt, true, chunk[i]});
        queue_.erase(queue_.begin());
        if (listener_) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", chunk[i]);
            text += hex;
        }
    }
    sentCount_ += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < chunk.size())
        writeBlocked_ = true;
    if (byteUs_ > 0 && n > 0)
        lineFreeUs_ = deliveredAt[static_cast<std::size_t>(n) - 1];
    tell(text);
    changed_.notify_all();
}

void Emulator::generateBabble(std::int64_t now)
{
    if (babbleRate_ <= 0)
        return;
    const std::int64_t interval = std::max<std::int64_t>(1, 1000000 / babbleRate_);
    if (nextBabbleUs_ < now - 100000)
        nextBabbleUs_ = now; // after a stall, carry on from now instead of bursting
    while (nextBabbleUs_ <= now && queue_.size() < kBabbleQueueLimit) {
        queueAt(nextBabbleUs_, noise());
        nextBabbleUs_ += interval;
    }
}

std::int64_t Emulator::nextWakeUs() const
{
    std::int64_t wakeAt = INT64_MAX;
    if (!writeBlocked_ && !queue_.empty())
        wakeAt = byteUs_ > 0 ? std::max(queue_.begin()->first, lineFreeUs_) + byteUs_ : queue_.begin()->first;
    if (babbleRate_ > 0 && queue_.size() < kBabbleQueueLimit)
        wakeAt = std::min(wakeAt, nextBabbleUs_);
    return wakeAt;
}

void Emulator::closeLine()
{
    if (hungUp_)
        return;
    pty_->close();
    hungUp_ = true;
    hangUpRequested_ = false;
    queue_.clear();
    babbleRate_ = 0;
    writeBlocked_ = false;
    tell("line dropped");
    changed_.notify_all();
}

std::uint8_t Emulator::noise()
{
    // xorshift32: bytes that look random but repeat from run to run
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    return static_cast<std::uint8_t>(noiseState_ >> 24);
}

void Emulator::tell(const std::string &line)
{
    if (listener_)
        listener_(line);
}

} // namespace kestrava
