// What the loader's link tests stand on, without any window: a scripted user
// interface, a scripted serial kit, and a fixture that starts each case from
// the default state with COM1 mapped to nowhere, to the scripted kit or to a
// bootloader emulator.
#pragma once

#include "bootloader_emulator.h"
#include "emulator_kit.h"
#include "loader/platform/loader_report.h"
#include "loader/platform/sio.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace loadertest {

struct ShownBox {
    QString title, text;
    pintra::ReportButtons buttons;
    pintra::ReportIcon icon;
};

class ScriptedLoaderUi final : public pintra::LoaderUi {
public:
    pintra::ReportAnswer messageBox(const QString &title, const QString &text, pintra::ReportButtons buttons,
                                    pintra::ReportIcon icon) override;
    void writeStdout(const QString &text) override { out += text; }
    void beep(pintra::BeepKind kind) override { beeps.push_back(kind); }
    bool canAsk() const override { return askable; }

    std::vector<ShownBox> boxes;
    bool askable = true;  // false: as without a display
    QString out;
    std::vector<pintra::BeepKind> beeps;
    std::deque<pintra::ReportAnswer> answers;  // queued answers; Ok when empty
    std::function<void(const ShownBox &)> onBox;

    QStringList texts() const;
};

// A serial kit that records every call and hands out queued input bytes.
class ScriptedKit final : public pintra::SerialKit {
public:
    int Reset(int port, int, int) override;
    int Baud(int, int rate) override { return note("Baud " + std::to_string(rate)), 0; }
    int DTR(int, char command) override { return note(std::string("DTR ") + command), 0; }
    int Putc(int, int ch) override;
    int Puts(int, const char *text, int length) override;
    int Getc(int) override;
    int RxClear(int) override { input.clear(); return note("RxClear"), 0; }
    int Done(int) override { return note("Done"), 0; }
    bool WaitInput(int, int ms) override;
    bool WaitOutput(int, int ms) override;

    std::vector<std::string> calls;
    std::deque<int> input;
    bool openFails = false;
    // The driver takes no output (a line that never drains); writes are
    // recorded as "Puts" with what was refused.
    bool outputStuck = false;
    // Called after each recorded call (may queue input).
    std::function<void(ScriptedKit &, const std::string &)> onCall;
    // Called as each wait for input begins (may queue input, and may take
    // its time first, as a slow line does).
    std::function<void(ScriptedKit &)> onWait;

private:
    void note(const std::string &call);
};

class LoaderLinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts an emulator, maps COM1 to it and reaches it through an
    // EmulatorKit (emulatorKit).
    bootemu::BootloaderEmulator &startEmulator(bootemu::Config config = {});
    // Maps COM1 to the scripted kit instead of a real port.
    ScriptedKit &useScriptedKit();

    // The command lines the emulator received since its log was cleared.
    std::vector<std::string> commands() const { return emulator->commands(); }
    // Those after the connection's "*", "rFFFF", "aXXXX", "r1" (a failure
    // when the exchange does not begin so).
    std::vector<std::string> afterConnect() const;
    long countOf(const std::string &command) const;

    ScriptedLoaderUi ui;
    std::unique_ptr<bootemu::BootloaderEmulator> emulator;
    std::unique_ptr<EmulatorKit> emulatorKit;
    std::unique_ptr<ScriptedKit> kit;
};

} // namespace loadertest
