// The serial link of the progress dialog over a scripted serial kit.
#include "loader_test_support.h"

#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <thread>

using namespace pintra;
using namespace loadertest;

namespace {

class SerialLinkTest : public LoaderCoreTest {
protected:
    ScriptedKit &feed(const std::string &bytes)
    {
        ScriptedKit &k = kit ? *kit : useScriptedKit();
        for (unsigned char c : bytes) k.input.push_back(c);
        return k;
    }
};

TEST_F(SerialLinkTest, OpenPortSetsTheLineUp)
{
    ScriptedKit &k = useScriptedKit();
    state().PortIndex = 2;
    state().BaudRate = 115200;
    EXPECT_TRUE(device->OpenPort());
    EXPECT_EQ(k.calls, (std::vector<std::string>{"Reset 2", "Baud 115200", "DTR C"}));
    device->ClosePort();
    EXPECT_EQ(k.calls.back(), "Done");
}

TEST_F(SerialLinkTest, PortThatCannotBeOpenedIsReportedInBothForms)
{
    useScriptedKit().openFails = true;
    state().PortIndex = 2;
    EXPECT_FALSE(device->OpenPort());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Unable to open serial port COM3.");
    EXPECT_EQ(ui.boxes[0].title, LoaderTitle);
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Error);

    state().SilentMode = 1;
    EXPECT_FALSE(device->OpenPort());
    EXPECT_EQ(ui.out, "Unable to open serial port COM3.");
}

TEST_F(SerialLinkTest, RealKitRefusesAMissingPort)
{
    // COM1 is mapped to a path that does not exist.
    EXPECT_FALSE(device->OpenPort());
    EXPECT_EQ(ui.texts(), QStringList{"Unable to open serial port COM1."});
}

struct ReplyCase {
    const char *name;
    std::string input;
    int maxDigits;
    bool ok;
    std::string reply;
    QString box;
    size_t leftUnread;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

class ReadReplyTest : public SerialLinkTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReadReplyTest, ReadsUpperCaseHexUpToALineFeed)
{
    const ReplyCase &c = GetParam();
    ScriptedKit &k = feed(c.input);
    char buffer[48] = "junk";
    EXPECT_EQ(device->ReadReply(buffer, c.maxDigits), c.ok);
    if (c.ok) {
        EXPECT_EQ(std::string(buffer), c.reply);
    }
    EXPECT_EQ(ui.texts(), c.box.isEmpty() ? QStringList{} : QStringList{c.box});
    EXPECT_EQ(k.input.size(), c.leftUnread);
    if (!c.ok) {
        EXPECT_EQ(k.calls.back(), "Done");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadReplyTest,
    ::testing::Values(ReplyCase{"FourDigits", "3FFF\n", 5, true, "3FFF", "", 0},
                      ReplyCase{"LineFeedAlone", "\n", 5, true, "", "", 0},
                      ReplyCase{"LowerCase", "00ff\n", 5, false, "", "Invalid response from target.", 2},
                      ReplyCase{"FullWithoutLineFeedLeavesIt", "1234567\n", 5, true, "12345", "", 3},
                      ReplyCase{"Version", "121FFF\n", 7, true, "121FFF", "", 0},
                      ReplyCase{"SpaceInReply", "12 4\n", 5, false, "", "Invalid response from target.", 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SerialLinkTest, AcknowledgeMustBeALineFeed)
{
    feed("\nx");
    EXPECT_TRUE(device->ReadAck());
    EXPECT_FALSE(device->ReadAck());
    EXPECT_EQ(ui.texts(), QStringList{"Bad acknowledge from target."});
    state().SilentMode = 1;
    feed("?");
    EXPECT_FALSE(device->ReadAck());
    EXPECT_EQ(ui.out, "Bad acknowledge from target.\n");
}

TEST_F(SerialLinkTest, SilenceEndsInLostCommunications)
{
    ScriptedKit &k = useScriptedKit();
    device->ReplyTimeOut = 150;
    device->show();
    EXPECT_LT(device->ReadChar(), 0);
    EXPECT_EQ(ui.texts(), QStringList{"Lost communications with target."});
    EXPECT_EQ(k.calls, (std::vector<std::string>{"DTR C", "Done"}));
    EXPECT_FALSE(device->isVisible());
    EXPECT_FALSE(device->Timer1->isActive());

    state().SilentMode = 1;
    EXPECT_LT(device->ReadChar(), 0);
    EXPECT_EQ(ui.out, "Lost communications with target.\n");
}

TEST_F(SerialLinkTest, EachCharacterGetsItsOwnTimeOut)
{
    ScriptedKit &k = useScriptedKit();
    device->ReplyTimeOut = 300;
    // Each character of "12\n" comes 200 ms into the second wait for it: the
    // reply takes 600 ms, never 300 ms without a character. The dialog
    // breathes, and sees its time-out, only between the two waits, early
    // after each character; a time-out that ran from the first character
    // would be seen to end before the third. Characters come within the
    // link's own call, so no stall of this thread can make one late.
    int waits = 0;
    size_t sent = 0;
    k.onWait = [&](ScriptedKit &kit) {
        if (++waits % 2) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kit.input.push_back("12\n"[sent++]);
    };
    char buffer[8];
    EXPECT_TRUE(device->ReadReply(buffer, 5));
    EXPECT_EQ(std::string(buffer), "12");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SerialLinkTest, CancelDuringAReadReturnsAtOnceWithOneMessage)
{
    ScriptedKit &k = useScriptedKit();
    device->show();
    mainForm->setEnabled(false);
    QTimer::singleShot(30, device.get(), [&] { device->CancelBtn->click(); });
    EXPECT_EQ(device->ReadChar(), -1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Operation cancelled.");
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Warning);
    EXPECT_EQ(TargetInfo.Cancelled, 1);
    EXPECT_FALSE(device->isVisible());
    EXPECT_TRUE(mainForm->isEnabled());
    EXPECT_EQ(k.calls.back(), "Done");
}

TEST_F(SerialLinkTest, DialogDisablesTheOtherWindowsWhileShown)
{
    device->show();
    EXPECT_FALSE(mainForm->isEnabled());
    EXPECT_FALSE(codeForm->isEnabled());
    EXPECT_FALSE(dataForm->isEnabled());
    device->hide();
    EXPECT_TRUE(mainForm->isEnabled() && codeForm->isEnabled() && dataForm->isEnabled());
    EXPECT_EQ(device->windowTitle(), "Vendrik Loader - Device");
    EXPECT_EQ(device->ProgressBar->maximum(), 100);
}

TEST_F(SerialLinkTest, StartupOneShotRunsOnceAndGivesTheTimerBack)
{
    int fired = 0;
    device->ArmStartupOneShot(20, [&] { ++fired; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return fired == 1; }));
    EXPECT_FALSE(device->Timer1->isActive());
    EXPECT_EQ(device->Timer1->interval(), 100);
    EXPECT_EQ(TargetInfo.TimedOut, 0);
    // Afterwards a tick of the timer is a time-out again.
    device->startTimeOut(500);
    device->waitForTimeOut();
    EXPECT_EQ(TargetInfo.TimedOut, 1);
    EXPECT_EQ(fired, 1);
}

} // namespace

namespace {

// The program makes the dialogs children of the main window, which they
// disable while they are shown: they must stay usable themselves.
TEST_F(SerialLinkTest, DialogsOwnedByTheMainWindowStayUsable)
{
    device = std::make_unique<TDeviceForm>(mainForm.get());
    device->setBusyWindows(mainForm.get(), codeForm.get(), dataForm.get());
    device->show();
    EXPECT_FALSE(mainForm->isEnabled());
    EXPECT_TRUE(device->isEnabled());
    EXPECT_TRUE(device->CancelBtn->isEnabled() && device->CancelBtn->isEnabledTo(nullptr));
    device->hide();
    EXPECT_TRUE(mainForm->isEnabled());

    // A silent run disables the dialog on purpose: it stays disabled.
    device->setEnabled(false);
    device->show();
    EXPECT_FALSE(device->isEnabled());
    device->hide();
}

} // namespace
