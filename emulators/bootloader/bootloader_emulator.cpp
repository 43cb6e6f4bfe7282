/*
 * Emulates a serial bootloader behind a pseudo-terminal. start opens the master and slave pair,
 * can link a path to the slave, and runs a thread that polls the master and a stop pipe. Incoming
 * bytes go through handleBytes, which stays asleep until a '*' poll is answered and then gathers
 * lines ending in a newline. handleLine runs those commands against program and data arrays held
 * in memory and replies, paced to the baud rate when asked and altered by the configured faults.
 * m_mutex guards the memory, log, faults, sink and handled-byte count that the thread shares with
 * callers; stop joins the thread before any descriptor closes.
 */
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

BootloaderEmulator::BootloaderEmulator(Config config) : m_config(std::move(config))
{
    const DeviceModel *model = m_config.legacyBootloader ? nullptr : findModel(m_config.deviceCode);
    if (!model) model = findModel(7); // a PIC16F877
    // The status word defaults to the last program word; a model with no program size uses
    // legacyCodeSize - 1 instead.
    const long defaultStatus = (model->programWords ? model->programWords : m_config.legacyCodeSize) - 1;
    m_statusAddress = m_config.statusAddress > 0 ? m_config.statusAddress : defaultStatus;
    m_wordMode = model->wordBits;
    m_codeSize = model->programWords ? model->programWords : programWordsBelow(m_statusAddress);
    m_dataSize = model->eepromBytes ? model->eepromBytes : eepromBytesBelow(m_statusAddress);
    m_blockSize = model->writeBlockWords;
    m_canErase = model->erases;
    if (m_config.legacyBootloader) m_config.version = LegacyVersion;
    m_program.assign(size_t(m_codeSize), erasedWord());
    m_data.assign(size_t(m_dataSize), 0xFF);
    // High byte device code, low byte user status: device 7 with status 0x12 gives 0x0712. It is
    // written only when the address lies inside program memory.
    if (m_statusAddress < m_codeSize)
        m_program[size_t(m_statusAddress)] = uint16_t((m_config.deviceCode & 0xFF) << 8 | (m_config.userStatus & 0xFF));
    // Ten bit times per byte; at 9600 baud that is 1,041,666 ns. The max() keeps a zero or
    // negative baud from dividing by zero.
    m_byteTime = std::chrono::nanoseconds(10'000'000'000LL / std::max(m_config.baud, 1));
}

BootloaderEmulator::~BootloaderEmulator() { stop(); }

bool BootloaderEmulator::start()
{
    // A failing step returns false and leaves what was opened so far for stop() to close.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return false;
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0) return false;
    m_slavePath = name;
    // A slave descriptor held here keeps the line up between the loader's
    // opens and lets us put the line in raw mode before anyone uses it.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) return false;
    termios tio{};
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    if (!m_config.linkPath.empty()) {
        struct stat st{};
        // Only a symbolic link at the path is replaced; anything else there makes symlink() fail
        // and start() return false.
        if (lstat(m_config.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(m_config.linkPath.c_str());
        if (::symlink(name, m_config.linkPath.c_str()) != 0) return false;
    }
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0) return false;
    m_start = Clock::now();
    // m_start is set before the thread runs, so every log time counts from it.
    m_thread = std::thread([this] { run(); });
    return true;
}

void BootloaderEmulator::stop()
{
    if (m_thread.joinable()) {
        const char c = 'q';
        // The byte wakes the thread's poll on the stop pipe, which ends run().
        [[maybe_unused]] ssize_t n = ::write(m_stopPipe[1], &c, 1);
        m_thread.join();
    }
    // Closing only after the join means the thread never polls a closed descriptor.
    for (int *fd : {&m_master, &m_slave, &m_stopPipe[0], &m_stopPipe[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!m_config.linkPath.empty()) {
        char target[256] = {};
        // The link is removed only while it still points at our slave, not when something else has
        // taken the name.
        if (readlink(m_config.linkPath.c_str(), target, sizeof target - 1) > 0 && m_slavePath == target)
            ::unlink(m_config.linkPath.c_str());
    }
}

void BootloaderEmulator::run()
{
    prctl(PR_SET_TIMERSLACK, 1UL);  // pacing needs wake-ups on time
    char buffer[512];
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // A 200 ms timeout. A poll error other than EINTR ends the thread.
        if (::poll(fds, 2, 200) < 0 && errno != EINTR) return;
        // A stop request wins over input that is waiting.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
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
    m_bytesReceived += n;
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (m_config.paced) {
            // Each byte finishes one byte time after the later of its arrival and the previous
            // byte's end: three bytes read together at 9600 baud finish 1.04, 2.08 and 3.12 ms
            // after arrival.
            m_rxFreeAt = std::max(m_rxFreeAt, arrival) + m_byteTime;
            m_lineDoneAt = m_rxFreeAt;
        }
        // A '*' counts as a poll only at the start of a line; inside a line it is kept as text.
        if (c == '*' && m_line.empty()) {
            bool answer = false;
            if (m_awake) {
                answer = true;
            } else {
                switch (m_config.wakeUp) {
                case WakeUp::FirstStar: answer = true; break;
                // The first star after a reset is ignored and the second answered: the count goes
                // 0 (no), then 1 (yes), and is set back to 0 once answered.
                case WakeUp::AfterReset: answer = m_ignoredStars++ >= 1; break;
                // exchange() uses up the press, so one press lets one star be answered.
                case WakeUp::AfterResetDialog: answer = m_resetPressed.exchange(false); break;
                case WakeUp::Never: break;
                }
            }
            addLog(true, "*", !answer);
            if (answer) {
                m_awake = true;
                m_ignoredStars = 0;
                // The loader sends nothing after a poll until it stops
                // waiting for the answer: more from it means it has.
                reply("n", i + 1 < n || inputWaiting());
            }
        } else if (!m_awake) {
            // The user program runs: the line means nothing to it.
        } else if (c == '\n') {
            // The line is emptied before it is handled, so a 'g' that puts the emulator to sleep
            // leaves no part of it behind.
            const std::string line = std::exchange(m_line, {});
            addLog(true, line + "\n");
            handleLine(line);
        } else if (m_line.size() < 64) {
            m_line += c;
        }
    }
    {
        // The count rises only after the whole chunk, replies included, so a waiter never sees a
        // chunk half done.
        std::lock_guard lock(m_mutex);
        m_bytesHandled += n;
    }
    m_handledChanged.notify_all();
}

bool BootloaderEmulator::waitUntilHandled(uint64_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    // The count is the running total since start; false means the limit passed first.
    return m_handledChanged.wait_for(lock, limit, [&] { return m_bytesHandled >= count; });
}

bool BootloaderEmulator::silentAt(const std::string &line) const
{
    std::lock_guard lock(m_mutex);
    // An empty silentFrom never matches. Once set, the silence lasts until setFaults clears it.
    return m_silenced || startsWith(line, m_config.faults.silentFrom);
}

bool BootloaderEmulator::inputWaiting() const
{
    pollfd fd{m_master, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

void BootloaderEmulator::handleLine(const std::string &line)
{
    if (silentAt(line)) {
        // From this line on nothing is answered, not even 'g'.
        m_silenced = true;
        return;
    }
    Faults faults;
    {
        std::lock_guard lock(m_mutex);
        // The faults are copied under the lock, so a setFaults call from another thread cannot
        // change them halfway through a line.
        faults = m_config.faults;
    }
    if (startsWith(line, faults.badAckOn)) {
        reply("x");
        return;
    }
    const char cmd = line.empty() ? 0 : line[0];
    const std::string arg = line.size() > 1 ? line.substr(1) : std::string();
    char *end = nullptr;
    const long value = std::strtol(arg.c_str(), &end, 16);
    // The whole argument must be hexadecimal: "a2100" sets the pointer to 0x2100, while "a21G0" or
    // a bare "w" falls through to "?".
    const bool hasValue = !arg.empty() && end && *end == '\0';

    if (line == "rFFFF") {
        // Two version digits, then four address digits: version 3 with status 0x1FFF answers
        // "031FFF\n".
        reply(hex(m_config.version, 2) + hex(m_statusAddress, 4) + "\n");
    } else if (cmd == 'a' && hasValue) {
        m_pointer = value;
        reply("\n");
    } else if (line == "r1" || line == "r8") {
        const int count = line == "r1" ? 1 : 8;
        std::string text;
        // Each word read moves the pointer on by one, so "r8" reads eight words in a row.
        for (int i = 0; i < count; ++i) text += hex(readAt(m_pointer++), 4);
        reply(text + "\n");
    } else if (cmd == 'w' && hasValue) {
        writeAt(m_pointer++, value);
        reply("\n");
    } else if (line == "e" && m_canErase) {
        {
            std::lock_guard lock(m_mutex);
            // Erases m_blockSize * 8 words from the pointer, clipped to program memory; a negative
            // pointer starts at 0, and the pointer does not move.
            for (long a = std::max(m_pointer, 0L); a < m_pointer + long(m_blockSize) * 8 && a < m_codeSize; ++a)
                m_program[size_t(a)] = erasedWord();
        }
        reply("\n");
    } else if (line == "g") {
        // 'g' gets no reply: the emulator sleeps until its next poll is answered, and m_goCount
        // counts the runs.
        m_awake = false;
        ++m_goCount;
    } else {
        // Also the reply to "e" when the model cannot erase.
        reply("?\n");
    }
}

void BootloaderEmulator::reply(const std::string &text, bool overtaken)
{
    std::string out = text;
    bool lowerCase;
    {
        std::lock_guard lock(m_mutex);
        lowerCase = m_config.faults.lowerCaseDigits;
    }
    if (lowerCase)
        for (char &c : out) c = char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (m_config.paced) {
        // The reply leaves once the command is in and the line back is free,
        // and arrives whole when its last byte would have.
        const auto begin = std::max({m_lineDoneAt, m_txFreeAt, Clock::now()});
        // A five-byte reply at 9600 baud sleeps about 5.2 ms. This blocks the reading thread, so
        // input waits in the terminal meanwhile.
        m_txFreeAt = begin + m_byteTime * long(out.size());
        sleepUntil(m_txFreeAt);
    }
    size_t done = 0;
    // Partial writes are continued; an error other than EINTR or EAGAIN abandons the rest, and
    // m_bytesSent counts only what went out.
    while (done < out.size()) {
        const ssize_t n = ::write(m_master, out.data() + done, out.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
    }
    m_bytesSent += done;
    addLog(false, out, false, overtaken);
}

std::string BootloaderEmulator::hex(long value, int digits) const
{
    char buffer[16];
    // The mask keeps the value within the digit count, so hex(-1, 4) gives "FFFF" and hex(0x12345,
    // 4) gives "2345".
    std::snprintf(buffer, sizeof buffer, "%0*lX", digits, value & ((1L << (4 * digits)) - 1));
    return buffer;
}

bool BootloaderEmulator::isDataAddress(long a) const { return a >= dataBase() && a < dataBase() + m_dataSize; }

uint16_t BootloaderEmulator::readAt(long a) const
{
    std::lock_guard lock(m_mutex);
    uint16_t value = erasedWord();
    // The data window is checked first, so it wins over program memory wherever the two overlap.
    if (isDataAddress(a)) value = m_data[size_t(a - dataBase())];
    else if (a >= 0 && a < m_codeSize) value = m_program[size_t(a)];
    // The fault flips the lowest bit on every read of that address, while memory itself keeps the
    // right value.
    if (a == m_config.faults.wrongReadBackAt) value ^= 1;
    return value;
}

void BootloaderEmulator::writeAt(long a, long value)
{
    std::lock_guard lock(m_mutex);
    if (isDataAddress(a)) m_data[size_t(a - dataBase())] = uint8_t(value & 0xFF);
    else if (a >= 0 && a < m_codeSize) m_program[size_t(a)] = uint16_t(value & (m_wordMode == 14 ? 0x3FFF : 0xFFFF));
}

void BootloaderEmulator::addLog(bool fromLoader, const std::string &text, bool unanswered, bool overtaken)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    LogLine entry{seconds, fromLoader, shown(text), unanswered, overtaken};
    std::function<void(const LogLine &)> sink;
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(entry);
        sink = m_sink;
    }
    // The sink runs after the lock is released, so it may call methods that take the lock.
    if (sink) sink(entry);
}

void BootloaderEmulator::pressReset()
{
    // Commands are ignored until a poll is answered; under AfterResetDialog the next '*' is.
    m_awake = false;
    m_resetPressed = true;
}

void BootloaderEmulator::setFaults(const Faults &faults)
{
    std::lock_guard lock(m_mutex);
    m_config.faults = faults;
    m_silenced = false;
}

void BootloaderEmulator::setLogSink(std::function<void(const LogLine &)> sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

std::vector<LogLine> BootloaderEmulator::log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<std::string> BootloaderEmulator::commands() const
{
    std::vector<std::string> out;
    for (const LogLine &l : log()) {
        if (!l.fromLoader) continue;
        std::string text = l.text;
        // Strips the "\\n" that shown() wrote: "a2100\\n" becomes "a2100", while "*" stays as it
        // is.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0) text.resize(text.size() - 2);
        out.push_back(text);
    }
    return out;
}

void BootloaderEmulator::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

uint16_t BootloaderEmulator::programWord(long address) const
{
    std::lock_guard lock(m_mutex);
    // These accessors skip faults and logging. Outside program memory a read gives the erased word
    // and a write is ignored.
    return address >= 0 && address < m_codeSize ? m_program[size_t(address)] : erasedWord();
}

void BootloaderEmulator::setProgramWord(long address, uint16_t word)
{
    std::lock_guard lock(m_mutex);
    if (address >= 0 && address < m_codeSize) m_program[size_t(address)] = word;
}

uint8_t BootloaderEmulator::dataByte(long i) const
{
    std::lock_guard lock(m_mutex);
    // Indexes count from 0, not from dataBase(); an index out of range reads 0xFF.
    return i >= 0 && i < m_dataSize ? m_data[size_t(i)] : 0xFF;
}

void BootloaderEmulator::setDataByte(long i, uint8_t byte)
{
    std::lock_guard lock(m_mutex);
    if (i >= 0 && i < m_dataSize) m_data[size_t(i)] = byte;
}

} // namespace bootemu
