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

    const std::string &portPath() const { return slavePath_; }

    // The user presses reset on the target: the next '*' is answered.
    void pressReset();
    void setFaults(const Faults &faults);
    // Called (on the emulator's thread) with each log line as it happens.
    void setLogSink(std::function<void(const LogLine &)> sink);

    std::vector<LogLine> log() const;
    // Command lines received (without '\n'), wake-ups as "*".
    std::vector<std::string> commands() const;
    void clearLog();

    int codeSize() const { return codeSize_; }
    int dataSize() const { return dataSize_; }
    int blockSize() const { return blockSize_; }
    int wordMode() const { return wordMode_; }
    long statusAddress() const { return statusAddress_; }
    uint16_t erasedWord() const { return wordMode_ == 14 ? 0x3FFF : 0xFFFF; }

    uint16_t programWord(long address) const;
    void setProgramWord(long address, uint16_t word);
    uint8_t dataByte(long i) const;
    void setDataByte(long i, uint8_t byte);
    uint16_t statusWord() const { return programWord(statusAddress_); }
    int goCount() const { return goCount_; }
    // Bytes that crossed the line each way since start().
    uint64_t bytesReceived() const { return bytesReceived_; }
    uint64_t bytesSent() const { return bytesSent_; }
    bool awake() const { return awake_; }

private:
    void run();
    void handleBytes(const char *bytes, size_t n, std::chrono::steady_clock::time_point arrival);
    void handleLine(const std::string &line);
    void reply(const std::string &text);
    std::string hex(long value, int digits) const;
    bool isDataAddress(long a) const;
    long dataBase() const { return wordMode_ == 14 ? 0x2100 : 0x8000; }
    uint16_t readAt(long a) const;
    void writeAt(long a, long value);
    void addLog(bool fromLoader, const std::string &text);

    Config config_;
    int wordMode_ = 14, codeSize_ = 0, dataSize_ = 0, blockSize_ = 1;
    bool canErase_ = false;
    long statusAddress_ = 0;

    int master_ = -1, slave_ = -1, stopPipe_[2] = {-1, -1};
    std::string slavePath_;
    std::thread thread_;

    mutable std::mutex mutex_;   // guards memory, faults, log
    std::vector<uint16_t> program_;
    std::vector<uint8_t> data_;
    std::vector<LogLine> log_;
    std::function<void(const LogLine &)> sink_;

    std::string line_;
    long pointer_ = 0;
    std::atomic<bool> awake_{false};
    std::atomic<bool> resetPressed_{false};
    std::atomic<int> goCount_{0};
    std::atomic<uint64_t> bytesReceived_{0}, bytesSent_{0};
    int ignoredStars_ = 0;
    std::atomic<bool> silenced_{false};

    // Line pacing.
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point rxFreeAt_{}, txFreeAt_{};
    std::chrono::steady_clock::time_point lineDoneAt_{};
    std::chrono::nanoseconds byteTime_{0};
};

} // namespace bootemu
