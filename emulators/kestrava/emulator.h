// The Kestrava logger on a pseudo-terminal. The workstation opens
// portPath() as its serial port; the emulator answers the whole command set
// from its own thread, logs every byte with its time, and lets tests set the
// device's memories and samples, arm line faults and pace the line like a
// real 19200 baud cable.
//
// All methods are thread-safe. Times are steady-clock microseconds
// (Emulator::nowUs()), comparable with the test's own readings.
#pragma once

#include "command_parser.h"
#include "device_memory.h"
#include "device_model.h"
#include "faults.h"
#include "recordings.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrava {

class PtyPort;

struct EmulatorOptions {
    std::string linkPath; // a symbolic link to the port made here, "" for none
    int paceBaud = 0;     // pace the replies at this baud rate (8N1), 0 = as fast as possible
};

// One byte on the line, as the emulator saw it.
struct ByteEvent {
    std::int64_t timeUs = 0; // when the emulator's thread wrote or read it
    bool sent = false;       // true: emulator to workstation; false: received
    std::uint8_t byte = 0;
    // A byte sent: when the device meant it to go, as its reply or erase
    // schedule planned it (it never goes sooner; a late wake-up of the
    // emulator's thread, the paced line or a split reply's gap sends it
    // later). A byte received: timeUs.
    std::int64_t plannedUs = 0;
};

class Emulator {
public:
    // Opens the pseudo-terminal and starts serving. Throws std::system_error
    // (or std::runtime_error for a link path that is not a link).
    explicit Emulator(EmulatorOptions options = {});
    ~Emulator(); // stops serving, closes the line, removes the link
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    const std::string &portPath() const; // the pty slave: what the workstation opens
    std::string linkPath() const;        // the link made, or ""
    void stop();                         // ends serving (also done by the destructor)

    static std::int64_t nowUs();

    // --- EEPROM (256 cells) ---
    std::uint8_t eeprom(int addr) const;
    void setEeprom(int addr, std::uint8_t value);
    std::uint16_t eepromWord(int addr) const; // cells addr (high) and addr + 1 (low)
    void setEepromWord(int addr, std::uint16_t value);
    EepromImage eepromImage() const;
    void setEepromImage(const EepromImage &image);

    // --- Page memory (2048 pages of 264 bytes) ---
    Page page(int number) const;
    void setPage(int number, const Page &page);
    void erasePages(); // all pages to 0xFF, without progress bytes
    // Erases the memory, writes the recording from page 0 on, and sets the
    // mode and channel cells (42, 43) to the recording's.
    void loadRecording(const Recording &recording);

    // --- Samples and device facts ---
    void setAccelerometers(AccelerometerCounts counts);
    void setAngleWords(AngleWords words);
    void setAngles(double xDegrees, double yDegrees); // encoded as angle words
    void setSweep(bool on);                           // slow sine sweep instead of fixed samples
    void setFirmwareWord(std::uint16_t versionTimes1000);
    void setSamplingWord(std::uint16_t hertzTimes10);

    // --- Erase and logging ---
    // While erasing, the device reports every page it has erased: the page
    // number, high byte first, then 0x65. It sends bytesPerPage bytes per
    // page (3: the report as it is; fewer: its first bytes; more: the report
    // again from its start), for the 2048 pages in order, spread evenly over
    // duration, then falls silent. Replies to commands received meanwhile
    // wait for the erase to end. Default: 3 bytes per page over 6 s.
    void setEraseProgress(int bytesPerPage, std::chrono::milliseconds duration);
    // The progress in that many bursts of equal length, with pause of
    // silence between two (the erase takes that much longer).
    // Default: 1 burst, no pause.
    void setEraseBursts(int bursts, std::chrono::milliseconds pause);
    // Stray bytes in the progress of every later erase, as noise on the line
    // would put them there: they go out right after the report of afterPage
    // (-1: before the first report), at once, so that a pause of the progress
    // that follows that page follows them too. No bytes: none (the default).
    void setEraseStrayBytes(int afterPage, std::vector<std::uint8_t> bytes);
    // The device stops sending for pause right after the report of afterPage
    // (and the stray bytes that go with it) in every later erase, then
    // carries on; the erase takes that much longer. Beside the bursts, which
    // split the progress evenly. -1: before the first report; a pause of 0:
    // none (the default).
    void setErasePause(int afterPage, std::chrono::milliseconds pause);
    // The line carries bytes in place of the report of page in every later
    // erase, as noise would put them there: another byte instead of one
    // ({0x07, 0xFF, 0x65} for page 2045: a bit flipped), or none at all (the
    // report is lost). Several pages may be set; clearEraseReportChanges()
    // gives every report back.
    void replaceEraseReport(int page, std::vector<std::uint8_t> bytes);
    void clearEraseReportChanges();
    // The device resets right after the report of page (and the stray bytes
    // that go with it) in every later erase: nothing more of the erase goes
    // out, the pages after it keep what they held, and from then on it is no
    // longer erasing. -1: before the first report; default: the last page,
    // the whole erase.
    void setEraseStopsAfter(int page);
    // The device drops the line (as hangUp() does) `later` after the report
    // of afterPage (and the stray bytes that go with it) falls due, on the
    // erase's own schedule, in every later erase: the bytes due before then
    // go out, none after. A page below 0: never (the default).
    void setEraseHangUp(int afterPage, std::chrono::milliseconds later);
    // On: 'e' is taken and does nothing (no erase, no progress), as on a
    // device that lacks the command; faults armed on 'e' still put their
    // bytes on the line (Garbage, late with Delay). Default: off.
    void setIgnoresErase(bool on);
    bool eraseInProgress() const;
    int eraseCount() const;        // erase commands carried out
    int startLoggingCount() const; // 'X' commands received
    std::int64_t lastStartLoggingUs() const; // 0 when none

    // --- Faults ---
    void injectFault(const Fault &fault);
    void clearFaults(); // also stops babbling and a lag
    std::size_t armedFaults() const;
    void sendUnsolicited(const std::vector<std::uint8_t> &bytes); // goes out at once
    void startBabbling(int bytesPerSecond = 1920);
    void stopBabbling();
    // Drops the line now (closes the pty master); returns once it is closed.
    // The emulator stops serving; the port path is gone afterwards.
    void hangUp();
    bool isHungUp() const;
    // How often programs have opened and closed the port (two opens in a row
    // without a close between may count as one). Bytes sent that no program
    // has read stay on the line across a close and reopen, as they stay in a
    // USB adapter's buffer: a program that opens the port drops them itself.
    int portOpens() const;
    int portCloses() const;

    // --- Pacing ---
    // 0 = off. Paced, every byte reaches the workstation no sooner than a
    // line at that baud rate (8N1, ten bit times a byte) would deliver it:
    // at 19200 baud 0.52 ms a byte, a 264-byte page in about 138 ms. Bytes
    // from the workstation cross the line as slowly: a command takes effect
    // once its last byte is in, 0.52 ms after it was written (the log keeps
    // the time each byte was read).
    void setPacing(int baud);
    static constexpr int kLineBaud = 19200;

    // --- Log ---
    std::vector<ByteEvent> traffic() const;
    std::vector<std::uint8_t> receivedBytes() const;
    std::vector<std::uint8_t> sentBytes() const;
    std::vector<CommandRecord> commands() const; // known and unknown bytes, in order
    std::size_t commandCount() const;
    std::size_t sentCount() const;     // bytes sent since the log was last cleared
    std::size_t receivedCount() const; // bytes received since the log was last cleared
    std::size_t pendingOutput() const; // reply bytes queued but not yet sent
    void clearLog();
    // Block the calling thread (no event loop) until the condition holds.
    bool waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForSent(std::size_t byteCount, std::chrono::milliseconds timeout) const;
    bool waitForOutputDrained(std::chrono::milliseconds timeout) const;
    // Receives one text line per command received and per chunk sent, on the
    // emulator's thread; it must not call back into the emulator.
    void setListener(std::function<void(const std::string &)> listener);

private:
    void run();
    void serveOnce(std::unique_lock<std::mutex> &lock);
    void receive(std::int64_t now);
    void notePortActivity();
    void handle(const CommandRecord &record, std::int64_t now);
    void queueAt(std::int64_t dueUs, std::uint8_t byte, std::int64_t afterSentUs = 0);
    std::int64_t queueReply(const std::vector<std::uint8_t> &bytes, std::int64_t startUs, std::int64_t afterSentUs = 0);
    void queueEraseProgress(const FaultEffect &fx, std::int64_t startUs);
    void sendDue(std::int64_t now);
    void generateBabble(std::int64_t now);
    std::int64_t nextWakeUs() const;
    void closeLine();
    void wake();
    std::uint8_t noise();
    void tell(const std::string &line);

    std::unique_ptr<PtyPort> m_pty;
    int m_wakeFds[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;

    bool m_stopping = false;
    bool m_hangUpRequested = false;
    bool m_hungUp = false;
    bool m_writeBlocked = false;

    DeviceModel m_model;
    CommandParser m_parser;
    FaultQueue m_faults;
    std::int64_t m_startUs = 0;

    struct QueuedByte {
        std::uint8_t byte = 0;
        std::int64_t afterSentUs = 0; // > 0: goes no sooner than this long after the byte before it left
    };
    std::int64_t dueUs(std::int64_t plannedUs, const QueuedByte &queued) const;
    std::multimap<std::int64_t, QueuedByte> m_queue; // planned time -> byte, in order
    std::int64_t m_lastSentUs = 0;   // when the last byte sent left the emulator
    std::int64_t m_replyTailUs = 0;  // due time of the last reply byte queued
    std::int64_t m_byteUs = 0;       // pacing: time of one byte on the line, 0 = off
    std::int64_t m_lineFreeUs = 0;   // pacing: when the line has delivered the last byte
    std::int64_t m_rxLineFreeUs = 0; // pacing: when the last byte received has crossed the line
    int m_babbleRate = 0;
    bool m_lagging = false;               // FaultKind::Lag: replies go one command late
    std::vector<std::uint8_t> m_heldReply; // meanwhile, the reply held for the next command
    std::int64_t m_nextBabbleUs = 0;
    int m_eraseBytesPerPage = 3;
    std::chrono::milliseconds m_eraseDuration{6000};
    int m_eraseBursts = 1;
    std::chrono::milliseconds m_erasePause{0};
    int m_eraseStrayAfterPage = -1;
    std::vector<std::uint8_t> m_eraseStrayBytes;
    int m_erasePauseAfterPage = -1;
    std::chrono::milliseconds m_erasePauseAfter{0};
    std::map<int, std::vector<std::uint8_t>> m_eraseReportChanges; // page -> what the line carries instead
    int m_eraseStopsAfterPage = kPageCount - 1;
    int m_eraseHangUpAfterPage = -1;
    std::chrono::milliseconds m_eraseHangUpLater{0};
    std::int64_t m_hangUpAtUs = 0; // the line drops then, on the schedule (0: not planned)
    std::int64_t m_eraseEndUs = 0;
    std::int64_t m_lastStartLoggingUs = 0;
    std::uint32_t m_noiseState = 0x2545F491u;

    std::vector<ByteEvent> m_traffic;
    std::vector<CommandRecord> m_commands;
    std::size_t m_sentCount = 0;
    std::size_t m_receivedCount = 0;
    int m_portOpens = 0;
    int m_portCloses = 0;
    std::function<void(const std::string &)> m_listener;
};

} // namespace kestrava
