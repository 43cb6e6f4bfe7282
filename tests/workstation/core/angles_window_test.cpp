/*
 * Exercises the Angles window against the device emulator on a live port. The fixture's `open`
 * builds the shell and reaches the window through the main form when `talvorn` is set, or through
 * `Openers` otherwise; `sample` toggles sampling on and waits for the first reading. The tests
 * cover the opening state in both builds, sampling and stopping, the tare buttons and their timed
 * EEPROM writes, a port lost mid-tare, and recording to a file, including that closing a recording
 * window ends the recording.
 */
#include "live_window_fixture.h"

#include "workstation/core/accelerometers_window.h"
#include "workstation/core/angles_window.h"
#include "workstation/core/main_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace ws;
using testsupport::pumpFor;
using testsupport::SentStamps;
using testsupport::waitUntil;

namespace {

// Each test starts a fresh shell through `startShell` inside `open`, so shared state such as
// `DeviceParameters` set before `open` is what the window shows on load.
class AnglesWindow : public testsupport::LiveWindowTest {
protected:
    Angles *open(bool talvorn = false)
    {
        // `talvorn` selects which build's shell is started and which route opens the window; the
        // result is whatever `childOfFrame` finds, so callers assert it is non-null where it
        // matters.
        startShell(talvorn);
        if (talvorn)
            main->mnuAngles_Click();
        else
            Openers().Angles();
        return childOfFrame<Angles>();
    }

    void sample(Angles *w)
    {
        // The same action both starts and stops sampling; this helper only starts it, and leaves
        // stopping to the caller.
        w->mnuSample->trigger();
        // An empty `txtX` means no reading has arrived yet. A failed ASSERT here returns from this
        // helper only, and the test body carries on.
        ASSERT_TRUE(waitUntil([&] { return !w->txtX->text().isEmpty(); }));
    }

    QString dataFile(const char *name)
    {
        // Data files live in a "Data Files" folder under the program directory.
        return QDir(programDir()).filePath(QStringLiteral("Data Files/") + QLatin1String(name));
    }
};

} // namespace

TEST_F(AnglesWindow, OpensWithTheTaresAndDisabledUntareButtonsInBothBuilds)
{
    // Both builds run in one test; `frame.reset()` at the end of each pass tears the window down
    // so the second pass opens a fresh one.
    for (bool talvorn : {false, true}) {
        SCOPED_TRACE(talvorn);
        // The tares are set before opening so the boxes show them on load: -12.5 as "-12.5", and
        // 0.25 as ".25" with no leading zero.
        DeviceParameters.XTare = -12.5;
        DeviceParameters.YTare = 0.25;
        Angles *w = open(talvorn);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Angles"));
        EXPECT_EQ(w->mnuData->title(), talvorn ? QStringLiteral("&Data") : QStringLiteral("&File"));
        EXPECT_EQ(w->txtTareX->text(), QStringLiteral("-12.5"));
        EXPECT_EQ(w->txtTareY->text(), QStringLiteral(".25"));
        EXPECT_EQ(w->cmdTareX->text(), QStringLiteral("Untare X"));
        EXPECT_EQ(w->cmdTareY->text(), QStringLiteral("Untare Y"));
        EXPECT_FALSE(w->cmdTareX->isEnabled());
        EXPECT_FALSE(w->cmdTareY->isEnabled());
        // Opening alone sends nothing to the device; untaring needs a running sample, so both
        // buttons start disabled.
        EXPECT_TRUE(emu->commands().empty());
        frame.reset();
    }
}

TEST_F(AnglesWindow, SamplingShowsWordsAndDegreesAndStoppingKeepsWordsAndTares)
{
    // X gets a raw word above 32767 and Y a word of 16384, so the shown degrees differ in sign and
    // size.
    emu->setAngleWords({65000, 16384});
    Angles *w = open();
    sample(w);
    // While sampling, the port raises a receive event every 4 bytes.
    EXPECT_EQ(w->MSComm1->RThreshold(), 4);
    EXPECT_TRUE(w->cmdTareX->isEnabled());
    EXPECT_TRUE(w->cmdTareY->isEnabled());
    EXPECT_FALSE(w->mnuSave->isEnabled());
    EXPECT_EQ(w->txtWordX->text(), QStringLiteral("65000"));
    EXPECT_EQ(w->txtWordY->text(), QStringLiteral("16384"));
    EXPECT_EQ(w->txtX->text(), QStringLiteral("-2.9"));
    EXPECT_EQ(w->txtY->text(), QStringLiteral("45"));
    EXPECT_EQ(w->dialX->Value(), -2.9);
    EXPECT_EQ(w->dialY->Value(), 45);
    // The shared `AngleWordX` holds -535 while the box keeps the raw 65000; `AngleWordY` equals
    // its raw word.
    EXPECT_EQ(AngleWordX, -535);
    EXPECT_EQ(AngleWordY, 16384);
    EXPECT_EQ(AngleX, -2.9);

    // A second trigger stops sampling: the angle boxes and dials clear, while the raw words and
    // the tare box stay.
    w->mnuSample->trigger();
    EXPECT_FALSE(w->MSComm1->PortOpen());
    EXPECT_TRUE(w->txtX->text().isEmpty());
    EXPECT_TRUE(w->txtY->text().isEmpty());
    EXPECT_EQ(w->dialX->Value(), 0);
    EXPECT_EQ(w->dialY->Value(), 0);
    EXPECT_EQ(w->txtWordX->text(), QStringLiteral("65000"));
    EXPECT_EQ(w->txtTareX->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->cmdTareX->isEnabled());
    EXPECT_TRUE(w->mnuSave->isEnabled());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AnglesWindow, TareButtonsAlternateBetweenClearingAndWritingTheShownWord)
{
    emu->setAngleWords({65000, 32768});
    Angles *w = open();
    sample(w);
    // Rows run in click order on the same window. Each button first clears its tare, writing 0 and
    // 0 and leaving the caption "Tare". The second click writes the shown word as high and low
    // bytes: for X, 65000 = 253*256+232 into cells 14 and 15; for Y, 32768 = 128*256+0 into cells
    // 16 and 17.
    const struct {
        QPushButton *button;
        const char *captionAfter;
        std::uint8_t address, high, low;
        double *tare;
        double tareAfter;
        QLineEdit *tareBox;
        const char *tareText;
    } clicks[] = {
        {w->cmdTareX, "Tare X", 14, 0, 0, &DeviceParameters.XTare, 0, w->txtTareX, "0"},
        {w->cmdTareX, "Untare X", 14, 253, 232, &DeviceParameters.XTare, -2.9, w->txtTareX, "-2.9"},
        {w->cmdTareY, "Tare Y", 16, 0, 0, &DeviceParameters.YTare, 0, w->txtTareY, "0"},
        {w->cmdTareY, "Untare Y", 16, 128, 0, &DeviceParameters.YTare, -90, w->txtTareY, "-90"},
    };
    SentStamps stamps(*w->MSComm1); // the program's waits, timed on its own side
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.captionAfter);
        emu->clearLog();
        *c.tare = 77;
        stamps.clear();
        c.button->click();
        const std::vector<std::uint8_t> inClick = stamps.bytes(); // sampling adds requests from here on
        EXPECT_EQ(c.button->text(), QLatin1String(c.captionAfter));
        EXPECT_TRUE(c.button->isEnabled());
        EXPECT_EQ(*c.tare, c.tareAfter);
        EXPECT_EQ(c.tareBox->text(), QLatin1String(c.tareText));
        EXPECT_EQ(w->MSComm1->RThreshold(), 4);
        // Two 'A' requests mean sampling resumed after the writes; only then are the emulator's
        // logged commands complete.
        ASSERT_TRUE(waitUntil([&] { return countOf('A') >= 2; }));
        const auto p = commandsOf('p');
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].bytes(), (std::vector<std::uint8_t>{'p', c.address, c.high}));
        EXPECT_EQ(p[1].bytes(), (std::vector<std::uint8_t>{'p', std::uint8_t(c.address + 1), c.low}));
        // Within the click: 12 ms between the bytes of each write, 500 ms
        // between the writes, then the next sample request.
        ASSERT_EQ(inClick, (std::vector<std::uint8_t>{'p', c.address, c.high, 'p', std::uint8_t(c.address + 1), c.low,
                                                      'A'}));
        // Stamp indices 1, 2, 4 and 5 are the address and value bytes that follow each 'p'. Index
        // 3 is the second 'p', checked against the 500 ms wait instead.
        for (std::size_t k : {1, 2, 4, 5})
            EXPECT_GE(stamps.msBefore(k), 12.0) << "byte " << k;
        EXPECT_GE(stamps.msBefore(3), 500.0) << "between the writes";
        EXPECT_TRUE(sampleFollowsLastWrite(emu->commands(), 'A'));
        // The emulator's EEPROM must hold the same bytes that went out on the line.
        EXPECT_EQ(emu->eeprom(c.address), c.high);
        EXPECT_EQ(emu->eeprom(c.address + 1), c.low);
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The device goes away between the two bytes of a tare: one report that the
// write did not complete, sampling off, and the tare as it was.
TEST_F(AnglesWindow, ALostPortEndsTheTareWithOneReport)
{
    Angles *w = open();
    sample(w);
    const QString port = emu.path();
    // The hang-up strikes on the 'p' to cell 14, the first of the two tare writes.
    emu->injectFault({.kind = kestrava::FaultKind::HangUp, .onlyCommand = 'p', .onlyAddress = 14});
    DeviceParameters.XTare = 77;
    w->cmdTareX->click(); // "Untare X": 0 into cells 14 and 15
    // Pumping for 500 ms gives any second report time to appear before the count is checked.
    pumpFor(500);
    ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 8020\r\nSource: RemoveTare\r\n")));
    EXPECT_TRUE(ui.last().text.contains(
        QStringLiteral("Description: Write did not complete! The connection on COM1 (%1) was lost").arg(port)));
    // The tare keeps its primed 77, because the failed write does not update it.
    EXPECT_EQ(DeviceParameters.XTare, 77);
    EXPECT_FALSE(w->mnuSample->isChecked());
    EXPECT_TRUE(w->mnuSave->isEnabled());
    // With sampling ended, both tare buttons go back to disabled, as they are before any sample.
    EXPECT_FALSE(w->cmdTareX->isEnabled());
    EXPECT_FALSE(w->cmdTareY->isEnabled());
    EXPECT_FALSE(w->MSComm1->PortOpen());
}

TEST_F(AnglesWindow, RecordedLinesCarryTheTimeSinceSamplingLastStarted)
{
    emu->setAngleWords({16384, 65535});
    Angles *w = open();
    const QString path = dataFile("angles.qdf");
    // The queued path answers the save dialog that `mnuSave` opens, which arms `SaveToFile`.
    ui.queueFile(path);
    w->mnuSave->trigger();
    ASSERT_TRUE(SaveToFile);
    sample(w);
    // The first run goes on for at least 0.3 s, so its last time stamp is clearly above the first
    // stamp of the next run.
    ASSERT_TRUE(waitUntil([&] { return SampleTime.toDouble() >= 0.3; }));
    w->mnuSample->trigger();
    // The file's length after the first run marks where the second run's lines begin.
    const int firstRun = int(fileLines(path).size());
    sample(w);
    w->mnuSample->trigger();

    const QStringList lines = fileLines(path);
    ASSERT_GT(lines.size(), firstRun);
    EXPECT_EQ(lines.at(1), QStringLiteral("Angles"));
    EXPECT_EQ(lines.at(9), QStringLiteral("Time(seconds),Angle X,Angle Y"));
    for (int i = 10; i < lines.size(); ++i)
        EXPECT_TRUE(lines.at(i).endsWith(QLatin1String(",90,0"))) << lines.at(i).toStdString();
    const double lastOfFirst = lines.at(firstRun - 1).section(QLatin1Char(','), 0, 0).toDouble();
    const double firstOfSecond = lines.at(firstRun).section(QLatin1Char(','), 0, 0).toDouble();
    EXPECT_GE(lastOfFirst, 0.3);
    // A smaller first time in the second run shows that the clock restarts each time sampling
    // starts.
    EXPECT_LT(firstOfSecond, lastOfFirst);
}

TEST_F(AnglesWindow, AClosedRecordingWindowLeavesNoRecordingForTheNextWindow)
{
    emu->setAngleWords({1, 1});
    // The accelerometer counts are set so the next window gets a reading; Z = 3 is the value the
    // test waits for.
    emu->setAccelerometers({1, 2, 3});
    Angles *w = open();
    const QString path = dataFile("only-angles.qdf");
    ui.queueFile(path);
    w->mnuSave->trigger();
    sample(w);
    // Returning closes the window, and closing it clears `SaveToFile`.
    w->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return childOfFrame<Angles>() == nullptr; }));
    EXPECT_FALSE(SaveToFile);
    const int recorded = int(fileLines(path).size());

    Openers().Accelerometers();
    auto *acc = childOfFrame<Accelerometers>();
    ASSERT_NE(acc, nullptr);
    acc->mnuSample->trigger();
    ASSERT_TRUE(waitUntil([&] { return acc->txtZ->text() == QStringLiteral("3"); }));
    acc->mnuSample->trigger();
    EXPECT_EQ(fileLines(path).size(), recorded); // no accelerometer lines in the angles file
}
