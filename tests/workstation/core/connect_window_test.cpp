#include "kestrava_fixture.h"
#include "workstation/core/connect_form.h"
#include "workstation/core/main_form.h"
#include "workstation/core/mdi_form.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/app_settings.h"
#include "workstation/platform/instruments.h"
#include "workstation/platform/mscomm.h"
#include "workstation_test.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <set>

using namespace ws;
using testsupport::KestravaOnPort;
using testsupport::NoDeviceOnPort;

namespace {
const QString FailureText = QStringLiteral("A communication failure has occurred!\r\n"
                                           "On-board parameters were not retrieved from the Kestrava.\r\n"
                                           "Check your hardware set-up and try again.");

// Every port of the search that has no emulator names a path that does not exist.
struct EmptyPortsBut {
    explicit EmptyPortsBut(std::set<int> taken)
    {
        for (int port = 1; port <= 16; ++port)
            if (!taken.count(port))
                empty.push_back(std::make_unique<NoDeviceOnPort>(port));
    }
    std::vector<std::unique_ptr<NoDeviceOnPort>> empty;
};

std::vector<std::vector<uint8_t>> commandBytes(kestrava::Emulator &emu)
{
    std::vector<std::vector<uint8_t>> out;
    for (const auto &c : emu.commands())
        out.push_back(c.bytes());
    return out;
}
} // namespace

class ConnectWindow : public testsupport::WorkstationTest, public ::testing::WithParamInterface<bool> {
protected:
    bool talvorn() const { return GetParam(); }
    void expectDeviceCommands(bool on)
    {
        EXPECT_EQ(Main::menuEnabled(main->mnuTools), on);
        if (talvorn()) { // the Display menu is hidden in Talvane, and a hidden menu reads as disabled
            EXPECT_EQ(Main::menuEnabled(main->mnuDisplay), on);
        }
        for (int item = 2; item <= 4; ++item)
            EXPECT_EQ(NavItemEnabled(item), on && !talvorn()) << item; // no bar in the earlier build
        EXPECT_EQ(NavItemEnabled(1), !talvorn());
    }
};

INSTANTIATE_TEST_SUITE_P(Builds, ConnectWindow, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Talvorn" : "Talvane"; });

TEST_P(ConnectWindow, OkReadsTheFiveCellsAndUnlocksTheDeviceCommands)
{
    KestravaOnPort emu(2);
    emu->setEepromWord(14, 0x8000);
    emu->setEepromWord(16, 0x4000);
    emu->setEeprom(30, 7);
    startShell(talvorn());
    Connect dlg(main);
    EXPECT_EQ(dlg.NumEditCommPort->Value(), 1); // the port of the start-up
    dlg.NumEditCommPort->setValue(2);
    dlg.cmdOK_Click();

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().join("|").toStdString();
    EXPECT_EQ(CommPortNumber, 2);
    EXPECT_EQ(SavedCommPortText(), QStringLiteral("2"));
    // The five cells, read twice: the values are taken from two reads that agree.
    const std::vector<std::vector<uint8_t>> once = {{'r', 14}, {'r', 15}, {'r', 16}, {'r', 17}, {'r', 30}};
    std::vector<std::vector<uint8_t>> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(commandBytes(emu.emu()), expected);
    EXPECT_EQ(DeviceParameters.XTare, -180.0);
    EXPECT_EQ(DeviceParameters.YTare, 45.0);
    EXPECT_EQ(DeviceParameters.UpdateTimeIncrement, 7);
    expectDeviceCommands(true);
    EXPECT_FALSE(ui.busy);
}

// The same short reply in two reads (the device leaves a cell unanswered):
// the read gives up there and locks what an earlier Connect had unlocked.
TEST_P(ConnectWindow, ShortReplyLocksWhatAnEarlierConnectUnlocked)
{
    KestravaOnPort emu(1);
    startShell(talvorn());
    {
        Connect first(main);
        first.cmdOK_Click();
    }
    expectDeviceCommands(true);
    emu->injectFault({.kind = kestrava::FaultKind::ShortReply, .times = 2, .onlyCommand = 'r',
                      .onlyAddress = 30});
    Connect dlg(main);
    dlg.cmdOK_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, FailureText);
    EXPECT_EQ(ui.last().title, QStringLiteral("Kestrava"));
    expectDeviceCommands(false);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(emu->armedFaults(), 0u);
    EXPECT_EQ(emu->commands().size(), 10u + 10u); // the first Connect's two reads, then two
}


class ConnectBadInput : public testsupport::WorkstationTest {};

// Connect on a bad line or a faulty device, at the line rate. A line that
// holds every answer 400 or 600 ms back (a radio or Bluetooth serial link),
// with a stray byte the moment the first request is in: the stray byte and
// the answers up to the fourth make five bytes before the last answer has
// come, and the last one comes within twice the slowest answer the read has
// seen, so that read counts six. An answer lost on the line with another
// byte in its place, which keeps the count right; an answer lost once. Each
// of these spoils the first read only: two more that agree follow it,
// fifteen requests in all, and the tares are the device's. A device that
// never answers one of the cells is told after two reads, not after five.
// Each line is on a port of its own, so that each read starts knowing
// nothing of its line.
TEST_F(ConnectBadInput, EachLineGivesTheDevicesTaresOrTheFailure)
{
    startShell();
    const kestrava::Fault noDelay{.kind = kestrava::FaultKind::Delay, .times = 0};
    const struct {
        const char *name;
        int port, lateMs;
        kestrava::Fault fault;
        bool read;    // the tares are the device's; else the failure message
        int requests; // the requests sent: five a read
    } lines[] = {
        {"stray byte, answers 400 ms late", 3, 400, {.kind = kestrava::FaultKind::Stray, .onlyCommand = 'r', .onlyAddress = 14}, true, 15},
        {"stray byte, answers 600 ms late", 4, 600, {.kind = kestrava::FaultKind::Stray, .onlyCommand = 'r', .onlyAddress = 14}, true, 15},
        {"garbled answer", 5, 0, {.kind = kestrava::FaultKind::Garble, .amount = 0x11, .onlyCommand = 'r', .onlyAddress = 15}, true, 15},
        {"one answer lost", 6, 0, {.kind = kestrava::FaultKind::Silence, .onlyCommand = 'r', .onlyAddress = 16}, true, 15},
        {"one cell never answered", 7, 0, {.kind = kestrava::FaultKind::Silence, .times = 100000, .onlyCommand = 'r', .onlyAddress = 30}, false, 10},
        {"no fault", 8, 0, noDelay, true, 10},
    };
    for (const auto &line : lines) {
        SCOPED_TRACE(line.name);
        KestravaOnPort emu(line.port, {"", kestrava::Emulator::kLineBaud});
        emu->setEepromWord(14, 0x8000);
        emu->setEepromWord(16, 0x4000);
        emu->setEeprom(30, 7);
        if (line.lateMs > 0)
            emu->injectFault({.kind = kestrava::FaultKind::Delay, .times = 100000, .amount = line.lateMs});
        if (line.fault.times > 0)
            emu->injectFault(line.fault);
        ui.messages.clear();
        DeviceParameters = DeviceParameterSet{};
        Connect dlg(main);
        dlg.NumEditCommPort->setValue(line.port);
        dlg.cmdOK_Click();
        if (line.read) {
            EXPECT_TRUE(ui.messages.empty()) << ui.texts().join('|').toStdString();
            EXPECT_EQ(DeviceParameters.XTare, -180.0);
            EXPECT_EQ(DeviceParameters.YTare, 45.0);
            EXPECT_EQ(DeviceParameters.UpdateTimeIncrement, 7);
        } else {
            EXPECT_EQ(ui.texts(), QStringList{FailureText});
        }
        EXPECT_EQ(emu->commands().size(), std::size_t(line.requests));
        if (line.fault.times == 1) {
            EXPECT_EQ(emu->armedFaults(), line.lateMs > 0 ? 1u : 0u); // the fault was met; only the delay is left
        }
        EXPECT_FALSE(ui.busy);
    }
}

TEST_F(ConnectBadInput, PortZeroIsSavedAndLeavesTheMenusAsTheyAre)
{
    startShell();
    Main::setMenuEnabled(main->mnuTools, true);
    Connect dlg(main);
    dlg.NumEditCommPort->setValue(0);
    dlg.cmdOK_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("No Comm port has been selected!"));
    EXPECT_EQ(SavedCommPortText(), QStringLiteral("0"));
    EXPECT_EQ(CommPortNumber, 0);
    EXPECT_TRUE(Main::menuEnabled(main->mnuTools));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The next start begins without a port.
    CommPortNumber = 5;
    MDIForm1 next;
    ASSERT_TRUE(next.MDIForm_Load());
    EXPECT_EQ(CommPortNumber, 0);
}

TEST_F(ConnectBadInput, NoDeviceOrAPortInUseIsACommunicationFailure)
{
    KestravaOnPort emu(1);
    NoDeviceOnPort none(2);
    startShell();
    MSComm holder; // another program holds the emulator's port
    holder.setCommPort(1);
    holder.setPortOpen(true);
    for (int port : {1, 2}) {
        ui.messages.clear();
        Connect dlg(main);
        dlg.NumEditCommPort->setValue(port);
        dlg.cmdOK_Click();
        ASSERT_EQ(ui.messages.size(), 1u) << port;
        EXPECT_EQ(ui.last().text, FailureText);
        EXPECT_FALSE(Main::menuEnabled(main->mnuTools));
        EXPECT_EQ(CommPortNumber, port);
        EXPECT_FALSE(dlg.MSComm1->PortOpen());
        EXPECT_FALSE(dlg.MSCommTare->PortOpen());
    }
    EXPECT_EQ(emu->commandCount(), 0u);
}

TEST_F(ConnectBadInput, AutoDetectReportsTheLowestPortWithTheDevice)
{
    KestravaOnPort three(3), five(5);
    EmptyPortsBut others({3, 5});
    startShell();
    Connect dlg(main);
    dlg.cmdAutoDetect_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("Kestrava found on Comm 3!"));
    EXPECT_EQ(dlg.NumEditCommPort->Value(), 3);
    EXPECT_EQ(dlg.foundPort(), 3);
    EXPECT_EQ(commandBytes(three.emu()), (std::vector<std::vector<uint8_t>>{{'f'}}));
    EXPECT_EQ(five->commandCount(), 0u);
    // Auto Detect neither stores nor saves the port.
    EXPECT_EQ(CommPortNumber, 1);
    EXPECT_EQ(SavedCommPortText(), QStringLiteral("1"));
    EXPECT_TRUE(dlg.cmdOK->isEnabled());
    EXPECT_TRUE(dlg.cmdAutoDetect->isEnabled());
    EXPECT_FALSE(ui.busy);
}

TEST_F(ConnectBadInput, AutoDetectSkipsBusySilentAndWrongAnswers)
{
    KestravaOnPort busy(2), silent(4), echo(6), real(9);
    EmptyPortsBut others({2, 4, 6, 9});
    silent->injectFault({kestrava::FaultKind::Silence, 1, 0, 'f'});
    echo->injectFault({kestrava::FaultKind::LongReply, 1, 1, 'f'});
    MSComm holder;
    holder.setCommPort(2);
    holder.setPortOpen(true);
    startShell();
    Connect dlg(main);
    dlg.cmdAutoDetect_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("Kestrava found on Comm 9!"));
    EXPECT_EQ(busy->commandCount(), 0u);
    EXPECT_EQ(silent->commandCount(), 1u);
    EXPECT_EQ(echo->commandCount(), 1u);
}

TEST_F(ConnectBadInput, AutoDetectThatFindsNothingLeavesTheField)
{
    EmptyPortsBut all({});
    startShell();
    Connect dlg(main);
    dlg.NumEditCommPort->setValue(7);
    dlg.cmdAutoDetect_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.last().text, QStringLiteral("Kestrava not found on Comm 1-16!"));
    EXPECT_EQ(dlg.NumEditCommPort->Value(), 7);
    EXPECT_EQ(dlg.foundPort(), 0);
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(dlg.cmdOK->isEnabled());
}

TEST_F(ConnectBadInput, MainOpensTheDialogModalWithTheCurrentPort)
{
    KestravaOnPort emu(4);
    startShell();
    CommPortNumber = 4;
    double shown = -1;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<Connect *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        shown = dlg->NumEditCommPort->Value();
        dlg->cmdOK->click();
    });
    main->mnuConnect_Click(); // returns once the dialog has closed
    EXPECT_EQ(shown, 4);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(Main::menuEnabled(main->mnuTools));
    EXPECT_TRUE(NavItemEnabled(2));
}
