/*
 * Tests the Accelerometers window against the Kestrava emulator on COM1. It covers opening in both
 * builds and from the Configuration menu, the DAC panel with its Ctrl+F8 toggle, sampling and the
 * counts shown, DAC writes with their byte order and waits, and recording samples to a file. It
 * also covers the reports raised when the port is closed, cannot open, or a count is bad. Each
 * test opens the window, drives its menus and controls directly, and checks the emulator's log,
 * SentStamps and the records of the scripted UI.
 */
#include "live_window_fixture.h"

#include "workstation/core/accelerometers_window.h"
#include "workstation/core/angles_window.h"
#include "workstation/core/calibrate_window.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/main_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace ws;
using testsupport::pumpFor;
using testsupport::SentStamps;
using testsupport::waitUntil;

namespace {

class AccelerometersWindow : public testsupport::LiveWindowTest {
protected:
    // In Talvorn the window is opened from the main window's menu, in Talvane through Openers().
    // Either way the result is looked up among the frame's children, so a window that did not open
    // gives nullptr.
    Accelerometers *open(bool talvorn = false)
    {
        startShell(talvorn);
        if (talvorn)
            main->mnuAcc_Click();
        else
            Openers().Accelerometers();
        return childOfFrame<Accelerometers>();
    }

    // Starts sampling and waits for the first counts.
    void sample(Accelerometers *w)
    {
        w->mnuSample->trigger();
        // A fatal failure here returns only from sample; the calling test continues.
        ASSERT_TRUE(waitUntil([&] { return !w->txtX->text().isEmpty(); }));
    }

    QString dataFile(const char *name) { return QDir(programDir()).filePath(QStringLiteral("Data Files/") + QLatin1String(name)); }
};

// The user drags a slide's pointer to a value.
void drag(CWSlide *slide, int value)
{
    auto *s = slide->findChild<QSlider *>();
    // With the slider held down, the position change emits sliderMoved, and the release emits
    // sliderReleased, as a user's drag does.
    s->setSliderDown(true);
    s->setSliderPosition(value);
    s->setSliderDown(false);
}

} // namespace

TEST_F(AccelerometersWindow, OpensInBothBuildsWithTheirMenuCaption)
{
    for (bool talvorn : {false, true}) {
        SCOPED_TRACE(talvorn);
        Accelerometers *w = open(talvorn);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Accelerometers"));
        EXPECT_EQ(w->mnuData->title(), talvorn ? QStringLiteral("&Data") : QStringLiteral("&File"));
        QStringList items;
        for (QAction *a : w->mnuData->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_EQ(items, (QStringList{"Sa&ve", "&Sample", "-", "&Return"}));
        EXPECT_FALSE(w->mnuSample->isChecked());
        EXPECT_TRUE(w->mnuSave->isEnabled());
        w->mnuReturn_Click();
        ASSERT_TRUE(waitUntil([&] { return childOfFrame<Accelerometers>() == nullptr; }));
        // Destroying the frame lets the next pass's startShell build a new one.
        frame.reset();
    }
}

TEST_F(AccelerometersWindow, TheConfigurationToolsMenuOpensTheLiveWindowsInTalvane)
{
    startShell();
    main->mnuConfiguration_Click();
    auto *configuration = childOfFrame<Configuration>();
    ASSERT_NE(configuration, nullptr);
    ASSERT_NE(configuration->mnuAcc, nullptr);
    configuration->mnuAcc->trigger();
    configuration->mnuAngles->trigger();
    configuration->mnuCalibrate->trigger();
    EXPECT_NE(childOfFrame<Accelerometers>(), nullptr);
    EXPECT_NE(childOfFrame<Angles>(), nullptr);
    EXPECT_NE(childOfFrame<Calibrate>(), nullptr);
    // A second choice brings the open window to the front instead of a copy.
    configuration->mnuAcc->trigger();
    int count = 0;
    for (QMdiSubWindow *sub : Frame()->area()->subWindowList())
        count += qobject_cast<Accelerometers *>(sub->widget()) != nullptr;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Frame()->area()->activeSubWindow()->widget(), childOfFrame<Accelerometers>());
}

TEST_F(AccelerometersWindow, OpensWithTheDacValuesAndCtrlF8TogglesThePanel)
{
    // Set before opening, so the expected texts below show what the window read from the shared
    // state.
    DeviceParameters.DAC1 = 512;
    DeviceParameters.DAC2 = 12.5;
    DeviceParameters.DAC3 = 0;
    Accelerometers *w = open();
    EXPECT_EQ(w->AxSlider->Value(), 512);
    EXPECT_EQ(w->txtSX->text(), QStringLiteral("512"));
    EXPECT_EQ(w->txtSY->text(), QStringLiteral("12.5"));
    EXPECT_EQ(w->txtSZ->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->fraHiddenSliders->isHidden());
    EXPECT_TRUE(w->lblNote->isHidden());
    EXPECT_TRUE(emu->commands().empty()); // nothing is sent on opening

    // Each row is one F8 press and the panel's state after it. The first Ctrl+F8 shows the panel,
    // the next two presses leave it shown, and the fourth hides it again.
    const struct { Qt::KeyboardModifiers mods; bool shown; } keys[] = {
        {Qt::ControlModifier, true},
        {Qt::ControlModifier | Qt::ShiftModifier, true}, // not Ctrl alone: ignored
        {Qt::NoModifier, true},
        {Qt::ControlModifier, false},
    };
    for (const auto &k : keys) {
        QTest::keyClick(w->txtSX, Qt::Key_F8, k.mods);
        EXPECT_EQ(w->fraHiddenSliders->isHidden(), !k.shown);
        EXPECT_EQ(w->lblNote->isHidden(), !k.shown);
    }
}

TEST_F(AccelerometersWindow, SliderAndTextBoxFollowEachOther)
{
    Accelerometers *w = open();
    // Typed text is clamped into the slider's range: "1500" gives 1024, "-4" gives 0, and text
    // that is not a number gives 0.
    const struct { const char *typed; double slider; } cases[] = {
        {"700", 700}, {"12.5", 12.5}, {"abc", 0}, {"1500", 1024}, {"-4", 0}};
    for (const auto &c : cases) {
        w->txtSX->setText(QLatin1String(c.typed));
        EXPECT_EQ(w->AxSlider->Value(), c.slider) << c.typed;
        EXPECT_EQ(w->txtSX->text(), QLatin1String(c.typed)); // the box keeps what was typed
    }
    drag(w->AySlider, 300);
    EXPECT_EQ(w->txtSY->text(), QStringLiteral("300"));
    EXPECT_EQ(w->AySlider->Value(), 300);
}

TEST_F(AccelerometersWindow, SamplingShowsTheCountsAndStoppingClearsThem)
{
    emu->setAccelerometers({200, 300, 1024});
    Accelerometers *w = open();
    w->txtSX->setText(QStringLiteral("640"));
    sample(w);
    EXPECT_TRUE(w->mnuSample->isChecked());
    EXPECT_FALSE(w->mnuSave->isEnabled());
    EXPECT_TRUE(w->MSComm1->PortOpen());
    EXPECT_EQ(w->MSComm1->RThreshold(), 6);
    EXPECT_EQ(w->txtX->text(), QStringLiteral("200"));
    EXPECT_EQ(w->txtY->text(), QStringLiteral("300"));
    EXPECT_EQ(w->txtZ->text(), QStringLiteral("1024"));
    EXPECT_EQ(w->SlideAccZ->Value(), 1024);
    // AccY is shared state, and it holds the last Y count.
    EXPECT_EQ(AccY, 300);

    emu->setAccelerometers({5, 6, 7});
    ASSERT_TRUE(waitUntil([&] { return w->txtZ->text() == QStringLiteral("7"); }));
    EXPECT_EQ(w->SlideAccX->Value(), 5);

    w->mnuSample->trigger();
    EXPECT_FALSE(w->mnuSample->isChecked());
    EXPECT_TRUE(w->mnuSave->isEnabled());
    EXPECT_FALSE(w->MSComm1->PortOpen());
    for (QLineEdit *box : {w->txtX, w->txtY, w->txtZ})
        EXPECT_TRUE(box->text().isEmpty());
    for (CWSlide *s : {w->SlideAccX, w->SlideAccY, w->SlideAccZ})
        EXPECT_EQ(s->Value(), 0);
    EXPECT_EQ(w->txtSX->text(), QStringLiteral("640")); // the DAC panel keeps its values
    // Counted after stopping, so any request that arrives during the 100 ms pump would show
    // sampling had not stopped.
    const std::size_t sent = countOf('a');
    pumpFor(100);
    EXPECT_EQ(countOf('a'), sent);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AccelerometersWindow, DacWritesSendHighThenLowWithTheirWaitsAndResumeSampling)
{
    const struct {
        int dac;
        const char *typed;
        std::uint8_t address, high, low;
    } cases[] = {{1, "700", 62, 2, 188}, {2, "1024", 64, 4, 0}, {3, "0", 66, 0, 0}, {1, "322.5", 62, 1, 66}};
    Accelerometers *w = open();
    sample(w);
    QLineEdit *boxes[] = {w->txtSX, w->txtSY, w->txtSZ};
    QPushButton *buttons[] = {w->cmdWriteDAC1, w->cmdWriteDAC2, w->cmdWriteDAC3};
    double *shared[] = {&DeviceParameters.DAC1, &DeviceParameters.DAC2, &DeviceParameters.DAC3};
    // Created after sampling has started, so it only sees bytes from here on.
    SentStamps stamps(*w->MSComm1); // the program's waits, timed on its own side
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The log is cleared per case, so commandsOf('p') holds just this case's two writes.
        emu->clearLog();
        boxes[c.dac - 1]->setText(QLatin1String(c.typed));
        // Cleared after the text is set and right before the click, so index 0 is the first byte
        // of this click.
        stamps.clear();
        buttons[c.dac - 1]->click();
        // The click runs to its end before returning, so these are exactly the bytes handed over
        // within it.
        const std::vector<std::uint8_t> inClick = stamps.bytes(); // sampling adds requests from here on
        EXPECT_TRUE(buttons[c.dac - 1]->isEnabled());
        EXPECT_EQ(*shared[c.dac - 1], QString::fromLatin1(c.typed).toDouble());
        EXPECT_EQ(w->MSComm1->RThreshold(), 6);
        // Three sample requests after the click show that the loop resumed.
        ASSERT_TRUE(waitUntil([&] { return countOf('a') >= 3; })); // sampling goes on
        const auto all = emu->commands();
        const auto p = commandsOf('p');
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].bytes(), (std::vector<std::uint8_t>{'p', c.address, c.high}));
        EXPECT_EQ(p[1].bytes(), (std::vector<std::uint8_t>{'p', std::uint8_t(c.address + 1), c.low}));
        EXPECT_TRUE(sampleFollowsLastWrite(all, 'a'));
        // Within the click: both writes, 12 ms between the bytes of each, 100 ms
        // after each, then the next sample request.
        ASSERT_EQ(inClick, (std::vector<std::uint8_t>{'p', c.address, c.high, 'p', std::uint8_t(c.address + 1), c.low,
                                                      'a'}));
        // In inClick, bytes 1 and 2 follow the first 'p' and bytes 4 and 5 follow the second.
        // Index 3 is the second 'p' and index 6 is the 'a'.
        for (std::size_t k : {1, 2, 4, 5})
            EXPECT_GE(stamps.msBefore(k), 12.0) << "byte " << k;
        EXPECT_GE(stamps.msBefore(3), 100.0) << "between the writes";
        EXPECT_GE(stamps.msBefore(6), 100.0) << "before sampling resumes";
        // The emulator's EEPROM shows that each byte reached its address.
        EXPECT_EQ(emu->eeprom(c.address), c.high);
        EXPECT_EQ(emu->eeprom(c.address + 1), c.low);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AccelerometersWindow, ACountTheDeviceCannotSendIsReportedAndStopsTheLoop)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    emu->setAccelerometers({200, 300, 1024});
    Accelerometers *w = open();
    sample(w);
    // 0x8000 is the count the device cannot send.
    emu->setAccelerometers({0x8000, 300, 1024});
    ASSERT_TRUE(waitUntil([&] { return !ui.messages.empty(); }));
    // Counted after the report, so 300 ms of pumping must add no request if the loop has stopped.
    const std::size_t sent = countOf('a');
    pumpFor(300);
    EXPECT_EQ(countOf('a'), sent);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("Number: 6\r\nSource: MSComm1_OnComm\r\n")));
    EXPECT_EQ(w->txtX->text(), QStringLiteral("200")); // that sample is not shown

    // Stopping and starting again brings the loop back.
    emu->setAccelerometers({1, 2, 3});
    // The first trigger unchecks Sample, and sample() checks it again and waits for counts.
    w->mnuSample->trigger();
    sample(w);
    EXPECT_EQ(w->txtZ->text(), QStringLiteral("3"));
}

TEST_F(AccelerometersWindow, RecordsEverySampleWithItsElapsedTime)
{
    emu->setAccelerometers({200, 300, 1024});
    Accelerometers *w = open();
    const QString path = dataFile("acc.qdf");
    // Queued before Save, so the save dialog is answered with this path.
    ui.queueFile(path);
    w->mnuSave->trigger();
    EXPECT_TRUE(w->mnuSave->isChecked());
    EXPECT_TRUE(SaveToFile);
    EXPECT_EQ(DataFileName, path);
    sample(w);
    ASSERT_TRUE(waitUntil([&] { return fileLines(path).size() >= 20; }));
    w->mnuSample->trigger();
    // Taken right after stopping; the 100 ms pump that follows must add no line.
    const int recorded = int(fileLines(path).size());
    pumpFor(100);

    const QStringList lines = fileLines(path);
    EXPECT_EQ(lines.size(), recorded); // nothing after the stop
    EXPECT_EQ(lines.at(1), QStringLiteral("Accelerometers"));
    EXPECT_EQ(lines.at(9), QStringLiteral("Time(seconds),Acc X,Acc Y,Acc Z"));
    double last = 0;
    for (int i = 10; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 4) << lines.at(i).toStdString();
        EXPECT_EQ(f.mid(1), (QStringList{"200", "300", "1024"}));
        const double t = f.at(0).toDouble();
        EXPECT_GE(t, last);
        EXPECT_FALSE(f.at(0).startsWith(QLatin1String("0."))); // ".25", not "0.25"
        last = t;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AccelerometersWindow, SaveFollowsTheFileDialog)
{
    Accelerometers *w = open();
    // Cancel in a window whose dialog never had a name: Save stays off.
    ui.queueFile(std::nullopt);
    w->mnuSave->trigger();
    EXPECT_FALSE(w->mnuSave->isChecked());
    EXPECT_FALSE(SaveToFile);
    // A name, then Save off and on again with Cancel: the earlier name keeps
    // Save on, recording into the file DataFileName names.
    const QString path = dataFile("kept.qdf");
    ui.queueFile(path);
    w->mnuSave->trigger();
    // The second trigger turns Save off again.
    w->mnuSave->trigger();
    EXPECT_FALSE(w->mnuSave->isChecked());
    EXPECT_FALSE(SaveToFile);
    ui.queueFile(std::nullopt);
    w->mnuSave->trigger();
    EXPECT_TRUE(w->mnuSave->isChecked());
    EXPECT_TRUE(SaveToFile);
    EXPECT_EQ(DataFileName, path);
    // The first Cancel, the named file and the last Cancel each came from a dialog.
    ASSERT_GE(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs.back().request.fileName, path); // the dialog offered the earlier name
}

TEST_F(AccelerometersWindow, ClosingWhileSamplingAndRecordingClosesThePortAndEndsRecording)
{
    Accelerometers *w = open();
    // Stamps the bytes the window hands over, so the final request count is known without
    // guessing.
    SentStamps handed(*w->MSComm1);
    ui.queueFile(dataFile("closed.qdf"));
    w->mnuSave->trigger();
    sample(w);
    w->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return childOfFrame<Accelerometers>() == nullptr; }));
    EXPECT_FALSE(SaveToFile);
    // Nothing more is asked once the window has closed: counted from when
    // the device has taken every request the window handed over.
    const std::size_t sent = handed.commands().size();
    // Waits until the emulator has read every request, so a late read is not taken for a new
    // request.
    ASSERT_TRUE(emu->waitForCommands(sent, std::chrono::milliseconds(testsupport::HangMs)));
    EXPECT_EQ(emu->commandCount(), sent);
    pumpFor(150);
    EXPECT_EQ(emu->commandCount(), sent);
    // The port is free again.
    MSComm other;
    // Port 1 is the emulator's, so opening another control on it shows that the closed window
    // released the port.
    other.setCommPort(1);
    EXPECT_NO_THROW(other.setPortOpen(true));

    // A window opened later starts with Save off.
    Openers().Accelerometers();
    auto *again = childOfFrame<Accelerometers>();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->mnuSave->isChecked());
}

// A DAC write while sampling is stopped has no port: it ends with one
// report that it did not complete, the shared value unchanged, and the
// buttons ready again.
TEST_F(AccelerometersWindow, WriteDacWhileStoppedEndsWithOneReport)
{
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    Accelerometers *w = open();
    // Sampling was never started, so the port is closed when the write is clicked.
    w->txtSX->setText(QStringLiteral("700"));
    w->cmdWriteDAC1->click();
    ASSERT_EQ(ui.messages.size(), 1u) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral(
        "Number: 8018\r\nSource: cmdWriteDAC1_Click\r\nScreen: Accelerometers\r\n"
        "Description: Write did not complete! Operation valid only when the port is open\r\n")))
        << qPrintable(ui.last().text);
    // Still 0 from the shared state that SetUp reset.
    EXPECT_EQ(DeviceParameters.DAC1, 0);
    for (QPushButton *b : {w->cmdWriteDAC1, w->cmdWriteDAC2, w->cmdWriteDAC3})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(emu->commands().empty());
}

TEST_F(AccelerometersWindow, StartOnAPortThatCannotOpenIsReportedAndTheNextClickStops)
{
    startShell();
    QDir(programDir()).mkdir(QStringLiteral("Logs"));
    // COM2 names a path that does not exist, and CommPortNumber sends the window there while the
    // emulator stays on COM1.
    testsupport::NoDeviceOnPort none(2);
    CommPortNumber = 2;
    Openers().Accelerometers();
    auto *w = childOfFrame<Accelerometers>();
    w->mnuSample->trigger();
    // One click gives two reports, first from OpenCommPort and then from mnuSample_Click.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("Source: OpenCommPort")));
    EXPECT_TRUE(ui.messages[1].text.contains(QStringLiteral("Source: mnuSample_Click")));
    // Sample stays checked despite the failure, and the next click unchecks it without a new
    // report.
    EXPECT_TRUE(w->mnuSample->isChecked());
    w->mnuSample->trigger();
    EXPECT_FALSE(w->mnuSample->isChecked());
    EXPECT_TRUE(w->mnuSave->isEnabled());
    EXPECT_EQ(ui.messages.size(), 2u);
}
