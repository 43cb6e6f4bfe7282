// The emulator's accessors for tests: memories, samples, faults, pacing and
// the traffic log, each under the emulator's lock.
#include "emulator.h"

#include "pty_port.h"

#include <algorithm>

namespace kestrava {

namespace {

// Returns the number unchanged when it is within 0..kPageCount-1, and otherwise throws
// std::out_of_range naming it. page() and setPage() therefore reject a bad number before indexing
// the pages.
int checkedPage(int number)
{
    if (number < 0 || number >= kPageCount)
        throw std::out_of_range("page number " + std::to_string(number));
    return number;
}

} // namespace

std::uint8_t Emulator::eeprom(int addr) const
{
    std::lock_guard lock(m_mutex);
    // at() checks the address, so an address outside the image throws instead of reading past it.
    // The lock_guard is released on the way out.
    return m_model.eeprom.at(addr);
}

void Emulator::setEeprom(int addr, std::uint8_t value)
{
    std::lock_guard lock(m_mutex);
    m_model.eeprom.at(addr) = value;
}

std::uint16_t Emulator::eepromWord(int addr) const
{
    std::lock_guard lock(m_mutex);
    return wordAt(m_model.eeprom, addr);
}

void Emulator::setEepromWord(int addr, std::uint16_t value)
{
    std::lock_guard lock(m_mutex);
    setWordAt(m_model.eeprom, addr, value);
}

EepromImage Emulator::eepromImage() const
{
    std::lock_guard lock(m_mutex);
    // Returned by value while the lock is held, so the test gets one snapshot that no concurrent
    // write can tear.
    return m_model.eeprom;
}

void Emulator::setEepromImage(const EepromImage &image)
{
    std::lock_guard lock(m_mutex);
    m_model.eeprom = image;
}

Page Emulator::page(int number) const
{
    std::lock_guard lock(m_mutex);
    // The range check runs inside the lock; if it throws, the lock is still released and no page
    // is touched.
    return m_model.pages[checkedPage(number)];
}

void Emulator::setPage(int number, const Page &page)
{
    std::lock_guard lock(m_mutex);
    m_model.pages[checkedPage(number)] = page;
}

void Emulator::erasePages()
{
    std::lock_guard lock(m_mutex);
    std::fill(m_model.pages.begin(), m_model.pages.end(), erasedPage());
}

void Emulator::loadRecording(const Recording &recording)
{
    std::lock_guard lock(m_mutex);
    // The memory is erased first so that pages beyond the recording read as erased. A longer
    // recording is cut to the memory's page count: with 10 recorded pages only pages 0..9 are
    // copied and the rest stay erased.
    std::fill(m_model.pages.begin(), m_model.pages.end(), erasedPage());
    const std::size_t count = std::min(recording.pages.size(), m_model.pages.size());
    std::copy_n(recording.pages.begin(), count, m_model.pages.begin());
    // The mode and channel cells are set to match the recording's session page.
    m_model.eeprom[cell::BinLinearMode] = recording.mode;
    m_model.eeprom[cell::LinearChannels] = recording.channels;
}

void Emulator::setAccelerometers(AccelerometerCounts counts)
{
    std::lock_guard lock(m_mutex);
    m_model.accelerometers = counts;
}

void Emulator::setAngleWords(AngleWords words)
{
    std::lock_guard lock(m_mutex);
    m_model.angles = words;
}

void Emulator::setAngles(double xDegrees, double yDegrees)
{
    // X uses a full scale of 180 degrees and Y uses 90. The lock is taken inside setAngleWords, so
    // this method takes none itself.
    setAngleWords({angleWord(xDegrees, 180.0), angleWord(yDegrees, 90.0)});
}

void Emulator::setSweep(bool on)
{
    std::lock_guard lock(m_mutex);
    m_model.sweep = on;
}

void Emulator::setFirmwareWord(std::uint16_t versionTimes1000)
{
    std::lock_guard lock(m_mutex);
    // Stored exactly as given; no scaling happens here.
    m_model.firmwareWord = versionTimes1000;
}

void Emulator::setSamplingWord(std::uint16_t hertzTimes10)
{
    std::lock_guard lock(m_mutex);
    m_model.samplingWord = hertzTimes10;
}

void Emulator::setEraseProgress(int bytesPerPage, std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_mutex);
    // Negative byte counts and durations are clamped to zero.
    m_eraseBytesPerPage = std::max(0, bytesPerPage);
    m_eraseDuration = std::max(duration, std::chrono::milliseconds{0});
}

void Emulator::setEraseBursts(int bursts, std::chrono::milliseconds pause)
{
    std::lock_guard lock(m_mutex);
    // At least one burst, and the pause is never negative.
    m_eraseBursts = std::max(1, bursts);
    m_erasePause = std::max(pause, std::chrono::milliseconds{0});
}

void Emulator::setEraseStrayBytes(int afterPage, std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    // Out-of-range pages are clamped: 5000 becomes kPageCount-1 and -7 becomes -1.
    m_eraseStrayAfterPage = std::clamp(afterPage, -1, kPageCount - 1);
    m_eraseStrayBytes = std::move(bytes);
}

void Emulator::setErasePause(int afterPage, std::chrono::milliseconds pause)
{
    std::lock_guard lock(m_mutex);
    m_erasePauseAfterPage = std::clamp(afterPage, -1, kPageCount - 1);
    m_erasePauseAfter = std::max(pause, std::chrono::milliseconds{0});
}

void Emulator::replaceEraseReport(int page, std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    // Pages outside 0..kPageCount-1 are ignored. A second call for the same page replaces the
    // earlier bytes.
    if (page >= 0 && page < kPageCount)
        m_eraseReportChanges[page] = std::move(bytes);
}

void Emulator::clearEraseReportChanges()
{
    std::lock_guard lock(m_mutex);
    m_eraseReportChanges.clear();
}

void Emulator::setEraseStopsAfter(int page)
{
    std::lock_guard lock(m_mutex);
    m_eraseStopsAfterPage = std::clamp(page, -1, kPageCount - 1);
}

void Emulator::setEraseHangUp(int afterPage, std::chrono::milliseconds later)
{
    std::lock_guard lock(m_mutex);
    // Only the upper bound is clamped here; values below -1 are kept as given.
    m_eraseHangUpAfterPage = std::min(afterPage, kPageCount - 1);
    m_eraseHangUpLater = std::max(later, std::chrono::milliseconds{0});
}

void Emulator::setIgnoresErase(bool on)
{
    std::lock_guard lock(m_mutex);
    m_model.ignoresErase = on;
}

bool Emulator::eraseInProgress() const
{
    std::lock_guard lock(m_mutex);
    // The erase counts as in progress until the clock reaches m_eraseEndUs.
    return nowUs() < m_eraseEndUs;
}

int Emulator::eraseCount() const
{
    std::lock_guard lock(m_mutex);
    return m_model.eraseCount;
}

int Emulator::startLoggingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_model.startLoggingCount;
}

std::int64_t Emulator::lastStartLoggingUs() const
{
    std::lock_guard lock(m_mutex);
    return m_lastStartLoggingUs;
}

void Emulator::injectFault(const Fault &fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.arm(fault);
}

void Emulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    // Babble and Lag outlast their single use in the fault queue, so their running state (rate,
    // lag flag, held reply) is reset here as well.
    m_faults.clear();
    m_babbleRate = 0;
    m_lagging = false;
    m_heldReply.clear();
}

std::size_t Emulator::armedFaults() const
{
    std::lock_guard lock(m_mutex);
    return m_faults.armedCount();
}

void Emulator::sendUnsolicited(const std::vector<std::uint8_t> &bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // Every byte gets the same timestamp, taken once under the lock. wake() runs only after
        // the lock is released.
        const std::int64_t now = nowUs();
        for (std::uint8_t b : bytes)
            queueAt(now, b);
    }
    wake();
}

void Emulator::startBabbling(int bytesPerSecond)
{
    {
        std::lock_guard lock(m_mutex);
        // The rate is at least 1 byte/s, so 0 or a negative rate still starts a slow stream; only
        // stopBabbling() ends it. The next babble time is set to now, so the first byte is due at
        // once.
        m_babbleRate = std::max(1, bytesPerSecond);
        m_nextBabbleUs = nowUs();
    }
    wake();
}

void Emulator::stopBabbling()
{
    std::lock_guard lock(m_mutex);
    m_babbleRate = 0;
}

void Emulator::hangUp()
{
    // unique_lock is needed because the wait below releases and retakes the mutex.
    std::unique_lock lock(m_mutex);
    if (m_hungUp)
        return;
    // With no worker thread running, or while stopping, the line is closed directly on the
    // caller's thread. Otherwise the request is handed to the thread and this call blocks until it
    // reports the line down or the emulator stops.
    if (m_stopping || !m_thread.joinable()) {
        closeLine();
        return;
    }
    m_hangUpRequested = true;
    wake();
    m_changed.wait(lock, [this] { return m_hungUp || m_stopping; });
}

bool Emulator::isHungUp() const
{
    std::lock_guard lock(m_mutex);
    return m_hungUp;
}

int Emulator::portOpens() const
{
    std::lock_guard lock(m_mutex);
    return m_portOpens;
}

int Emulator::portCloses() const
{
    std::lock_guard lock(m_mutex);
    return m_portCloses;
}

void Emulator::setPacing(int baud)
{
    {
        std::lock_guard lock(m_mutex);
        // 8 data bits, no parity, 1 stop bit: ten bit times per byte
        m_byteUs = baud > 0 ? (10 * std::int64_t{1000000} + baud - 1) / baud : 0;
        // The line-free times are reset so that timing from the previous pacing cannot delay the
        // next byte.
        m_lineFreeUs = 0;
        m_rxLineFreeUs = 0;
    }
    wake();
}

std::vector<ByteEvent> Emulator::traffic() const
{
    std::lock_guard lock(m_mutex);
    return m_traffic;
}

std::vector<std::uint8_t> Emulator::receivedBytes() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> bytes;
    // Bytes are kept in log order, filtered by direction.
    for (const ByteEvent &e : m_traffic)
        if (!e.sent)
            bytes.push_back(e.byte);
    return bytes;
}

std::vector<std::uint8_t> Emulator::sentBytes() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> bytes;
    for (const ByteEvent &e : m_traffic)
        if (e.sent)
            bytes.push_back(e.byte);
    return bytes;
}

std::vector<CommandRecord> Emulator::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

std::size_t Emulator::commandCount() const
{
    std::lock_guard lock(m_mutex);
    return m_commands.size();
}

std::size_t Emulator::sentCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sentCount;
}

std::size_t Emulator::receivedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_receivedCount;
}

std::size_t Emulator::pendingOutput() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void Emulator::clearLog()
{
    std::lock_guard lock(m_mutex);
    // Only the log and its counters are reset; queued output and armed faults stay. A later
    // waitForSent counts from zero.
    m_traffic.clear();
    m_commands.clear();
    m_sentCount = 0;
    m_receivedCount = 0;
}

bool Emulator::waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // wait_for with a predicate returns true as soon as the count is reached, including at once if
    // it already is, and false when the timeout ends first. It rechecks each time m_changed is
    // notified.
    return m_changed.wait_for(lock, timeout, [&] { return m_commands.size() >= count; });
}

bool Emulator::waitForSent(std::size_t byteCount, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_sentCount >= byteCount; });
}

bool Emulator::waitForOutputDrained(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_queue.empty(); });
}

void Emulator::setListener(std::function<void(const std::string &)> listener)
{
    std::lock_guard lock(m_mutex);
    // The listener is replaced under the lock, so it is never swapped while in use under that
    // lock.
    m_listener = std::move(listener);
}

} // namespace kestrava
