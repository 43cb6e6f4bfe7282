// The loader's bootloader engine over the serial kit: the serial link (send
// a command line, read a character, an acknowledge or a hex reply, each with
// its time-out and with Cancel), the connection to the target, and the device
// operations (program, verify, read, erase, run, target information).
//
// Failures follow one pattern: the routine that meets one closes the port,
// reports it and closes the progress, then returns false (or a negative
// character); callers only pass the false upward. The images, TargetInfo and
// the settings state are the loader's globals, as for the rest of the program.
#pragma once

#include "loader/engine/engine_host.h"

namespace pintra {

class BootloaderEngine {
public:
    explicit BootloaderEngine(EngineHost &host);
    BootloaderEngine(const BootloaderEngine &) = delete;
    BootloaderEngine &operator=(const BootloaderEngine &) = delete;

    // A character must come within ReplyTimeOut ms.
    int ReplyTimeOut = 10000;

    // Serial link.
    bool OpenPort();
    void ClosePort();
    // Sends one command line; false when the port does not take it within
    // ReplyTimeOut (reported as a lost target) or on Cancel.
    bool SendCommand(const char *command);
    // The next character, or negative (on a time-out reported, on Cancel not).
    int ReadChar();
    bool ReadAck();
    // Upper-case hex digits up to a line feed, at most maxDigits of them,
    // into buffer (room for maxDigits + 1).
    bool ReadReply(char *buffer, int maxDigits);

    // The user's Cancel: the port closed, "Operation cancelled." reported,
    // the progress closed; the running operation stops at its next wait or
    // progress step without a further message.
    void Cancel();

    // Waits (letting the host breathe) until the running time-out ends.
    void waitForTimeOut();

    // Target connection: the status address, or 0 on failure (reported, the
    // port closed). On success the port stays open for the operation.
    long ConnectTarget();
    bool ShowTargetInfo();

    // Device operations: true when done, the port closed either way.
    bool ProgramDevice();
    bool ProgramBlock(long start);
    bool PadBlock(long address);
    bool VerifyDevice();
    bool ReadDevice();
    bool EraseDevice();
    bool RunDevice();

private:
    // The operations themselves. Each public one runs its own through
    // closingOnException: an exception out of the operation's own code (no
    // memory left) still closes the port and the progress on its way up, so
    // that the windows are usable again when it has been reported.
    long connectTarget();
    bool showTargetInfo();
    bool programDevice();
    bool verifyDevice();
    bool readDevice();
    bool eraseDevice();
    bool runDevice();
    template <class Result> Result closingOnException(Result (BootloaderEngine::*operation)());

    // Link failures and the progress.
    void lostTarget();
    bool invalidReply();
    bool failQuietly();
    void beginOperation(const char *captionFormat);
    bool setProgress(int percent);

    // Connection.
    bool wakeUp(int waitMs);
    bool wakeTarget();
    bool readVersion(int &version, long &statusAddress);
    bool readStatusWord(long statusAddress, char (&reply)[6]);
    bool readStatusCode(long statusAddress, int &deviceCode);

    // Exchanges of the operations.
    bool sendAndAck(const char *format, long value);
    bool setAddress(long address);
    bool setAddressUnlessNext(long address);
    bool readWordText(char (&reply)[6]); // "r1\n": the word at the pointer as hex digits
    bool readWord(long &value);
    bool writeExpectingLineFeed(const char *format, long value, LoaderMessage failure, long reported);
    bool writeStatus(long statusAddress, const char *format, int deviceCode);
    bool programCode(long statusAddress);
    bool programData();
    bool verifyCode();
    bool verifyData();
    bool readCode();
    bool readData();

    EngineHost &m_host;
    long m_pointer = -1; // the target's address pointer, -1 when not known
};

} // namespace pintra
