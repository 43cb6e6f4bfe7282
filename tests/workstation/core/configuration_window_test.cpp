/*
 * Drives the Configuration window against an emulated device on port 1 and checks what it reads,
 * shows and locks. Each test starts the shell and opens the window through openConfiguration. The
 * window starts a read at once, so the tests wait for the "Read completed!" message before they
 * check fields, menus, the shared DeviceParameters and ParamIndex. Tests in the parameterised
 * suite run once per build flag, and the sweep tests run once. Faults injected into the emulator
 * stand in for silent, chatty or absent devices. The emulator's command log records what reached
 * the wire, and it is compared against SweepCells().
 */
#include "configuration_fixture.h"
#include "kestrava_fixture.h"
#include "wait.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/param_sequence.h"
#include "workstation/core/shared_state.h"
#include "workstation/core/window_openers.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation/rules/eeprom_map.h"
#include "workstation_test.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>

using namespace ws;
using testsupport::KestravaOnPort;
using testsupport::openConfiguration;
using testsupport::waitUntil;

namespace {
// The text the window shows when a read has finished. The read runs on the event loop and
// openConfiguration returns before it is done, so tests poll ui.shown for this text.
const QString ReadDone = QStringLiteral("Read completed!");

// mnuTools is a menu, so its enabled state is read from the action that stands for it in the menu
// bar.
bool toolsEnabled(Configuration *c) { return c->mnuTools->menuAction()->isEnabled(); }

// An EEPROM image where each mapped cell holds a value of its own.
void fillDevice(kestrava::Emulator &emu)
{
    // A word occupies its address and the next one. The byte cells are set one by one, so each
    // field expectation below traces back to a single distinct stored value.
    emu.setEepromWord(2, 323);
    emu.setEepromWord(4, 0xFFFF);  // above the field's limit: shown as it is
    emu.setEepromWord(14, 32769);  // -180 degrees
    emu.setEepromWord(16, 32767);  // 90 degrees
    emu.setEepromWord(18, 0xFFFF); // a hair below zero
    emu.setEepromWord(26, 0x1234); // bin angles: read, never shown
    emu.setEepromWord(28, 0x5678);
    emu.setEeprom(30, 3);
    emu.setEeprom(31, 16);
    emu.setEeprom(43, 2);
    emu.setEepromWord(62, 512);
    emu.setEepromWord(68, 1024);
    // Cells 100 to 109 feed the serial and date boxes. As the boxes map below checks, the word at
    // 104 is the year, 103 the day, 106 to 108 the hour, minute and second, and 109 the month.
    emu.setEepromWord(100, 300);
    emu.setEeprom(102, 0);
    emu.setEeprom(103, 14);
    emu.setEepromWord(104, 2006);
    emu.setEeprom(106, 9);
    emu.setEeprom(107, 5);
    emu.setEeprom(108, 59);
    emu.setEeprom(109, 7);
}
} // namespace

class ConfigurationWindow : public testsupport::WorkstationTest, public ::testing::WithParamInterface<bool> {
protected:
    // Selects which of the two builds the shell starts as; true is the one suffixed Talvorn in
    // test names.
    bool talvorn() const { return GetParam(); }
};

// Each TEST_P below runs twice, once per build, and the name suffix says which.
INSTANTIATE_TEST_SUITE_P(Builds, ConfigurationWindow, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Talvorn" : "Talvane"; });

// Covers a whole read: the locked state while it runs, the exact order of requests, the decoded
// field values, the unlocked state afterwards, and Return closing the window.
TEST_P(ConfigurationWindow, LoadSweepsTheCellsInOrderAndShowsThem)
{
    KestravaOnPort emu(1);
    fillDevice(emu.emu());
    startShell(talvorn());
    // The nav items are switched on first, so the test can see the read switch them off and Return
    // give them back.
    for (int item = 1; item <= 4; ++item)
        SetNavItemEnabled(item, true);
    Configuration *c = openConfiguration(main);
    ASSERT_NE(c, nullptr);
    // 25 fields, the same 25 cells listed in the limits table of the Show test.
    EXPECT_EQ(c->fieldCount(), 25);
    // Reading: fields cleared, commands locked, navigation off.
    EXPECT_TRUE(ui.busy);
    EXPECT_FALSE(c->mnuRead->isEnabled());
    EXPECT_FALSE(c->mnuWrite->isEnabled());
    EXPECT_FALSE(toolsEnabled(c));
    EXPECT_TRUE(c->mnuReturn->isEnabled());
    // The device holds 323 here, yet the field already reads zero: opening clears the fields
    // before the read fills them.
    EXPECT_EQ(c->NumEdit(2)->Value(), 0);
    for (int item = 1; item <= 4; ++item)
        EXPECT_FALSE(NavItemEnabled(item));

    ASSERT_TRUE(waitUntil([&] { return ui.shown(ReadDone); }));
    std::vector<int> requested;
    // Every logged command must be a one-argument read, and its argument is the cell requested.
    for (const auto &cmd : emu->commands()) {
        ASSERT_EQ(cmd.command, 'r');
        requested.push_back(cmd.args.at(0));
    }
    // Cell 4 holds a word above its field's limit: such a value is believed
    // only once a second sweep has given the very same bytes.
    std::vector<int> twice = SweepCells();
    twice.insert(twice.end(), SweepCells().begin(), SweepCells().end());
    EXPECT_EQ(requested, twice);
    // 55 is two past the bar's maximum of 53, the same offset by which ParamIndex leads the bar's
    // value in the progress test.
    EXPECT_EQ(ParamIndex, 55);

    EXPECT_EQ(c->NumEdit(2)->Value(), 323);
    // 65535 is over cell 4's limit of 1024, yet loading does not clamp it.
    EXPECT_EQ(c->NumEdit(4)->Value(), 65535);
    EXPECT_DOUBLE_EQ(c->NumEdit(14)->Value(), -180);
    EXPECT_DOUBLE_EQ(c->NumEdit(16)->Value(), 90);
    // 0xFFFF in this signed angle field decodes to a small negative angle, not to 65535.
    EXPECT_NEAR(c->NumEdit(18)->Value(), -0.0054933, 1e-7);
    EXPECT_EQ(c->NumEdit(26)->Value(), 0);
    EXPECT_EQ(c->NumEdit(28)->Value(), 0);
    EXPECT_EQ(c->NumEdit(31)->Value(), 16);
    EXPECT_EQ(c->NumEdit(43)->Value(), 2);
    EXPECT_EQ(c->NumEdit(68)->Value(), 1024);
    EXPECT_TRUE(c->opt15Hz->isChecked()); // a rate cell of 0 shows 15 Hz
    EXPECT_FALSE(c->opt75Hz->isChecked());
    // The read also fills the shared parameter set, so the raw X offset and a rate of 0 are
    // visible outside this window.
    EXPECT_EQ(DeviceParameters.XOffset, 323);
    EXPECT_EQ(DeviceParameters.LinearUpdateRate, 0);
    const std::map<QString, QString> boxes = {{"txtSerialNumber", "300"}, {"txtYear", "2006"}, {"txtMonth", "7"},
                                              {"txtDay", "14"},           {"txtHour", "9"},     {"txtMinute", "5"},
                                              {"txtSecond", "59"}};
    for (const auto &[name, text] : boxes)
        EXPECT_EQ(c->shownBox(name)->text(), text) << name.toStdString();

    // After the read the progress display is reset, the commands are unlocked and the port is
    // closed; the completion box is the only message.
    EXPECT_EQ(c->PBar->value(), 0);
    EXPECT_EQ(c->fraProgress->title(), QStringLiteral("Progress"));
    EXPECT_TRUE(c->mnuRead->isEnabled());
    EXPECT_TRUE(toolsEnabled(c));
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(c->MSComm1->PortOpen());
    EXPECT_FALSE(ParamSequence::running());
    EXPECT_EQ(ui.messages.size(), 1u);

    // Return closes the subwindow, after which only the main window remains in the MDI area.
    c->mnuReturn_Click();
    ASSERT_TRUE(waitUntil([&] { return Frame()->area()->subWindowList().size() == 1; }));
    // Return gives the nav items back only in the Talvane build; the Talvorn build leaves them
    // off.
    for (int item = 1; item <= 4; ++item)
        EXPECT_EQ(NavItemEnabled(item), !talvorn());
}

// The service controls toggle on Ctrl+F8 alone, and Ctrl+Shift+F8 is ignored. The toggle works
// from a field editor as well as from the window itself. No device is needed, because only
// visibility is checked.
TEST_P(ConfigurationWindow, CtrlF8ShowsTheServiceControls)
{
    testsupport::NoDeviceOnPort none(1);
    startShell(talvorn());
    Configuration *c = openConfiguration(main);
    ASSERT_NE(c, nullptr);
    // The window is shown so that isVisible and isVisibleTo report each widget's own state instead
    // of false for a hidden parent.
    c->show();
    EXPECT_FALSE(c->mnuEEPROM->isVisible());
    EXPECT_FALSE(c->fra100108->isVisibleTo(c));
    // The address frame is visible from the start in the Talvorn build and hidden in the other.
    EXPECT_EQ(c->fraAddresses->isVisibleTo(c), talvorn());
    QTest::keyClick(c->NumEdit(30)->editor(), Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(c->mnuEEPROM->isVisible());
    QTest::keyClick(c->NumEdit(30)->editor(), Qt::Key_F8, Qt::ControlModifier);
    EXPECT_TRUE(c->mnuEEPROM->isVisible());
    EXPECT_TRUE(c->fra100108->isVisibleTo(c));
    EXPECT_TRUE(c->fraAddresses->isVisibleTo(c));
    EXPECT_FALSE(c->NumEdit(26)->isVisibleTo(c)); // the bin-angle rows stay hidden
    QTest::keyClick(c, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_FALSE(c->mnuEEPROM->isVisible());
    EXPECT_FALSE(c->fra100108->isVisibleTo(c));
    EXPECT_EQ(c->fraAddresses->isVisibleTo(c), talvorn());
    // The Talvorn build has no accelerometer menu item at all, rather than a hidden one.
    EXPECT_EQ(c->mnuAcc == nullptr, talvorn());
}

// Show Min, Show Max and Show Defaults fill each field from the EEPROM map's limits and defaults,
// without talking to the device or touching DeviceParameters.
TEST_P(ConfigurationWindow, ShowOperationsUseTheLimitsAndDefaultsOfTheMap)
{
    KestravaOnPort emu(1);
    startShell(talvorn());
    Configuration *c = openConfiguration(main);
    ASSERT_TRUE(waitUntil([&] { return ui.shown(ReadDone); }));
    const DeviceParameterSet afterRead = DeviceParameters;
    struct Case { int cell; double min, max, def; };
    const Case cases[] = {
        {2, 0, 1024, 323},   {4, 0, 1024, 408},  {6, 0, 1024, 322},    {8, 0, 1024, 323},   {10, 0, 1024, 324},
        {12, 0, 1024, 322},  {14, -180, 180, 0}, {16, -90, 90, 0},     {18, -180, 180, -180}, {20, -180, 180, 180},
        {22, -90, 90, -90},  {24, -90, 90, 90},  {26, -90, 90, 0},     {28, -90, 90, 65535}, {30, 1, 255, 3},
        {31, 0, 16, 1},      {32, 0, 1, 0},      {33, 0, 5, 1},        {34, 0, 1, 1},       {42, 0, 1, 1},
        {43, 1, 3, 3},       {62, 0, 1024, 512}, {64, 0, 1024, 512},   {66, 0, 1024, 512},  {68, 0, 1024, 512},
    };
    // 75 Hz is checked first, so the test can see Min and Max leave the rate options alone while
    // Defaults switch them to 15 Hz.
    c->opt75Hz->setChecked(true);
    c->mnuShowMin->trigger();
    for (const Case &k : cases)
        EXPECT_EQ(c->NumEdit(k.cell)->Value(), k.min) << k.cell;
    EXPECT_TRUE(c->opt75Hz->isChecked()); // the rate is left alone
    c->mnuShowMax->trigger();
    for (const Case &k : cases)
        EXPECT_EQ(c->NumEdit(k.cell)->Value(), k.max) << k.cell;
    EXPECT_TRUE(c->opt75Hz->isChecked());
    c->mnuShowDefaults->trigger();
    for (const Case &k : cases)
        EXPECT_EQ(c->NumEdit(k.cell)->Value(), k.def) << k.cell;
    EXPECT_TRUE(c->opt15Hz->isChecked());
    EXPECT_FALSE(c->opt75Hz->isChecked());
    // ClearParameters zeroes every mapped field and unchecks both rate options.
    c->ClearParameters();
    for (const Case &k : cases)
        EXPECT_EQ(c->NumEdit(k.cell)->Value(), 0) << k.cell;
    EXPECT_FALSE(c->opt15Hz->isChecked());
    EXPECT_FALSE(c->opt75Hz->isChecked());
    EXPECT_EQ(emu->commandCount(), 2 * SweepCells().size()); // the read's two sweeps; nothing of this reached the device
    // The parameter set still holds what the read put there.
    EXPECT_EQ(DeviceParameters.XOffset, afterRead.XOffset);
    EXPECT_EQ(DeviceParameters.XTare, afterRead.XTare);
}

class ConfigurationSweep : public testsupport::WorkstationTest {};

// One byte answers each request: a reply of another length shows that the
// line carries a byte nobody asked for, and every byte taken before it may
// already be one cell off. The sweep is void and read again from its first cell.
TEST_F(ConfigurationSweep, WrongLengthVoidsTheSweepAndReadsAgainFromTheFirstCell)
{
    KestravaOnPort emu(1);
    emu->setEepromWord(2, 0x0102);
    // The emulator adds one extra byte to the reply for cell 4 only, so the first sweep is cut
    // short after requests for 2, 3 and 4.
    emu->injectFault({.kind = kestrava::FaultKind::LongReply, .amount = 1, .onlyCommand = 'r', .onlyAddress = 4});
    startShell();
    Configuration *c = openConfiguration(main);
    ASSERT_TRUE(waitUntil([&] { return ui.shown(ReadDone); }));
    std::vector<int> requested;
    for (const auto &cmd : emu->commands())
        requested.push_back(cmd.args.at(0));
    std::vector<int> expected = {2, 3, 4};
    for (int sweep = 0; sweep < 2; ++sweep) // then two whole sweeps that agree
        expected.insert(expected.end(), SweepCells().begin(), SweepCells().end());
    EXPECT_EQ(requested, expected);
    // The word in cells 2 and 3 arrives whole, so no byte was taken into the wrong cell.
    EXPECT_EQ(c->NumEdit(2)->Value(), 0x0102);
    // The restart is not reported; only the completion box appears.
    EXPECT_EQ(ui.texts(), QStringList{ReadDone});
}

// The first read request gets no reply. Within 300 ms the window neither sends again nor gives up,
// yet Return still ends the read and frees the counter and the nav items.
TEST_F(ConfigurationSweep, SilentDeviceKeepsTheWindowBusyUntilReturn)
{
    KestravaOnPort emu(1);
    emu->injectFault({kestrava::FaultKind::Silence, 1, 0, 'r'});
    startShell();
    Configuration *c = openConfiguration(main);
    ASSERT_TRUE(emu.waitForCommands(1));
    testsupport::pumpFor(300);
    EXPECT_EQ(emu->commandCount(), 1u);
    EXPECT_TRUE(ui.busy);
    EXPECT_FALSE(toolsEnabled(c));
    EXPECT_TRUE(c->reading());
    // The read keeps holding the shared sequence counter for as long as it waits.
    EXPECT_TRUE(ParamSequence::running());
    EXPECT_FALSE(NavItemEnabled(3));
    c->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return Frame()->area()->subWindowList().size() == 1; }));
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(ParamSequence::running());
    for (int item = 1; item <= 4; ++item)
        EXPECT_TRUE(NavItemEnabled(item));
    // Leaving through Return reports nothing.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ConfigurationSweep, ProgressAfterTheFirstReply)
{
    KestravaOnPort emu(1);
    // The emulator stays silent for the first two read requests.
    emu->injectFault({kestrava::FaultKind::Silence, 2, 0, 'r'}); // cells 2 and 3 unanswered
    startShell();
    Configuration *c = openConfiguration(main);
    ASSERT_TRUE(emu.waitForCommands(1));
    // A byte arriving after the request is still taken as cell 2's answer, and the sweep moves on
    // to request cell 3.
    emu->sendUnsolicited({0x41}); // the late answer for cell 2
    ASSERT_TRUE(waitUntil([&] { return ParamIndex == 3; }));
    ASSERT_TRUE(emu.waitForCommands(2));
    EXPECT_EQ(emu->commands()[1].bytes(), (std::vector<uint8_t>{'r', 3}));
    EXPECT_EQ(uint8_t(ReadArray.at(2)), 0x41);
    // After one answered cell the bar stands at 1 of 53, and the title names the index now being
    // read.
    EXPECT_EQ(c->PBar->value(), 1);
    EXPECT_EQ(c->PBar->maximum(), 53);
    EXPECT_EQ(c->fraProgress->title(), QStringLiteral("Reading 3"));
}

// A read started while another sequence holds the counter is refused with a message naming that
// sequence. It leaves ParamIndex alone, sends nothing and keeps Read enabled, so it can be
// retried.
TEST_F(ConfigurationSweep, AnotherSequenceOnTheCounterRefusesTheRead)
{
    KestravaOnPort emu(1);
    startShell();
    int calibration = 0;
    ASSERT_TRUE(ParamSequence::tryBegin(CalibrationWriteName(), &calibration));
    // ParamIndex is set to a value a read would overwrite, so that an untouched value can be seen.
    ParamIndex = 7;
    Configuration *c = openConfiguration(main);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, ParamSequence::busyText(CalibrationWriteName()));
    EXPECT_EQ(ParamIndex, 7);
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(c->mnuRead->isEnabled());
    testsupport::pumpFor(100);
    EXPECT_EQ(emu->commandCount(), 0u);

    // Once the calibration owner gives the counter back, Read goes through and releases the
    // counter when done.
    ParamSequence::end(&calibration);
    c->mnuRead->trigger();
    ASSERT_TRUE(waitUntil([&] { return ui.shown(ReadDone); }));
    // The finished read gave the counter back.
    EXPECT_FALSE(ParamSequence::running());
}

TEST_F(ConfigurationSweep, ToolsOpenTheLiveAndCalibrationWindows)
{
    KestravaOnPort emu(1);
    startShell();
    QStringList opened;
    // The openers are replaced with recorders, so the Tools items can be checked without opening
    // real windows.
    Openers().Accelerometers = [&] { opened << "acc"; };
    Openers().Angles = [&] { opened << "angles"; };
    Openers().Calibrate = [&] { opened << "calibrate"; };
    Configuration *c = openConfiguration(main);
    ASSERT_TRUE(waitUntil([&] { return ui.shown(ReadDone); }));
    c->mnuAcc->trigger();
    c->mnuAngles->trigger();
    c->mnuCalibrate->trigger();
    EXPECT_EQ(opened, (QStringList{"acc", "angles", "calibrate"}));
    // A second open only brings the window forward.
    EXPECT_EQ(openConfiguration(main), c);
    EXPECT_EQ(emu->commandCount(), 2 * SweepCells().size()); // one read: two sweeps that agree
}

// A port that cannot be opened yields two reports, and the window stays busy with Read disabled
// until Return clears everything.
TEST_F(ConfigurationSweep, NoDeviceIsReportedAndReturnStillGetsOut)
{
    testsupport::NoDeviceOnPort none(1);
    startShell();
    Configuration *c = openConfiguration(main);
    ASSERT_NE(c, nullptr);
    // The port that cannot be opened, then the first request on it.
    ASSERT_EQ(ui.messages.size(), 2u);
    // The first report comes from opening the port, and the second from the read's first request
    // on it.
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("Source: OpenCommPort\r\nScreen: Configuration")));
    EXPECT_TRUE(ui.messages[1].text.contains(QStringLiteral("Number: 8018\r\nSource: mnuRead_Click")));
    EXPECT_FALSE(c->mnuRead->isEnabled());
    EXPECT_TRUE(ui.busy);
    c->mnuReturn->trigger();
    ASSERT_TRUE(waitUntil([&] { return Frame()->area()->subWindowList().size() == 1; }));
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(ParamSequence::running());
    EXPECT_TRUE(NavItemEnabled(2));
}

// Committed text is clamped to the field's limits, while text that is not a number leaves the
// previous value.
TEST_F(ConfigurationSweep, TypedValuesAreHeldToTheFieldLimits)
{
    KestravaOnPort emu(1);
    startShell();
    Configuration *c = openConfiguration(main);
    ASSERT_TRUE(waitUntil([&] { return ui.shown(ReadDone); }));
    const struct { int cell; const char *typed; double value; } cases[] = {
        {2, "2000", 1024}, {14, "-500", -180}, {16, "95", 90}, {30, "0", 1}, {43, "9", 3}, {31, "abc", 16}};
    // Gives the non-number case a known value to keep.
    c->NumEdit(31)->setValue(16);
    for (const auto &k : cases) {
        c->NumEdit(k.cell)->commitText(QString::fromLatin1(k.typed));
        EXPECT_EQ(c->NumEdit(k.cell)->Value(), k.value) << k.cell;
    }
}
