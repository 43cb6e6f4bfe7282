/*
 * Exercises the Calibrate window against the device emulator. Sampling first writes 0 to cell 32
 * and warns that the shaker is disabled, then tracks each axis's minimum and maximum to derive
 * offset and gain. Writing sends six 16-bit words, one byte per 500 ms tick, on `MSComm2`, while
 * it holds the shared `ParamSequence` step counter. The tests also cover a write refused while
 * another sequence holds the counter, a write ended by closing the window, and a port lost
 * mid-write.
 */
#include "live_window_fixture.h"

#include "workstation/core/calibrate_window.h"
#include "workstation/core/main_form.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/mscomm.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>

using namespace ws;
using testsupport::pumpFor;
using testsupport::SentStamps;
using testsupport::gapBetweenCommandsMs;
using testsupport::waitUntil;

namespace {

// These are the exact texts the window is expected to show for the shaker warning and for a
// finished write.
const QString ShakerText = QStringLiteral("Shaker will be disabled prior to calibration start!");
const QString WriteDone = QStringLiteral("Write completed!");

class CalibrateWindow : public testsupport::LiveWindowTest {
protected:
    // This mirrors the Angles fixture: `talvorn` picks the shell and the route into the window.
    Calibrate *open(bool talvorn = false)
    {
        startShell(talvorn);
        if (talvorn)
            main->mnuCalibrate_Click();
        else
            Openers().Calibrate();
        return childOfFrame<Calibrate>();
    }

    // Samples the counts given in turn, each until the window shows it.
    void sampleInTurn(Calibrate *w, const std::vector<kestrava::AccelerometerCounts> &counts)
    {
        // The first counts are loaded before sampling starts, so the first reading is already one
        // of the given samples. The loop then waits until each sample is on screen, so every one
        // of them reaches the min/max tracking.
        emu->setAccelerometers(counts.front());
        w->mnuSample->trigger();
        for (const auto &c : counts) {
            emu->setAccelerometers(c);
            ASSERT_TRUE(waitUntil([&] {
                return w->txtX->text().toInt() == c.x && w->txtY->text().toInt() == c.y &&
                       w->txtZ->text().toInt() == c.z;
            }));
        }
        w->mnuSample->trigger();
    }

    // The helper gathers one axis's min, max, offset and gain boxes so a whole row compares at
    // once.
    static QStringList row(QLineEdit *a, QLineEdit *b, QLineEdit *c, QLineEdit *d)
    {
        return {a->text(), b->text(), c->text(), d->text()};
    }
};

} // namespace

TEST_F(CalibrateWindow, OpensEmptyInBothBuilds)
{
    for (bool talvorn : {false, true}) {
        SCOPED_TRACE(talvorn);
        Calibrate *w = open(talvorn);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Calibrate"));
        EXPECT_EQ(w->mnuData->title(), talvorn ? QStringLiteral("&Data") : QStringLiteral("&File"));
        EXPECT_EQ(w->fraProgress->title(), QStringLiteral("Write Progress"));
        // The progress bar runs to 14, the same value `ParamIndex` holds after a completed write.
        EXPECT_EQ(w->PBar->maximum(), 14);
        EXPECT_TRUE(w->txtMinX->text().isEmpty());
        EXPECT_TRUE(w->txtGainZ->text().isEmpty());
        EXPECT_TRUE(w->mnuSample->isEnabled());
        EXPECT_TRUE(w->mnuWrite->isEnabled());
        EXPECT_FALSE(w->TimerWrite->isActive());
        frame.reset();
    }
}

TEST_F(CalibrateWindow, SamplingSwitchesTheShakerOffThenTracksSpanOffsetAndGain)
{
    // Cell 32 starts at 1, so sampling has to write 0 there and show the shaker warning first.
    emu->setEeprom(32, 1);
    Calibrate *w = open();
    SentStamps stamps(*w->MSComm1);
    // X spans 300..700, giving offset (300+700)/2 = 500 and gain (700-300)/2 = 200. Y stays at
    // 100, giving offset 100 and gain 0. Z spans 301..702, giving 501.5 and 200.5. The third
    // sample lies inside every span and changes nothing.
    sampleInTurn(w, {{300, 100, 301}, {700, 100, 702}, {512, 100, 600}});
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.front().text, ShakerText);
    EXPECT_EQ(ui.messages.front().title, QStringLiteral("Kestrava"));

    // The shaker cell is written, the port closed, and the first request
    // follows a second later (as the program handed the bytes over).
    const auto all = emu->commands();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].bytes(), (std::vector<std::uint8_t>{'p', 32, 0}));
    EXPECT_EQ(all[1].command, 'a');
    const auto handed = stamps.commands();
    ASSERT_GE(handed.size(), 2u);
    EXPECT_EQ(handed[0].bytes(), all[0].bytes());
    EXPECT_EQ(handed[1].command, 'a');
    // The port is closed after the shaker write, and the first sample request follows at least a
    // second later, timed on the program's side.
    EXPECT_GE(gapBetweenCommandsMs(handed, 0), 1000.0);
    EXPECT_EQ(emu->eeprom(32), 0);

    EXPECT_EQ(row(w->txtMinX, w->txtMaxX, w->txtOffsetX, w->txtGainX), (QStringList{"300", "700", "500", "200"}));
    EXPECT_EQ(row(w->txtMinY, w->txtMaxY, w->txtOffsetY, w->txtGainY), (QStringList{"100", "100", "100", "0"}));
    EXPECT_EQ(row(w->txtMinZ, w->txtMaxZ, w->txtOffsetZ, w->txtGainZ), (QStringList{"301", "702", "501.5", "200.5"}));
    // `Values()` lists the three offsets, then the three gains, in X, Y, Z order.
    EXPECT_EQ(w->Values(), (CalibrationValues{500, 100, 501.5, 200, 0, 200.5}));
    EXPECT_EQ(AccX, 512);
    EXPECT_FALSE(w->mnuSample->isChecked());
    EXPECT_TRUE(w->mnuWrite->isEnabled());
    EXPECT_FALSE(w->MSComm1->PortOpen());
    EXPECT_EQ(ui.messages.size(), 1u);

    // A new run starts from empty rows and zero values.
    emu->injectFault({kestrava::FaultKind::Silence, 1, 0, 'a'});
    w->mnuSample->trigger();
    EXPECT_FALSE(w->mnuWrite->isEnabled());
    // A new run resets min to 1024 and max to 0 and blanks offset and gain, so the first reading
    // sets both bounds.
    EXPECT_EQ(row(w->txtMinX, w->txtMaxX, w->txtOffsetX, w->txtGainX), (QStringList{"1024", "0", "", ""}));
    EXPECT_TRUE(w->txtX->text().isEmpty());
    w->mnuSample->trigger();
    EXPECT_EQ(w->Values(), CalibrationValues{});
}

TEST_F(CalibrateWindow, WriteStoresTheSixWordsOneBytePerTick)
{
    Calibrate *w = open();
    sampleInTurn(w, {{300, 100, 301}, {700, 100, 702}, {512, 100, 600}});
    emu->clearLog();
    ui.messages.clear();

    // Writes go out on the second port, so the stamps watch `MSComm2`.
    SentStamps stamps(*w->MSComm2);
    w->mnuWrite->trigger();
    EXPECT_TRUE(ui.busy);
    EXPECT_FALSE(w->mnuSample->isEnabled());
    EXPECT_TRUE(w->mnuWrite->isEnabled());
    EXPECT_TRUE(w->MSComm2->PortOpen());
    // The step counter is this write's until it ends.
    int other = 0;
    // `tryBegin` fails while the write holds the step counter.
    EXPECT_FALSE(ParamSequence::tryBegin(ConfigurationWriteName(), &other));

    ASSERT_TRUE(emu.waitForCommands(1));
    // The title and the bar follow the step counter; after the third tick both read 3.
    ASSERT_TRUE(waitUntil([&] { return w->fraProgress->title() == QStringLiteral("Writing 3"); }));
    EXPECT_EQ(w->PBar->value(), 3);
    ASSERT_TRUE(waitUntil([&] { return ui.shown(WriteDone); }));

    // Each word is sent high byte then low byte: 500 = 1*256+244, 502 = 1*256+246.
    const std::vector<std::vector<std::uint8_t>> expected = {
        {'p', 2, 1},  {'p', 3, 244}, // X offset 500
        {'p', 4, 0},  {'p', 5, 100}, // Y offset 100
        {'p', 6, 1},  {'p', 7, 246}, // Z offset 501.5 -> 502 (halves to even)
        {'p', 8, 0},  {'p', 9, 200}, // X gain 200
        {'p', 10, 0}, {'p', 11, 0},  // Y gain 0
        {'p', 12, 0}, {'p', 13, 200}, // Z gain 200.5 -> 200
    };
    EXPECT_EQ(writes(), expected);
    // No two writes closer than the tick's 500 ms, which counts from the end
    // of the tick before: from the last byte of a write to the next write.
    const auto p = stamps.commands();
    ASSERT_EQ(p.size(), expected.size());
    // The gap is measured from the last byte of one write to the start of the next, and must be at
    // least the 500 ms tick.
    for (std::size_t i = 1; i < p.size(); ++i)
        EXPECT_GE(gapBetweenCommandsMs(p, i - 1), 500.0) << i;
    EXPECT_EQ(emu->eepromWord(2), 500);
    EXPECT_EQ(emu->eepromWord(6), 502);
    EXPECT_EQ(emu->eepromWord(12), 200);

    EXPECT_EQ(ui.messages.size(), 1u);
    // The counter ends at 14; the timer stops, the port closes, and the counter is released.
    EXPECT_EQ(ParamIndex, 14);
    EXPECT_FALSE(w->TimerWrite->isActive());
    EXPECT_FALSE(w->MSComm2->PortOpen());
    EXPECT_TRUE(w->mnuSample->isEnabled());
    EXPECT_EQ(w->PBar->value(), 0);
    EXPECT_EQ(w->fraProgress->title(), QStringLiteral("Writing Progress"));
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(ParamSequence::running());
}

TEST_F(CalibrateWindow, WriteIsRefusedWhileAnotherSequenceHoldsTheStepCounter)
{
    Calibrate *w = open();
    int configuration = 0;
    // A configuration read takes the counter, and `ParamIndex` is set to 20 so the test can show
    // the refused write left it alone.
    ASSERT_TRUE(ParamSequence::tryBegin(ConfigurationReadName(), &configuration));
    ParamIndex = 20;
    w->mnuWrite->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, ParamSequence::busyText(ConfigurationReadName()));
    EXPECT_EQ(ParamIndex, 20);
    EXPECT_FALSE(w->TimerWrite->isActive());
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(w->mnuSample->isEnabled());
    // Pumping for 600 ms, longer than one tick, shows that no write goes out after the refusal.
    pumpFor(600);
    EXPECT_TRUE(emu->commands().empty());
    // The counter is given back so later tests start with it free.
    ParamSequence::end(&configuration);
}

TEST_F(CalibrateWindow, ClosingDuringTheWriteEndsItAndGivesTheCounterBack)
{
    Calibrate *w = open();
    // No sample was taken, so the write sends the zero values.
    w->mnuWrite->trigger();
    // Waiting for the first command makes sure the close lands mid-write.
    ASSERT_TRUE(emu.waitForCommands(1));
    w->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return childOfFrame<Calibrate>() == nullptr; }));
    EXPECT_FALSE(ParamSequence::running());
    EXPECT_FALSE(ui.busy);
    const std::size_t sent = emu->commandCount();
    // Pumping for 700 ms spans more than one tick, so any write still running would log a command.
    pumpFor(700);
    EXPECT_EQ(emu->commandCount(), sent);
    EXPECT_FALSE(ui.shown(WriteDone));
}

// The device goes away during the write: the write ends at once with one
// report that it did not complete, no tick runs while that report is open or
// after it, and the window is idle again.
TEST_F(CalibrateWindow, ALostPortEndsTheWriteWithOneReport)
{
    Calibrate *w = open();
    const QString port = emu.path();
    // The hang-up strikes on the 'p' to cell 3, the second byte of the first word.
    emu->injectFault({.kind = kestrava::FaultKind::HangUp, .onlyCommand = 'p', .onlyAddress = 3});
    int shownWhileOpen = -1;
    // The callback runs while the report is open, pumps events for 1200 ms and counts any messages
    // that appear meanwhile.
    ui.onMessage = [&](const testsupport::ShownMessage &) {
        // The user leaves the box open for more than two tick intervals.
        const std::size_t before = ui.messages.size();
        pumpFor(1200);
        shownWhileOpen = int(ui.messages.size() - before);
    };
    w->mnuWrite->trigger();
    ASSERT_TRUE(waitUntil([&] { return shownWhileOpen >= 0; }));
    // Clearing the callback stops later messages from pumping events again.
    ui.onMessage = nullptr;
    pumpFor(700);
    EXPECT_EQ(shownWhileOpen, 0);
    ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 8020\r\n")));
    EXPECT_TRUE(ui.last().text.contains(
        QStringLiteral("Description: Write did not complete! The connection on COM1 (%1) was lost").arg(port)));
    // Only the two bytes of the X offset went out, both 0, since nothing was sampled before the
    // write.
    EXPECT_EQ(writes(), (std::vector<std::vector<std::uint8_t>>{{'p', 2, 0}, {'p', 3, 0}}));
    EXPECT_FALSE(w->TimerWrite->isActive());
    EXPECT_FALSE(w->MSComm2->PortOpen());
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(w->mnuSample->isEnabled());
    EXPECT_EQ(w->PBar->value(), 0);
    EXPECT_EQ(w->fraProgress->title(), QStringLiteral("Writing Progress"));
    EXPECT_FALSE(ParamSequence::running());
}
