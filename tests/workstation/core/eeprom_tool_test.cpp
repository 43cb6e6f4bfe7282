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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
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
    EXPECT_EQ(sent, (std::vector<Bytes>{{'r', 200}, {'r', 7}, {'r', 6}}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(d.AccessMode, QStringLiteral("Read"));
}

TEST_F(EepromTool, WrongLengthOrNoAnswerIsReportedAndTheDialogStaysUsable)
{
    KestravaOnPort emu(1);
    EEPROM d;
    emu->injectFault({kestrava::FaultKind::LongReply, 1, 1, 'r'});
    ui.onMessage = [](const testsupport::ShownMessage &) { testsupport::pumpFor(350); }; // box open a while
    d.cmdRead_Click();
    ASSERT_TRUE(waitUntil([&] { return idle(d); }));
    ui.onMessage = nullptr;
    EXPECT_EQ(ui.texts(), QStringList{LengthError}); // one check, never a second one inside the box
    EXPECT_TRUE(d.txtValue->text().isEmpty());
    emu->injectFault({kestrava::FaultKind::Silence, 1, 0, 'r'});
    ui.messages.clear();
    d.cmdRead_Click();
    ASSERT_TRUE(waitUntil([&] { return idle(d); }));
    EXPECT_EQ(ui.texts(), QStringList{LengthError});
    d.cmdRead_Click(); // and again, now answered
    ASSERT_TRUE(waitUntil([&] { return idle(d); }));
    EXPECT_EQ(d.txtValue->text(), QString::number(emu->eeprom(2)));
}

// A stray byte on its own, with the answer held back past the dialog's
// check: the read waits for the line to stay quiet and counts two bytes
// rather than showing the stray one as the cell's value. A byte left waiting
// from before the request is no answer either.
TEST_F(EepromTool, AStrayByteBesideALateAnswerIsNeverShownAsTheValue)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    emu->setEeprom(2, 42);
    EEPROM d;
    // One read whose answer comes lateMs after the request; with strayGapMs,
    // a stray byte comes first and the answer that much after it.
    const auto readWith = [&](int lateMs, int strayGapMs) {
        ui.messages.clear();
        if (lateMs > 0)
            emu->injectFault({.kind = kestrava::FaultKind::Delay, .amount = lateMs});
        if (strayGapMs > 0) {
            emu->injectFault({.kind = kestrava::FaultKind::Garbage, .amount = 1, .onlyCommand = 'r'});
            emu->injectFault({.kind = kestrava::FaultKind::SplitReply, .onlyCommand = 'r', .gapMs = strayGapMs});
        }
        d.cmdRead_Click();
        return waitUntil([&] { return idle(d); });
    };
    const auto shows = [&](const QStringList &messages, const QString &value) {
        EXPECT_EQ(ui.texts(), messages);
        EXPECT_EQ(d.txtValue->text(), value);
    };
    ASSERT_TRUE(readWith(0, 150));
    shows({LengthError}, QString());
    ASSERT_TRUE(readWith(60, 0));
    shows({}, QStringLiteral("42"));
    // A radio link holds the answer 300 ms: it is waited for, and the line
    // must then stay quiet for twice that, so that a stray byte first and
    // the answer 250 ms after it still make two.
    ASSERT_TRUE(readWith(300, 0));
    shows({}, QStringLiteral("42"));
    ASSERT_TRUE(readWith(300, 250));
    shows({LengthError}, QString());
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
    ASSERT_TRUE(waitUntil([&] { return ui.shown(QStringLiteral("Read completed!")); }, 20000));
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
