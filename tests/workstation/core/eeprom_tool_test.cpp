#include "kestrava_fixture.h"
#include "wait.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/eeprom_tool.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation_test.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ws;
using testsupport::KestravaOnPort;
using testsupport::waitUntil;

namespace {
using Bytes = std::vector<uint8_t>;
const QString LengthError = QStringLiteral("Read EEPROM error: packet length is <> 1 byte!");

bool idle(const EEPROM &d)
{
    return d.cmdRead->isEnabled() && d.cmdWrite->isEnabled() && d.cmdOK->isEnabled() && d.NumEditAddress->isEnabled();
}
} // namespace

TEST(NumericKeyFilterTest, DigitsBackspaceAndALeadingMinusPass)
{
    struct Case { const char *box; int16_t key; int16_t out; };
    const Case cases[] = {
        {"", '5', '5'}, {"12", '0', '0'}, {"12", 8, 8},     {"", '-', '-'},   {"1", '-', 13},
        {"", '.', 13},  {"", 'a', 13},    {"", ' ', 13},    {"", 13, 13},     {"", 9, 13},
        {"-", '-', 13}, {"", 27, 13},     {"", '9', '9'},   {"", '/', 13},    {"", ':', 13},
    };
    for (const Case &c : cases) {
        int16_t key = c.key;
        NumericKeyFilter(QString::fromLatin1(c.box), key);
        EXPECT_EQ(key, c.out) << c.box << " " << c.key;
    }
}

TEST(NumericKeyFilterTest, TypingIntoTheValueBox)
{
    EEPROM d;
    QTest::keyClicks(d.txtValue, QStringLiteral("1-2"));
    EXPECT_EQ(d.txtValue->text(), QStringLiteral("12"));
    d.txtValue->clear();
    QTest::keyClicks(d.txtValue, QStringLiteral("-x.7 "));
    EXPECT_EQ(d.txtValue->text(), QStringLiteral("-7"));
    QTest::keyClick(d.txtValue, Qt::Key_Backspace);
    EXPECT_EQ(d.txtValue->text(), QStringLiteral("-"));
}

// Tab and Shift+Tab are no typed characters: they move the focus on, out of
// the box, as in every other dialog.
TEST(NumericKeyFilterTest, TabAndShiftTabLeaveTheValueBox)
{
    EEPROM d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, testsupport::HangMs));
    d.activateWindow();
    const struct { Qt::Key key; Qt::KeyboardModifiers mods; } keys[] = {{Qt::Key_Tab, Qt::NoModifier},
                                                                       {Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const auto &k : keys) {
        d.txtValue->setFocus();
        ASSERT_TRUE(waitUntil([&] { return d.txtValue->hasFocus(); }));
        QTest::keyClick(d.txtValue, k.key, k.mods);
        EXPECT_FALSE(d.txtValue->hasFocus()) << k.key;
        EXPECT_TRUE(d.txtValue->text().isEmpty());
    }
}

class EepromTool : public testsupport::WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        CommPortNumber = 1;
        QDir(programDir()).mkdir(QStringLiteral("Logs"));
    }
};

TEST_F(EepromTool, ReadsOneCellAsPlainDecimal)
{
    KestravaOnPort emu(1);
    emu->setEeprom(200, 255);
    emu->setEeprom(7, 0);
    emu->setEeprom(6, 42);
    EEPROM d;
    EXPECT_EQ(d.NumEditAddress->Value(), 2);
    EXPECT_TRUE(d.txtValue->text().isEmpty());
    struct Case { double address; QString shown; };
    for (const Case &c : {Case{200, "255"}, Case{7, "0"}, Case{6.5, "42"}}) {
        d.txtValue->setText(QStringLiteral("old"));
        d.NumEditAddress->setValue(c.address);
        d.cmdRead_Click();
        EXPECT_TRUE(d.txtValue->text().isEmpty());
        EXPECT_FALSE(idle(d));
        EXPECT_TRUE(ui.busy);
        ASSERT_TRUE(waitUntil([&] { return idle(d); }));
        EXPECT_EQ(d.txtValue->text(), c.shown);
        EXPECT_FALSE(ui.busy);
        EXPECT_FALSE(d.MSComm1->PortOpen());
        EXPECT_FALSE(d.TimerEEPROM->isActive());
    }
    std::vector<Bytes> sent;
    for (const auto &c : emu->commands())
        sent.push_back(c.bytes());
    // Each value is shown only once a second read has given it again.
    EXPECT_EQ(sent, (std::vector<Bytes>{{'r', 200}, {'r', 200}, {'r', 7}, {'r', 7}, {'r', 6}, {'r', 6}}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(d.AccessMode, QStringLiteral("Read"));
}

// A reply of the wrong length is read again; a device whose every reply has
// the wrong length, or that does not answer, gets the message once, and the
// dialog stays usable.
TEST_F(EepromTool, WrongLengthOrNoAnswerIsReportedAndTheDialogStaysUsable)
{
    KestravaOnPort emu(1);
    emu->setEeprom(2, 42);
    EEPROM d;
    const struct { const char *name; kestrava::FaultKind kind; int times; QStringList messages; QString shown; } cases[] = {
        {"one reply too long", kestrava::FaultKind::LongReply, 1, {}, QStringLiteral("42")},
        {"every reply too long", kestrava::FaultKind::LongReply, 5, {LengthError}, QString()},
        {"no answer", kestrava::FaultKind::Silence, 1, {LengthError}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        emu->injectFault({.kind = c.kind, .times = c.times, .onlyCommand = 'r'});
        ui.onMessage = [](const testsupport::ShownMessage &) { testsupport::pumpFor(350); }; // box open a while
        d.cmdRead_Click();
        ASSERT_TRUE(waitUntil([&] { return idle(d); }));
        ui.onMessage = nullptr;
        EXPECT_EQ(ui.texts(), c.messages); // one check, never a second one inside the box
        EXPECT_EQ(d.txtValue->text(), c.shown);
        EXPECT_EQ(emu->armedFaults(), 0u);
    }
    ui.messages.clear();
    d.cmdRead_Click(); // and again, now answered
    ASSERT_TRUE(waitUntil([&] { return idle(d); }));
    EXPECT_EQ(d.txtValue->text(), QStringLiteral("42"));
    EXPECT_TRUE(ui.messages.empty());
}

// A line that holds answers back (a radio or Bluetooth serial link), with a
// stray byte beside an answer, or an answer garbled on the line: the dialog
// shows the device's value or the message, as each line decides, never a
// byte the device did not send; a late answer alone is waited for and shown.
// With the same stray byte after every request (a line that adds it each
// time) and answers later than the first read's wait, the first read holds only the stray byte; the next one sees
// the late answers come, and every read after it waits for them: none of
// them is one byte, so the read gives up.
struct LateLine {
    const char *name;
    int lateMs;      // every answer this late
    int strayGapMs;  // -1: no stray byte; 0: one at once, ahead of the late answer;
                     // else one ahead of the answer, the answer this long after it
    bool garbled = false;     // the first answer lost, another byte in its place
    bool strayEvery = false;  // the stray byte of strayGapMs 0 after every request
    bool shown = true;        // the value is shown; else the message
};

void PrintTo(const LateLine &line, std::ostream *os) { *os << line.name; }

const LateLine LateLines[] = {
    {"Answer60msLate", 60, -1},
    {"Answer300msLate", 300, -1},
    {"StrayThenTheAnswer150msAfterIt", 0, 150},
    {"StrayAtOnceAnswer400msLate", 400, 0},
    {"StrayAtOnceAnswer600msLate", 600, 0},
    {"StrayThenTheAnswer250msAfterItOnA300msLine", 300, 250},
    {"GarbledAnswer", 0, -1, true},
    {"StrayAfterEveryRequestAnswers310msLate", 310, 0, false, true, false},
};

class EepromToolLateLine : public EepromTool, public testing::WithParamInterface<LateLine> {};

INSTANTIATE_TEST_SUITE_P(Lines, EepromToolLateLine, testing::ValuesIn(LateLines),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(EepromToolLateLine, NeverShowsAStrayByteAsTheValue)
{
    const LateLine &line = GetParam();
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    emu->setEeprom(2, 173);
    if (line.lateMs > 0)
        emu->injectFault({.kind = kestrava::FaultKind::Delay, .times = 100000, .amount = line.lateMs});
    if (line.strayGapMs == 0)
        emu->injectFault({.kind = kestrava::FaultKind::Stray,
                          .times = line.strayEvery ? 100000 : 1,
                          .onlyCommand = 'r',
                          .byte = line.strayEvery ? 0x55 : -1});
    if (line.strayGapMs > 0) {
        emu->injectFault({.kind = kestrava::FaultKind::Garbage, .amount = 1, .onlyCommand = 'r'});
        emu->injectFault({.kind = kestrava::FaultKind::SplitReply, .onlyCommand = 'r', .gapMs = line.strayGapMs});
    }
    if (line.garbled)
        emu->injectFault({.kind = kestrava::FaultKind::Garble, .amount = 7, .onlyCommand = 'r'});
    EEPROM d;
    d.cmdRead_Click();
    ASSERT_TRUE(waitUntil([&] { return idle(d); }));
    if (line.shown) {
        EXPECT_EQ(d.txtValue->text(), QStringLiteral("173"));
        EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('|').toStdString();
    } else {
        EXPECT_EQ(d.txtValue->text(), QString());
        EXPECT_EQ(ui.texts(), QStringList{LengthError});
    }
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(d.MSComm1->PortOpen());
}

TEST_F(EepromTool, WritesTheLeadingNumberAsAByte)
{
    KestravaOnPort emu(1);
    EEPROM d;
    struct Case { double address; QString text; uint8_t stored; };
    for (const Case &c : {Case{50, "007", 7}, Case{51, "255", 255}, Case{52, "-", 0}, Case{0, "12", 12}}) {
        emu->setEeprom(int(c.address), 0x55); // so that each value is seen arriving
        d.NumEditAddress->setValue(c.address);
        d.txtValue->setText(c.text);
        d.cmdWrite_Click();
        EXPECT_TRUE(idle(d));
        EXPECT_FALSE(d.MSComm1->PortOpen());
        ASSERT_TRUE(waitUntil([&] { return emu->eeprom(int(c.address)) == c.stored; })) << c.text.toStdString();
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(d.AccessMode, QStringLiteral("Write"));
}

TEST_F(EepromTool, BadAddressOrValueSendsNothingAndKeepsTheDialogUsable)
{
    KestravaOnPort emu(1);
    EEPROM d;
    struct Case { double address; QString text; bool write; QString message; };
    const QString badAddress = QStringLiteral("The address must be a whole number from 0 to 255!");
    const QString badValue = QStringLiteral("The value must be a whole number from 0 to 255!");
    const Case cases[] = {
        {256, "", false, badAddress},  {263, "1", true, badAddress}, {255.5, "", false, badAddress},
        {10, "256", true, badValue},   {10, "-5", true, badValue},   {10, "", true, "No value has been entered!"},
    };
    for (const Case &c : cases) {
        ui.messages.clear();
        d.NumEditAddress->setValue(c.address);
        d.txtValue->setText(c.text);
        c.write ? d.cmdWrite_Click() : d.cmdRead_Click();
        EXPECT_EQ(ui.texts(), QStringList{c.message}) << c.address;
        EXPECT_TRUE(idle(d));
        EXPECT_FALSE(ui.busy);
        EXPECT_FALSE(d.MSComm1->PortOpen());
        EXPECT_FALSE(d.TimerEEPROM->isActive());
    }
    testsupport::pumpFor(150);
    EXPECT_EQ(emu->receivedBytes(), Bytes{}); // not even a lone command byte
}

TEST_F(EepromTool, PortInUseIsReportedAndTheDialogComesBack)
{
    KestravaOnPort emu(1);
    MSComm holder;
    holder.setCommPort(1);
    holder.setPortOpen(true);
    EEPROM d;
    d.cmdRead_Click();
    EXPECT_EQ(ui.messages.size(), 2u); // the open, then the send on the closed port
    EXPECT_TRUE(ui.messages.back().text.contains(QStringLiteral("Source: cmdRead_Click")));
    EXPECT_TRUE(idle(d));
    EXPECT_FALSE(ui.busy);
    d.txtValue->setText(QStringLiteral("1"));
    d.cmdWrite_Click();
    EXPECT_TRUE(ui.messages.back().text.contains(QStringLiteral("Source: cmdWrite_Click")));
    EXPECT_TRUE(idle(d));
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(emu->commandCount(), 0u);
}

TEST_F(EepromTool, OpensFromTheConfigurationToolsMenuAtAddressTwo)
{
    KestravaOnPort emu(1);
    startShell();
    main->mnuConfiguration_Click();
    ASSERT_TRUE(waitUntil([&] { return ui.shown(QStringLiteral("Read completed!")); }));
    Configuration *c = nullptr;
    for (QMdiSubWindow *sub : frame->area()->subWindowList())
        if (auto *w = qobject_cast<Configuration *>(sub->widget()))
            c = w;
    ASSERT_NE(c, nullptr);
    QTest::keyClick(c, Qt::Key_F8, Qt::ControlModifier);
    ASSERT_TRUE(c->mnuEEPROM->isVisible());
    std::vector<double> addressAtOpen;
    for (int round = 0; round < 2; ++round) {
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<EEPROM *>(QApplication::activeModalWidget());
            if (!d)
                return;
            addressAtOpen.push_back(d->NumEditAddress->Value());
            d->NumEditAddress->setValue(77);
            d->cmdOK_Click();
        });
        c->mnuEEPROM->trigger(); // modal: returns once the dialog closed
    }
    EXPECT_EQ(addressAtOpen, (std::vector<double>{2, 2}));
}

TEST_F(EepromTool, TypedAddressAboveTheCellsIsRefusedBeforeSending)
{
    KestravaOnPort emu(1);
    EEPROM d;
    d.NumEditAddress->commitText(QStringLiteral("300")); // held to the field's 263
    EXPECT_EQ(d.NumEditAddress->Value(), 263);
    d.cmdRead_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("The address must be a whole number from 0 to 255!")});
    EXPECT_TRUE(idle(d));
    testsupport::pumpFor(100);
    EXPECT_EQ(emu->commandCount(), 0u);
}
