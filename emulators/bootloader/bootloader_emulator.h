// The PIC serial bootloader's side of the loader protocol on a
// pseudo-terminal, with device models of its own (device_models.h).
// Runs on its own thread; the loader opens the slave path as its COM port.
//
// Protocol: '*' wakes the bootloader ('n' back). Then lines ending in '\n':
// "rFFFF" -> version and status address, "aXXXX" set the pointer, "r1" and
// "r8" read one or eight words, "wXXXX" write a word (or a data byte), "e"
// erase BlockSize * 8 words, "g" start the user program. Program words live
// at 0.., data EEPROM at 0x2100 + i (PIC16) or 0x8000 + i (PIC18).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bootemu {

enum class WakeUp {
    FirstStar,         // answers the first '*'
    AfterReset,        // ignores the first '*' of a sleeping target, answers the next (after the reset pulse)
    AfterResetDialog,  // answers only once pressReset() was called (the user pressed reset)
    Never,             // a silent target
};

struct Faults {
    bool lowerCaseDigits = false;    // replies in lower-case hex digits
    std::string badAckOn;            // a command line starting with this gets 'x' instead of a line feed
    std::string silentFrom;          // from the first command line starting with this on, nothing is answered
    long wrongReadBackAt = -1;       // reads of this address return the stored value with bit 0 flipped
};

struct Config {
    int deviceCode = 7;              // reported device code (7: PIC16F877); sizes of a code the
                                     // emulator does not know are those of a PIC16F877
    bool legacyBootloader = false;   // version 1.0: does not tell its device code
    int version = 0x12;              // reported version byte (0x10 when legacyBootloader)
    long statusAddress = -1;         // -1: the last program word
    int userStatus = 0x55;           // low byte of the status word at start
    int legacyCodeSize = 8192;       // PIC16F87x sizes for codes whose size comes from the status address
    WakeUp wakeUp = WakeUp::FirstStar;
    Faults faults;
    bool paced = false;              // reads and replies take the line's byte time
    int baud = 115200;               // 8N1: 10 bits a byte
    std::string linkPath;            // optional symbolic link to the slave
};

struct LogLine {
    double seconds;     // since start()
    bool fromLoader;    // direction
    std::string text;   // the line, '\n' shown as "\\n"
    bool unanswered = false; // a wake-up poll ('*') that the sleeping target lets pass
    bool overtaken = false;  // a wake-up answer ('n') that left after more had come from the loader: it had
                             // already stopped waiting for it
};

class BootloaderEmulator {
public:
    explicit BootloaderEmulator(Config config = {});
    ~BootloaderEmulator();
    BootloaderEmulator(const BootloaderEmulator &) = delete;
    BootloaderEmulator &operator=(const BootloaderEmulator &) = delete;

    // Opens the pseudo-terminal and starts the thread. False when no
    // pseudo-terminal can be had.
    bool start();
    void stop();

    const std::string &portPath() const { return m_slavePath; }

    // The user presses reset on the target: the next '*' is answered.
    void pressReset();
    void setFaults(const Faults &faults);
    // Called (on the emulator's thread) with each log line as it happens.
    void setLogSink(std::function<void(const LogLine &)> sink);

    std::vector<LogLine> log() const;
    // Command lines received (without '\n'), wake-ups as "*".
    std::vector<std::string> commands() const;
    void clearLog();

    int codeSize() const { return m_codeSize; }
    int dataSize() const { return m_dataSize; }
    int blockSize() const { return m_blockSize; }
    int wordMode() const { return m_wordMode; }
    long statusAddress() const { return m_statusAddress; }
    uint16_t erasedWord() const { return m_wordMode == 14 ? 0x3FFF : 0xFFFF; }

    uint16_t programWord(long address) const;
    void setProgramWord(long address, uint16_t word);
    uint8_t dataByte(long i) const;
    void setDataByte(long i, uint8_t byte);
    uint16_t statusWord() const { return programWord(m_statusAddress); }
    int goCount() const { return m_goCount; }
    // Bytes that crossed the line each way since start().
    uint64_t bytesReceived() const { return m_bytesReceived; }
    uint64_t bytesSent() const { return m_bytesSent; }
    // Waits at most limit until count bytes from the loader have been dealt
    // with (answered, let pass or ignored, every answer written); true when
    // they have.
    bool waitUntilHandled(uint64_t count, std::chrono::milliseconds limit) const;
    // Whether a command line sent now goes unanswered by the silence fault.
    bool silentAt(const std::string &line) const;
    bool awake() const { return m_awake; }

private:
    void run();
    void handleBytes(const char *bytes, size_t n, std::chrono::steady_clock::time_point arrival);
    void handleLine(const std::string &line);
    void reply(const std::string &text, bool overtaken = false);
    bool inputWaiting() const;
    std::string hex(long value, int digits) const;
    bool isDataAddress(long a) const;
    long dataBase() const { return m_wordMode == 14 ? 0x2100 : 0x8000; }
    uint16_t readAt(long a) const;
    void writeAt(long a, long value);
    void addLog(bool fromLoader, const std::string &text, bool unanswered = false, bool overtaken = false);

    Config m_config;
    int m_wordMode = 14, m_codeSize = 0, m_dataSize = 0, m_blockSize = 1;
    bool m_canErase = false;
    long m_statusAddress = 0;

    int m_master = -1, m_slave = -1, m_stopPipe[2] = {-1, -1};
    std::string m_slavePath;
    std::thread m_thread;

    mutable std::mutex m_mutex;   // guards memory, faults, log, bytes handled
    mutable std::condition_variable m_handledChanged;
    uint64_t m_bytesHandled = 0;
    std::vector<uint16_t> m_program;
    std::vector<uint8_t> m_data;
    std::vector<LogLine> m_log;
    std::function<void(const LogLine &)> m_sink;

    std::string m_line;
    long m_pointer = 0;
    std::atomic<bool> m_awake{false};
    std::atomic<bool> m_resetPressed{false};
    std::atomic<int> m_goCount{0};
    std::atomic<uint64_t> m_bytesReceived{0}, m_bytesSent{0};
    int m_ignoredStars = 0;
    std::atomic<bool> m_silenced{false};

    // Line pacing.
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_rxFreeAt{}, m_txFreeAt{};
    std::chrono::steady_clock::time_point m_lineDoneAt{};
    std::chrono::nanoseconds m_byteTime{0};
};

} // namespace bootemu
