/*
 * Tests the write side of the Configuration window and the pieces it relies on. These are the
 * ParamSequence counter that lets one sequence run at a time, WriteRoutine that sends one
 * three-byte 'p' command, and the timed write that sends at most one command per TimerWrite tick.
 * Each writer test reads first through openAndRead, then compares only the commands logged after
 * the read's. Failures are checked for their messages, for what reached the device, and for the
 * window returning to the idle state that expectIdle spells out.
 */
#include "configuration_fixture.h"
#include "kestrava_fixture.h"
#include "sent_stamps.h"
#include "wait.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/device_link.h"
#include "workstation/core/eeprom_write.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/eeprom_map.h"
#include "workstation_test.h"

#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

using namespace ws;
using testsupport::KestravaOnPort;
using testsupport::waitUntil;

namespace {
using Bytes = std::vector<uint8_t>;

// Opens the window and waits for its read. It returns null if the window did not open or the read
// never completed, so the caller needs only one assertion.
Configuration *openAndRead(Main *main, testsupport::FakeUi &ui)
{
    Configuration *found = testsupport::openConfiguration(main);
    if (found && !waitUntil([&] { return ui.shown(QStringLiteral("Read completed!")); }))
        return nullptr;
    return found;
}

// The bytes of each command logged after the first skip entries; callers pass the read's command
// count to drop those commands.
std::vector<Bytes> writesAfter(kestrava::Emulator &emu, std::size_t skip)
{
    std::vector<Bytes> out;
    const auto cmds = emu.commands();
    for (std::size_t k = skip; k < cmds.size(); ++k)
        out.push_back(cmds[k].bytes());
    return out;
}
} // namespace

// The counter belongs to one owner pointer at a time. The same owner may begin again under a new
// name, any other owner is refused, and only the holder can end it.
TEST(ParamSequenceGuard, OneOwnerAtATime)
{
    int a = 0, b = 0;
    EXPECT_FALSE(ParamSequence::running());
    EXPECT_TRUE(ParamSequence::tryBegin(ConfigurationReadName(), &a));
    EXPECT_TRUE(ParamSequence::tryBegin(ConfigurationWriteName(), &a)); // the same owner moves on
    EXPECT_EQ(ParamSequence::runningName(), ConfigurationWriteName());
    EXPECT_FALSE(ParamSequence::tryBegin(CalibrationWriteName(), &b));
    EXPECT_EQ(ParamSequence::runningName(), ConfigurationWriteName());
    ParamSequence::end(&b); // not the holder: nothing happens
    EXPECT_TRUE(ParamSequence::heldBy(&a));
    ParamSequence::end(&a);
    EXPECT_FALSE(ParamSequence::running());
    EXPECT_TRUE(ParamSequence::tryBegin(CalibrationWriteName(), &b));
    ParamSequence::end(&b);
}

class WriteRoutineTest : public testsupport::WorkstationTest {};

// WriteRoutine sends nothing and reports error 6 unless the address fits 0 to 255 and the value
// rounds into a byte. Halves round to even, so 2.5 sends 2 and 3.5 sends 4.
TEST_F(WriteRoutineTest, SendsThreeBytesOrNothing)
{
    KestravaOnPort emu(1);
    startShell();
    CommPortNumber = 1;
    MSComm comm;
    OpenCommPort(comm, nullptr);
    EXPECT_TRUE(WriteRoutine(comm, 14, 2.5));
    struct Case { double address, value; };
    // 256 and -1 fall outside the address range, 255.5 rounds to 256, and -1 is negative.
    for (const Case &c : {Case{256, 1}, Case{-1, 1}, Case{5, 255.5}, Case{5, -1}}) {
        ui.messages.clear();
        EXPECT_FALSE(WriteRoutine(comm, c.address, c.value));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 6\r\nSource: WriteRoutine\r\n")));
    }
    EXPECT_TRUE(WriteRoutine(comm, 255, 3.5));
    ASSERT_TRUE(emu.waitForCommands(2));
    testsupport::pumpFor(50);
    EXPECT_EQ(emu->receivedBytes(), (Bytes{'p', 14, 2, 'p', 255, 4})); // never a lone command byte
    // A port that fails is the write's end, not this byte's: it is raised
    // for the write to report once.
    comm.setPortOpen(false);
    ui.messages.clear();
    try {
        WriteRoutine(comm, 2, 0);
        ADD_FAILURE() << "a closed port was not raised";
    } catch (const RuntimeError &e) {
        // A closed port is raised as PortNotOpen with the write's wording, and no box is shown for
        // it here.
        EXPECT_EQ(e.number(), err::PortNotOpen);
        EXPECT_EQ(e.description(),
                  QStringLiteral("Write did not complete! Operation valid only when the port is open"));
    }
    EXPECT_TRUE(ui.messages.empty());
}

class ConfigurationWriter : public testsupport::WorkstationTest {
protected:
    // The shell, and the Configuration window with its read done.
    Configuration *openRead()
    {
        startShell();
        return openAndRead(main, ui);
    }

    // The window as before the write, however the write ended.
    void expectIdle(Configuration *c)
    {
        EXPECT_FALSE(c->writing());
        EXPECT_FALSE(c->TimerWrite->isActive());
        EXPECT_FALSE(c->MSComm2->PortOpen());
        EXPECT_FALSE(ui.busy);
        EXPECT_TRUE(c->mnuRead->isEnabled());
        EXPECT_TRUE(c->mnuWrite->isEnabled());
        EXPECT_TRUE(c->mnuTools->menuAction()->isEnabled());
        EXPECT_EQ(c->PBar->value(), 0);
        EXPECT_EQ(c->fraProgress->title(), QStringLiteral("Progress"));
        EXPECT_FALSE(ParamSequence::running());
    }
};

// Sends a full set of field values and checks each byte sent, the 500 ms pacing, the final device
// contents and the restored idle window.
TEST_F(ConfigurationWriter, WholeWriteSendsFortyCommandsAtTheTickPace)
{
    KestravaOnPort emu(1);
    startShell();
    Configuration *c = openAndRead(main, ui);
    ASSERT_NE(c, nullptr);
    const std::size_t readCommands = emu->commandCount();
    const DeviceParameterSet afterRead = DeviceParameters;
    // With both rate options cleared, the rate cell is written as 0.
    c->ClearParameters(); // clears the rate options as well
    // Words go high byte first: 1024 gives 4,0 and 300 gives 1,44. Halves round to even, so 322.5
    // gives 322 (1,66), 2.5 gives 2 and 3.5 gives 4. On angles, 90 on cell 14 gives 64,0 and -180
    // on cell 18 gives 128,1.
    for (auto [cell, v] : std::vector<std::pair<int, double>>{{2, 1024}, {4, 0}, {6, 322.5}, {8, 323}, {10, 324},
                                                              {12, 322}, {14, 90}, {16, 45}, {18, -180}, {20, -0.002},
                                                              {22, -90}, {24, 90}, {30, 3}, {31, 2.5}, {32, 1},
                                                              {33, 3.5}, {34, 1}, {42, 0}, {43, 3}, {62, 300},
                                                              {64, 512}, {66, 1023}, {68, 0}})
        c->NumEdit(cell)->setValue(v);
    ui.messages.clear();

    // Records when each command was handed to the port, for the pacing check.
    testsupport::SentStamps stamps(*c->MSComm2);
    c->mnuWrite->trigger();
    EXPECT_TRUE(ui.busy);
    EXPECT_FALSE(c->mnuRead->isEnabled());
    EXPECT_FALSE(c->mnuTools->menuAction()->isEnabled());
    EXPECT_TRUE(c->mnuReturn->isEnabled());
    // 44 is the bar maximum for a write, against 53 for a read.
    EXPECT_EQ(c->PBar->maximum(), 44);
    int otherOwner = 0;
    // The write holds the sequence counter, so a calibration write is refused while it runs.
    EXPECT_FALSE(ParamSequence::tryBegin(CalibrationWriteName(), &otherOwner));
    ASSERT_TRUE(waitUntil([&] { return ui.shown(QStringLiteral("Write completed!")); }));

    // Forty commands cover cells 2 to 25, 30 to 34, 42, 43, 62 to 69 and 102. Cells 26 to 29, 35
    // to 41 and 44 to 61 are never sent.
    const std::vector<Bytes> expected = {
        {'p', 2, 4},    {'p', 3, 0},    {'p', 4, 0},     {'p', 5, 0},    {'p', 6, 1},    {'p', 7, 66},
        {'p', 8, 1},    {'p', 9, 67},   {'p', 10, 1},    {'p', 11, 68},  {'p', 12, 1},   {'p', 13, 66},
        {'p', 14, 64},  {'p', 15, 0},   {'p', 16, 64},   {'p', 17, 0},   {'p', 18, 128}, {'p', 19, 1},
        {'p', 20, 0},   {'p', 21, 0},   {'p', 22, 128},  {'p', 23, 1},   {'p', 24, 127}, {'p', 25, 255},
        {'p', 30, 3},   {'p', 31, 2},   {'p', 32, 1},    {'p', 33, 4},   {'p', 34, 1},   {'p', 42, 0},
        {'p', 43, 3},   {'p', 62, 1},   {'p', 63, 44},   {'p', 64, 2},   {'p', 65, 0},   {'p', 66, 3},
        {'p', 67, 255}, {'p', 68, 0},   {'p', 69, 0},    {'p', 102, 0}};
    EXPECT_EQ(writesAfter(emu.emu(), readCommands), expected);

    // One command per 500 ms tick, five ticks across the skipped cells. A
    // tick counts from the end of the one before: from the last byte of a
    // write, as the program handed it over, to the next write.
    const auto cmds = stamps.commands();
    ASSERT_EQ(cmds.size(), expected.size());
    for (std::size_t k = 1; k < cmds.size(); ++k) {
        // Only the gap after cell 25 is held to five ticks; every other gap is checked against
        // one.
        const bool acrossSkips = cmds[k - 1].args.at(0) == 25;
        EXPECT_GE(testsupport::gapBetweenCommandsMs(cmds, k - 1), (acrossSkips ? 5 : 1) * 500.0) << k;
    }
    EXPECT_EQ(emu->eepromWord(2), 1024);
    EXPECT_EQ(emu->eeprom(102), 0);
    EXPECT_EQ(ui.messages.size(), 1u);
    // 46 is where a finished write leaves ParamIndex.
    EXPECT_EQ(ParamIndex, 46);
    EXPECT_EQ(c->PBar->value(), 0);
    EXPECT_EQ(c->fraProgress->title(), QStringLiteral("Progress"));
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(c->mnuWrite->isEnabled());
    EXPECT_FALSE(c->MSComm2->PortOpen());
    EXPECT_FALSE(c->TimerWrite->isActive());
    EXPECT_FALSE(ParamSequence::running());
    EXPECT_EQ(DeviceParameters.XOffset, afterRead.XOffset); // the write leaves the parameter set alone
    EXPECT_EQ(DeviceParameters.DAC1, afterRead.DAC1);
}

TEST_F(ConfigurationWriter, SkippedStepsTakeTheirTicksAndReturnStopsTheWrite)
{
    KestravaOnPort emu(1);
    startShell();
    Configuration *c = openAndRead(main, ui);
    ASSERT_NE(c, nullptr);
    const std::size_t readCommands = emu->commandCount();
    c->NumEdit(24)->setValue(90);
    c->NumEdit(30)->setValue(9);
    c->mnuWrite->trigger();
    // Moving the index right after the trigger makes cell 25 the first step sent.
    ParamIndex = 25; // the last steps before and after the skipped cells
    ASSERT_TRUE(waitUntil([&] { return ParamIndex == 27; }));
    // At index 27 the step lies in the skipped range: the title and bar advance, with the bar two
    // behind the index, but nothing is sent.
    EXPECT_EQ(c->fraProgress->title(), QStringLiteral("Writing 27"));
    EXPECT_EQ(c->PBar->value(), 25);
    ASSERT_TRUE(waitUntil([&] { return ParamIndex == 31; }));
    EXPECT_EQ(c->fraProgress->title(), QStringLiteral("Writing 31"));
    // Return at index 31 stops the write before cell 31 goes out, so only cells 25 and 30 reach
    // the device.
    c->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return Frame()->area()->subWindowList().size() == 1; }));
    // Another 700 ms covers at least one more tick, showing the timer was stopped.
    testsupport::pumpFor(700);
    EXPECT_EQ(writesAfter(emu.emu(), readCommands), (std::vector<Bytes>{{'p', 25, 255}, {'p', 30, 9}}));
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(ParamSequence::running());
    EXPECT_TRUE(NavItemEnabled(3));
    EXPECT_FALSE(ui.shown(QStringLiteral("Write completed!")));
}

// Each tick reads the field at that moment. Cell 2's high byte comes from 1024 (4), and cell 3's
// low byte from the edited 300 (44).
TEST_F(ConfigurationWriter, FieldEditedBetweenItsTwoTicks)
{
    KestravaOnPort emu(1);
    startShell();
    Configuration *c = openAndRead(main, ui);
    ASSERT_NE(c, nullptr);
    const std::size_t readCommands = emu->commandCount();
    c->NumEdit(2)->setValue(1024);
    c->mnuWrite->trigger();
    ASSERT_TRUE(waitUntil([&] { return ParamIndex == 3; }));
    EXPECT_EQ(c->fraProgress->title(), QStringLiteral("Writing 3"));
    EXPECT_EQ(c->PBar->value(), 1);
    c->NumEdit(2)->setValue(300);
    ASSERT_TRUE(waitUntil([&] { return ParamIndex == 4; }));
    c->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return Frame()->area()->subWindowList().size() == 1; }));
    EXPECT_EQ(writesAfter(emu.emu(), readCommands), (std::vector<Bytes>{{'p', 2, 4}, {'p', 3, 44}}));
}

// Bytes refused for their values are reported one by one, and the write goes
// on; no tick runs while a report is open, and the end says the write did not
// complete.
TEST_F(ConfigurationWriter, RefusedBytesAreReportedAndTheEndSaysTheWriteDidNotComplete)
{
    KestravaOnPort emu(1);
    Configuration *c = openRead();
    ASSERT_NE(c, nullptr);
    const std::size_t readCommands = emu->commandCount();
    // The three cells' old contents, used to show that refused bytes never reach the EEPROM.
    const Bytes before = {emu->eeprom(30), emu->eeprom(31), emu->eeprom(32)};
    for (int cell : {30, 31, 32})
        c->NumEdit(cell)->setValue(300); // beyond a byte
    ui.messages.clear();
    std::vector<int16_t> duringBox;
    // Each report runs the event loop for 1200 ms and records how far ParamIndex moved meanwhile.
    ui.onMessage = [&](const testsupport::ShownMessage &) {
        const int16_t before = ParamIndex;
        testsupport::pumpFor(1200); // two tick intervals and more while the box is open
        duringBox.push_back(int16_t(ParamIndex - before));
    };
    c->mnuWrite->trigger();
    // Starting at 30 leaves 16 bytes: 30 to 34, 42, 43, 62 to 69 and 102. Three are refused and 13
    // sent, the first of them cell 33.
    ParamIndex = 30;
    ASSERT_TRUE(waitUntil([&] { return !c->writing(); }));
    ui.onMessage = nullptr;
    // Three refusals plus the closing summary.
    ASSERT_EQ(ui.messages.size(), 4u) << ui.texts().join("\n").toStdString();
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(ui.messages[std::size_t(k)].text.contains(QStringLiteral("Number: 6\r\nSource: WriteRoutine")));
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(duringBox[k], 0) << k; // the counter stood still while each box was open
    EXPECT_EQ(ui.last().text, QStringLiteral("Write did not complete! 3 of the 16 bytes could not be written; "
                                             "their cells keep their old values."));
    EXPECT_FALSE(ui.shown(QStringLiteral("Write completed!")));
    EXPECT_EQ(ParamIndex, 46);
    const auto written = writesAfter(emu.emu(), readCommands);
    ASSERT_EQ(written.size(), 13u);
    EXPECT_EQ(written.front().at(1), 33);
    EXPECT_EQ((Bytes{emu->eeprom(30), emu->eeprom(31), emu->eeprom(32)}), before);
    expectIdle(c);
}

// The port lost between two ticks or under a tick's own bytes: the write ends
// at once with one report that it did not complete, and the window is idle
// again; no tick runs after it.
TEST_F(ConfigurationWriter, ALostPortEndsTheWriteAtOnceWithOneReport)
{
    // The same loss is tried in two places, each expected to be reported from its own source.
    const struct { const char *name; bool inTheTick; const char *source; } cases[] = {
        {"between two ticks", false, "MSComm2_OnComm"},
        {"under a tick's bytes", true, "WriteRoutine"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        KestravaOnPort emu(1);
        Configuration *c = openRead();
        ASSERT_NE(c, nullptr);
        const QString port = emu.path();
        if (!k.inTheTick)
            emu->injectFault({.kind = kestrava::FaultKind::HangUp, .onlyCommand = 'p', .onlyAddress = 4});
        ui.messages.clear();
        c->mnuWrite->trigger();
        if (k.inTheTick) {
            ASSERT_TRUE(waitUntil([&] { return ParamIndex == 4; }));
            emu->hangUp();
            // The tick is called directly so that it writes on a port the window has not been told
            // is gone, and WriteRoutine itself hits the loss.
            c->TimerWrite_Timer(); // before the event loop has heard of it
        }
        ASSERT_TRUE(waitUntil([&] { return !ui.messages.empty(); }));
        testsupport::pumpFor(1200);
        // Still one message after 1200 ms more, so no later tick reported again.
        ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join("\n").toStdString();
        const QString text = ui.last().text;
        EXPECT_TRUE(text.contains(QStringLiteral("Number: 8020\r\nSource: %1\r\n").arg(QLatin1String(k.source))))
            << qPrintable(text);
        const QString lost = QStringLiteral("Description: Write did not complete! The connection on COM1 (%1) was lost");
        EXPECT_TRUE(text.contains(lost.arg(port))) << qPrintable(text);
        expectIdle(c);
        // The frame is destroyed so that the next case's openRead builds a fresh one.
        frame.reset();
    }
}

// A port that cannot be opened: its own report, and the write ends before
// its first tick.
TEST_F(ConfigurationWriter, APortThatCannotOpenEndsTheWriteBeforeItsFirstTick)
{
    KestravaOnPort emu(1);
    Configuration *c = openRead();
    ASSERT_NE(c, nullptr);
    const std::size_t readCommands = emu->commandCount();
    // A second MSComm opens COM1 first, so the window's own open fails.
    MSComm holder; // another window holds the port
    holder.setCommPort(1);
    holder.setPortOpen(true);
    ui.messages.clear();
    c->mnuWrite->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Source: OpenCommPort")));
    expectIdle(c);
    // No tick runs later: still one message, and no command beyond the read's.
    testsupport::pumpFor(700);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(emu->commandCount(), readCommands);
}
