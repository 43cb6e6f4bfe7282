// The emulator's accessors for tests: memories, samples, faults, pacing and
// the traffic log, each under the emulator's lock.
#include "emulator.h"

#include "pty_port.h"

#include <algorithm>

namespace kestrava {

namespace {

int checkedPage(int number)
{
    if (number < 0 || number >= kPageCount)
        throw std::out_of_range("page number " + std::to_string(number));
    return number;
}

} // namespace

std::uint8_t Emulator::eeprom(int addr) const
{
    std::lock_guard lock(mutex_);
    return model_.eeprom.at(addr);
}

void Emulator::setEeprom(int addr, std::uint8_t value)
{
    std::lock_guard lock(mutex_);
    model_.eeprom.at(addr) = value;
}

std::uint16_t Emulator::eepromWord(int addr) const
{
    std::lock_guard lock(mutex_);
    return wordAt(model_.eeprom, addr);
}

void Emulator::setEepromWord(int addr, std::uint16_t value)
{
    std::lock_guard lock(mutex_);
    setWordAt(model_.eeprom, addr, value);
}

EepromImage Emulator::eepromImage() const
{
    std::lock_guard lock(mutex_);
    return model_.eeprom;
}

void Emulator::setEepromImage(const EepromImage &image)
{
    std::lock_guard lock(mutex_);
    model_.eeprom = image;
}

Page Emulator::page(int number) const
{
    std::lock_guard lock(mutex_);
    return model_.pages[checkedPage(number)];
}

void Emulator::setPage(int number, const Page &page)
{
    std::lock_guard lock(mutex_);
    model_.pages[checkedPage(number)] = page;
}

void Emulator::erasePages()
{
    std::lock_guard lock(mutex_);
    std::fill(model_.pages.begin(), model_.pages.end(), erasedPage());
}

void Emulator::loadRecording(const Recording &recording)
{
    std::lock_guard lock(mutex_);
    std::fill(model_.pages.begin(), model_.pages.end(), erasedPage());
    const std::size_t count = std::min(recording.pages.size(), model_.pages.size());
    std::copy_n(recording.pages.begin(), count, model_.pages.begin());
    model_.eeprom[cell::BinLinearMode] = recording.mode;
    model_.eeprom[cell::LinearChannels] = recording.channels;
}

void Emulator::setAccelerometers(AccelerometerCounts counts)
{
    std::lock_guard lock(mutex_);
    model_.accelerometers = counts;
}

void Emulator::setAngleWords(AngleWords words)
{
    std::lock_guard lock(mutex_);
    model_.angles = words;
}

void Emulator::setAngles(double xDegrees, double yDegrees)
{
    setAngleWords({angleWord(xDegrees, 180.0), angleWord(yDegrees, 90.0)});
}

void Emulator::setSweep(bool on)
{
    std::lock_guard lock(mutex_);
    model_.sweep = on;
}

void Emulator::setFirmwareWord(std::uint16_t versionTimes1000)
{
    std::lock_guard lock(mutex_);
    model_.firmwareWord = versionTimes1000;
}

void Emulator::setSamplingWord(std::uint16_t hertzTimes10)
{
    std::lock_guard lock(mutex_);
    model_.samplingWord = hertzTimes10;
}

void Emulator::setEraseProgress(int bytesPerPage, std::chrono::milliseconds duration)
{
    std::lock_guard lock(mutex_);
    eraseBytesPerPage_ = std::max(0, bytesPerPage);
    eraseDuration_ = std::max(duration, std::chrono::milliseconds{0});
}

bool Emulator::eraseInProgress() const
{
    std::lock_guard lock(mutex_);
    return nowUs() < eraseEndUs_;
}

int Emulator::eraseCount() const
{
    std::lock_guard lock(mutex_);
    return model_.eraseCount;
}

int Emulator::startLoggingCount() const
{
    std::lock_guard lock(mutex_);
    return model_.startLoggingCount;
}

std::int64_t Emulator::lastStartLoggingUs() const
{
    std::lock_guard lock(mutex_);
    return lastStartLoggingUs_;
}

void Emulator::injectFault(const Fault &fault)
{
    std::lock_guard lock(mutex_);
    faults_.arm(fault);
}

void Emulator::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
    babbleRate_ = 0;
}

std::size_t Emulator::armedFaults() const
{
    std::lock_guard lock(mutex_);
    return faults_.armedCount();
}

void Emulator::sendUnsolicited(const std::vector<std::uint8_t> &bytes)
{
    {
        std::lock_guard lock(mutex_);
        const std::int64_t now = nowUs();
        for (std::uint8_t b : bytes)
            queueAt(now, b);
    }
    wake();
}

void Emulator::startBabbling(int bytesPerSecond)
{
    {
        std::lock_guard lock(mutex_);
        babbleRate_ = std::max(1, bytesPerSecond);
        nextBabbleUs_ = nowUs();
    }
    wake();
}

void Emulator::stopBabbling()
{
    std::lock_guard lock(mutex_);
    babbleRate_ = 0;
}

void Emulator::hangUp()
{
    std::unique_lock lock(mutex_);
    if (hungUp_)
        return;
    if (stopping_ || !thread_.joinable()) {
        closeLine();
        return;
    }
    hangUpRequested_ = true;
    wake();
    changed_.wait(lock, [this] { return hungUp_ || stopping_; });
}

bool Emulator::isHungUp() const
{
    std::lock_guard lock(mutex_);
    return hungUp_;
}

void Emulator::discardUnreadReplies()
{
    std::lock_guard lock(mutex_);
    pty_->discardSlaveInput();
}

int Emulator::portOpens() const
{
    std::lock_guard lock(mutex_);
    return portOpens_;
}

int Emulator::portCloses() const
{
    std::lock_guard lock(mutex_);
    return portCloses_;
}

void Emulator::setPacing(int baud)
{
    {
        std::lock_guard lock(mutex_);
        // 8 data bits, no parity, 1 stop bit: ten bit times per byte
        byteUs_ = baud > 0 ? (10 * std::int64_t{1000000} + baud - 1) / baud : 0;
        lineFreeUs_ = 0;
    }
    wake();
}

std::vector<ByteEvent> Emulator::traffic() const
{
    std::lock_guard lock(mutex_);
    return traffic_;
}

std::vector<std::uint8_t> Emulator::receivedBytes() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> bytes;
    for (const ByteEvent &e : traffic_)
        if (!e.sent)
            bytes.push_back(e.byte);
    return bytes;
}

std::vector<std::uint8_t> Emulator::sentBytes() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> bytes;
    for (const ByteEvent &e : traffic_)
        if (e.sent)
            bytes.push_back(e.byte);
    return bytes;
}

std::vector<CommandRecord> Emulator::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::size_t Emulator::commandCount() const
{
    std::lock_guard lock(mutex_);
    return commands_.size();
}

std::size_t Emulator::sentCount() const
{
    std::lock_guard lock(mutex_);
    return sentCount_;
}

std::size_t Emulator::receivedCount() const
{
    std::lock_guard lock(mutex_);
    return receivedCount_;
}

std::size_t Emulator::pendingOutput() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Emulator::clearLog()
{
    std::lock_guard lock(mutex_);
    traffic_.clear();
    commands_.clear();
    sentCount_ = 0;
    receivedCount_ = 0;
}

bool Emulator::waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return commands_.size() >= count; });
}

bool Emulator::waitForSent(std::size_t byteCount, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return sentCount_ >= byteCount; });
}

bool Emulator::waitForOutputDrained(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return queue_.empty(); });
}

void Emulator::setListener(std::function<void(const std::string &)> listener)
{
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

} // namespace kestrava
