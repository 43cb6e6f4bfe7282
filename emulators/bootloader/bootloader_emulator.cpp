#include "bootloader_emulator.h"

#include "device_models.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <algorithm>

namespace bootemu {

using Clock = std::chrono::steady_clock;

namespace {

void sleepUntil(Clock::time_point t)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

bool startsWith(const std::string &s, const std::string &prefix)
{
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string shown(const std::string &text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

} // namespace

BootloaderEmulator::BootloaderEmulator(Config config) : config_(std::move(config))
{
    const DeviceModel *model = config_.legacyBootloader ? nullptr : findModel(config_.deviceCode);
    if (!model) model = findModel(7); // a PIC16F877
    const long defaultStatus = (model->programWords ? model->programWords : config_.legacyCodeSize) - 1;
    statusAddress_ = config_.statusAddress > 0 ? config_.statusAddress : defaultStatus;
    wordMode_ = model->wordBits;
    codeSize_ = model->programWords ? model->programWords : programWordsBelow(statusAddress_);
    dataSize_ = model->eepromBytes ? model->eepromBytes : eepromBytesBelow(statusAddress_);
    blockSize_ = model->writeBlockWords;
    canErase_ = model->erases;
    if (config_.legacyBootloader) config_.version = LegacyVersion;
    program_.assign(size_t(codeSize_), erasedWord());
    data_.assign(size_t(dataSize_), 0xFF);
    if (statusAddress_ < codeSize_)
        program_[size_t(statusAddress_)] = uint16_t((config_.deviceCode & 0xFF) << 8 | (config_.userStatus & 0xFF));
    byteTime_ = std::chrono::nanoseconds(10'000'000'000LL / std::max(config_.baud, 1));
}

BootloaderEmulator::~BootloaderEmulator() { stop(); }

bool BootloaderEmulator::start()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return false;
    slavePath_ = name;
    // A slave descriptor held here keeps the line up between the loader's
    // opens and lets us put the line in raw mode before anyone uses it.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) return false;
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    if (!config_.linkPath.empty()) {
        struct stat st{};
        if (lstat(config_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(config_.linkPath.c_str());
        if (::symlink(name, config_.linkPath.c_str()) != 0) return false;
    }
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) return false;
    start_ = Clock::now();
    thread_ = std::thread([this] { run(); });
    return true;
}

void BootloaderEmulator::stop()
{
    if (thread_.joinable()) {
        const char c = 'q';
        [[maybe_unused]] ssize_t n = ::write(stopPipe_[1], &c, 1);
        thread_.join();
    }
    for (int *fd : {&master_, &slave_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!config_.linkPath.empty()) {
        char target[256] = {};
        if (readlink(config_.linkPath.c_str(), target, sizeof target - 1) > 0 && slavePath_ == target)
            ::unlink(config_.linkPath.c_str());
    }
}

void BootloaderEmulator::run()
{
    prctl(PR_SET_TIMERSLACK, 1UL);  // pacing needs wake-ups on time
    char buffer[512];
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, 200) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) handleBytes(buffer, size_t(n), Clock::now());
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the line; our own slave descriptor prevents this,
            // but never spin on it.
            fds[1].revents = 0;
            ::poll(&fds[1], 1, 10);
        }
    }
}

void BootloaderEmulator::handleBytes(const char *bytes, size_t n, Clock::time_point arrival)
{
    bytesReceived_ += n;
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (config_.paced) {
            rxFreeAt_ = std::max(rxFreeAt_, arrival) + byteTime_;
            lineDoneAt_ = rxFreeAt_;
        }
        if (c == '*' && line_.empty()) {
            addLog(true, "*");
            bool answer = false;
            if (awake_) {
                answer = true;
            } else {
                switch (config_.wakeUp) {
                case WakeUp::FirstStar: answer = true; break;
                case WakeUp::AfterReset: answer = ignoredStars_++ >= 1; break;
                case WakeUp::AfterResetDialog: answer = resetPressed_.exchange(false); break;
                case WakeUp::Never: break;
                }
            }
            if (answer) {
                awake_ = true;
                ignoredStars_ = 0;
                reply("n");
            }
        } else if (!awake_) {
            // The user program runs: the line means nothing to it.
        } else if (c == '\n') {
            const std::string line = std::exchange(line_, {});
            addLog(true, line + "\n");
            handleLine(line);
        } else if (line_.size() < 64) {
            line_ += c;
        }
    }
}

void BootloaderEmulator::handleLine(const std::string &line)
{
    Faults faults;
    {
        std::lock_guard lock(mutex_);
        faults = config_.faults;
    }
    if (silenced_ || startsWith(line, faults.silentFrom)) {
        silenced_ = true;
        return;
    }
    if (startsWith(line, faults.badAckOn)) {
        reply("x");
        return;
    }
    const char cmd = line.empty() ? 0 : line[0];
    const std::string arg = line.size() > 1 ? line.substr(1) : std::string();
    char *end = nullptr;
    const long value = std::strtol(arg.c_str(), &end, 16);
    const bool hasValue = !arg.empty() && end && *end == '\0';

    if (line == "rFFFF") {
        reply(hex(config_.version, 2) + hex(statusAddress_, 4) + "\n");
    } else if (cmd == 'a' && hasValue) {
        pointer_ = value;
        reply("\n");
    } else if (line == "r1" || line == "r8") {
        const int count = line == "r1" ? 1 : 8;
        std::string text;
        for (int i = 0; i < count; ++i) text += hex(readAt(pointer_++), 4);
        reply(text + "\n");
    } else if (cmd == 'w' && hasValue) {
        writeAt(pointer_++, value);
        reply("\n");
    } else if (line == "e" && canErase_) {
        {
            std::lock_guard lock(mutex_);
            for (long a = std::max(pointer_, 0L); a < pointer_ + long(blockSize_) * 8 && a < codeSize_; ++a)
                program_[size_t(a)] = erasedWord();
        }
        reply("\n");
    } else if (line == "g") {
        awake_ = false;
        ++goCount_;
    } else {
        reply("?\n");
    }
}

void BootloaderEmulator::reply(const std::string &text)
{
    std::string out = text;
    bool lowerCase;
    {
        std::lock_guard lock(mutex_);
        lowerCase = config_.faults.lowerCaseDigits;
    }
    if (lowerCase)
        for (char &c : out) c = char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (config_.paced) {
        // The reply leaves once the command is in and the line back is free,
        // and arrives whole when its last byte would have.
        const auto begin = std::max({lineDoneAt_, txFreeAt_, Clock::now()});
        txFreeAt_ = begin + byteTime_ * long(out.size());
        sleepUntil(txFreeAt_);
    }
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(master_, out.data() + done, out.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
    }
    bytesSent_ += done;
    addLog(false, out);
}

std::string BootloaderEmulator::hex(long value, int digits) const
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*lX", digits, value & ((1L << (4 * digits)) - 1));
    return buffer;
}

bool BootloaderEmulator::isDataAddress(long a) const { return a >= dataBase() && a < dataBase() + dataSize_; }

uint16_t BootloaderEmulator::readAt(long a) const
{
    std::lock_guard lock(mutex_);
    uint16_t value = erasedWord();
    if (isDataAddress(a)) value = data_[size_t(a - dataBase())];
    else if (a >= 0 && a < codeSize_) value = program_[size_t(a)];
    if (a == config_.faults.wrongReadBackAt) value ^= 1;
    return value;
}

void BootloaderEmulator::writeAt(long a, long value)
{
    std::lock_guard lock(mutex_);
    if (isDataAddress(a)) data_[size_t(a - dataBase())] = uint8_t(value & 0xFF);
    else if (a >= 0 && a < codeSize_) program_[size_t(a)] = uint16_t(value & (wordMode_ == 14 ? 0x3FFF : 0xFFFF));
}

void BootloaderEmulator::addLog(bool fromLoader, const std::string &text)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    LogLine entry{seconds, fromLoader, shown(text)};
    std::function<void(const LogLine &)> sink;
    {
        std::lock_guard lock(mutex_);
        log_.push_back(entry);
        sink = sink_;
    }
    if (sink) sink(entry);
}

void BootloaderEmulator::pressReset()
{
    awake_ = false;
    resetPressed_ = true;
}

void BootloaderEmulator::setFaults(const Faults &faults)
{
    std::lock_guard lock(mutex_);
    config_.faults = faults;
    silenced_ = false;
}

void BootloaderEmulator::setLogSink(std::function<void(const LogLine &)> sink)
{
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

std::vector<LogLine> BootloaderEmulator::log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> BootloaderEmulator::commands() const
{
    std::vector<std::string> out;
    for (const LogLine &l : log()) {
        if (!l.fromLoader) continue;
        std::string text = l.text;
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0) text.resize(text.size() - 2);
        out.push_back(text);
    }
    return out;
}

void BootloaderEmulator::clearLog()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

uint16_t BootloaderEmulator::programWord(long address) const
{
    std::lock_guard lock(mutex_);
    return address >= 0 && address < codeSize_ ? program_[size_t(address)] : erasedWord();
}

void BootloaderEmulator::setProgramWord(long address, uint16_t word)
{
    std::lock_guard lock(mutex_);
    if (address >= 0 && address < codeSize_) program_[size_t(address)] = word;
}

uint8_t BootloaderEmulator::dataByte(long i) const
{
    std::lock_guard lock(mutex_);
    return i >= 0 && i < dataSize_ ? data_[size_t(i)] : 0xFF;
}

void BootloaderEmulator::setDataByte(long i, uint8_t byte)
{
    std::lock_guard lock(mutex_);
    if (i >= 0 && i < dataSize_) data_[size_t(i)] = byte;
}

} // namespace bootemu
