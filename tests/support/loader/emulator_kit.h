// The real serial kit on a bootloader emulator's line, for tests that run the
// loader in this process, with the two waits that are shorter than a busy
// machine may keep the emulator's thread from running made to hang on what
// the loader sends instead of on that thread's timing:
//  - the wake-up (WaitTime, 100 ms, then 10 ms after the reset pulse): a
//    wake-up poll ('*') written to the emulator returns only once the
//    emulator has dealt with it and its answer, if it gives one, waits at the
//    port. The loader starts its wait after the poll has gone, so it finds the
//    answer there however late the emulator ran; a poll the target lets pass
//    leaves the wait to run out as before.
//  - a short reply time-out a test asks for (shortenAtSilence): it starts at
//    the command line the emulator's silence fault leaves unanswered, decided
//    as the line goes out; every exchange before it keeps the loader's own.
// The kit is the loader's while it lives.
#pragma once

#include "bootloader_emulator.h"
#include "loader/platform/sio.h"

#include <cstdint>
#include <memory>
#include <set>

namespace loadertest {

class EmulatorKit final : public pintra::SerialKit {
public:
    explicit EmulatorKit(bootemu::BootloaderEmulator &emulator);
    ~EmulatorKit() override;
    EmulatorKit(const EmulatorKit &) = delete;
    EmulatorKit &operator=(const EmulatorKit &) = delete;

    // From the first command line the emulator's silence fault leaves
    // unanswered on, replyTimeOut (the loader's) is ms.
    void shortenAtSilence(int &replyTimeOut, int ms);

    int Reset(int port, int rxQueue, int txQueue) override;
    int Baud(int port, int rate) override { return m_line->Baud(port, rate); }
    int DTR(int port, char command) override { return m_line->DTR(port, command); }
    int Putc(int port, int ch) override;
    int Puts(int port, const char *text, int length) override;
    int Getc(int port) override { return m_line->Getc(port); }
    int RxClear(int port) override { return m_line->RxClear(port); }
    int Done(int port) override;
    bool WaitInput(int port, int ms) override { return m_line->WaitInput(port, ms); }
    bool WaitOutput(int port, int ms) override { return m_line->WaitOutput(port, ms); }

private:
    bool handled(uint64_t count);
    void settleWakeUp(int port, uint64_t sentBefore);

    std::unique_ptr<pintra::SerialKit> m_line;
    bootemu::BootloaderEmulator &m_emulator;
    std::set<int> m_emulatorPorts; // open ports that reach the emulator
    uint64_t m_written = 0;        // bytes written to it
    int *m_replyTimeOut = nullptr;
    int m_silentMs = 0;
};

} // namespace loadertest
