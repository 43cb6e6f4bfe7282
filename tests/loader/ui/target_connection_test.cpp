// Connecting to the target: wake-up, reset pulse, reset dialog, device table
// and the target information.
#include "loader/rules/device_table.h"
#include "loader_test_support.h"

#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <vector>

using namespace pintra;
using namespace loadertest;

namespace {

using Calls = std::vector<std::string>;

// Counts the stars the loader sends and notes whether DTR has been pulsed, so each test can choose
// which star the scripted target answers.
class ConnectTest : public LoaderCoreTest {
protected:
    // A kit whose target answers 'n' to the star number answerStar (1-based)
    // and then speaks as a PIC16F877 bootloader with status address 0x1FFF.
    ScriptedKit &scriptedTarget(int answerStar, bool afterPulseOnly)
    {
        ScriptedKit &k = useScriptedKit();
        // Once the count reaches answerStar, every later star is answered too; with afterPulseOnly
        // set, no star is answered before "DTR S" has been seen. With (1, true), the first star
        // goes unanswered because no pulse has happened yet, and the star after the pulse gets
        // 'n'.
        k.onCall = [this, answerStar, afterPulseOnly](ScriptedKit &kit, const std::string &call) {
            if (call == "DTR S") m_pulsed = true;
            if (call == "Putc *" && ++m_stars >= answerStar && (!afterPulseOnly || m_pulsed)) kit.input.push_back('n');
            // Canned replies to the read of the status address, the address command (a bare line
            // feed as acknowledge) and the read of word 1.
            if (call == "Puts rFFFF\n") for (char c : std::string("121FFF\n")) kit.input.push_back(c);
            if (call == "Puts a1FFF\n") kit.input.push_back('\n');
            if (call == "Puts r1\n") for (char c : std::string("0755\n")) kit.input.push_back(c);
        };
        return k;
    }
    // Both start fresh in each test because the fixture is rebuilt per case.
    int m_stars = 0;
    bool m_pulsed = false;
};

TEST_F(ConnectTest, ResetPulseOnDtrWhenTheFirstStarIsNotAnswered)
{
    ScriptedKit &k = scriptedTarget(1, true);
    EXPECT_EQ(device->ConnectTarget(), 0x1FFF);
    // The port is opened, the receive buffer is cleared before each star, and DTR is set and then
    // cleared between the two stars; the answered star leads to the status read, the address
    // command and the read of word 1.
    const Calls expected{"Reset 0", "Baud 19200", "DTR C", "RxClear", "Putc *", "DTR S",  "DTR C",
                         "RxClear", "Putc *",     "RxClear", "Puts rFFFF\n", "Puts a1FFF\n", "Puts r1\n"};
    EXPECT_EQ(k.calls, expected);
    EXPECT_FALSE(reset->isVisible());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.beeps.empty());
}

TEST_F(ConnectTest, NoPulseWhenTheFirstStarIsAnswered)
{
    ScriptedKit &k = scriptedTarget(1, false);
    EXPECT_EQ(device->ConnectTarget(), 0x1FFF);
    EXPECT_EQ(std::count(k.calls.begin(), k.calls.end(), "DTR S"), 0);
    // The reply to the status read carries address 0x1FFF, which gives 8192 words.
    EXPECT_EQ(TargetInfo.WordMode, 14);
    EXPECT_EQ(TargetInfo.CodeSize, 8192);
    EXPECT_EQ(TargetInfo.DataSize, 256);
}

TEST_F(ConnectTest, ResetDialogSendsStarsUntilTheTargetAnswers)
{
    bool disabledMeanwhile = false, shownMeanwhile = false;
    // Stars 1 to 5 go unanswered and the sixth is answered.
    ScriptedKit &k = scriptedTarget(6, false);
    auto script = k.onCall;
    k.onCall = [&](ScriptedKit &kit, const std::string &call) {
        // The script raises the count only after this check, so a count of 4 here means the fifth
        // star.
        if (call == "Putc *" && m_stars == 4) {
            disabledMeanwhile = !mainForm->isEnabled() && !codeForm->isEnabled() && !dataForm->isEnabled();
            shownMeanwhile = reset->isVisible();
        }
        script(kit, call);
    };
    EXPECT_EQ(device->ConnectTarget(), 0x1FFF);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(shownMeanwhile);
    // The reset dialog beeps exactly once.
    EXPECT_EQ(ui.beeps, std::vector<BeepKind>{BeepKind::Exclamation});
    EXPECT_FALSE(reset->isVisible());
    EXPECT_TRUE(mainForm->isEnabled());
    EXPECT_EQ(reset->windowTitle(), "Vendrik Loader - Reset");
}

TEST_F(ConnectTest, ResetDialogCancelEndsQuietly)
{
    // As in the program: the reset dialog belongs to the main window.
    reset = std::make_unique<TResetForm>(device.get(), mainForm.get());
    // The device form is told about the replacement dialog, so ConnectTarget shows this one.
    device->setResetForm(reset.get());
    bool cancelUsable = false;
    ScriptedKit &k = scriptedTarget(1000, false);
    auto script = k.onCall;
    k.onCall = [&](ScriptedKit &kit, const std::string &call) {
        if (call == "Putc *" && m_stars == 4) {
            cancelUsable = reset->isEnabled() && !mainForm->isEnabled();
            // Clicked during the fifth star; ConnectTarget must then return 0 without a message
            // box and close the port.
            reset->CancelButton->click();
        }
        script(kit, call);
    };
    EXPECT_EQ(device->ConnectTarget(), 0);
    EXPECT_TRUE(cancelUsable);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(k.calls.back(), "Done");
    EXPECT_FALSE(reset->isVisible());
    EXPECT_TRUE(mainForm->isEnabled());
}

TEST_F(ConnectTest, WaitTimeOf500IsATimeOutLikeAnyOther)
{
    state().SilentMode = 1;
    // A wait time of 500 takes no special path: the target never answers, the message is printed
    // and the timer is stopped.
    state().WaitTime = 500;
    ScriptedKit &k = scriptedTarget(1000, false);
    EXPECT_EQ(device->ConnectTarget(), 0);
    EXPECT_EQ(ui.out, "Target not responding.\n");
    EXPECT_EQ(k.calls.back(), "Done");
    EXPECT_FALSE(device->Timer1->isActive());
}

// ---- against the emulator ---------------------------------------------------

TEST_F(ConnectTest, EmulatorAnsweringTheFirstStar)
{
    // Device code 67 answers the first star, so there is no pulse, and the geometry matches the
    // PIC18F452 row of the table.
    startEmulator({.deviceCode = 67});
    EXPECT_EQ(device->ConnectTarget(), 0x3FFF);
    EXPECT_EQ(commands(), (Calls{"*", "rFFFF", "a3FFF", "r1"}));
    EXPECT_EQ(TargetInfo.WordMode, 18);
    EXPECT_EQ(TargetInfo.CodeSize, 16384);
    EXPECT_EQ(TargetInfo.DataSize, 256);
    EXPECT_EQ(TargetInfo.BlockSize, 4);
    EXPECT_EQ(TargetInfo.CanErase, 1);
}

TEST_F(ConnectTest, EmulatorAnsweringOnlyAfterTheReset)
{
    startEmulator({.wakeUp = bootemu::WakeUp::AfterReset});
    EXPECT_EQ(device->ConnectTarget(), 0x1FFF);
    // Two stars go out, one before and one after the reset pulse, and no reset dialog appears.
    EXPECT_EQ(commands(), (Calls{"*", "*", "rFFFF", "a1FFF", "r1"}));
    EXPECT_TRUE(ui.beeps.empty()) << "no reset dialog";
}

TEST_F(ConnectTest, EmulatorAnsweringOnlyAfterTheResetDialog)
{
    startEmulator({.deviceCode = 15, .wakeUp = bootemu::WakeUp::AfterResetDialog});
    QTimer presser;
    // Polls every 5 ms and presses reset once the dialog is showing and at least five commands
    // have been logged, then stops itself.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (reset->isVisible() && commands().size() >= 5) {
            emulator->pressReset();
            presser.stop();
        }
    });
    presser.start(5);
    EXPECT_EQ(device->ConnectTarget(), 0x1FFF);
    EXPECT_EQ(TargetInfo.BlockSize, 4);
    EXPECT_EQ(ui.beeps, std::vector<BeepKind>{BeepKind::Exclamation});
    // Its log marks the polls the sleeping target let pass (its program
    // prints only the first of them): all but the last, which it answered.
    std::vector<bool> letPass;
    for (const bootemu::LogLine &l : emulator->log())
        if (l.fromLoader && l.text == "*")
            letPass.push_back(l.unanswered);
    ASSERT_GE(letPass.size(), 5u);
    EXPECT_FALSE(letPass.back());
    // Every star but the last is marked unanswered.
    EXPECT_EQ(std::count(letPass.begin(), letPass.end() - 1, true), std::ptrdiff_t(letPass.size() - 1));
}

TEST_F(ConnectTest, SilentTargetInSilentModeIsNotResponding)
{
    state().SilentMode = 1;
    startEmulator({.wakeUp = bootemu::WakeUp::Never});
    EXPECT_EQ(device->ConnectTarget(), 0);
    EXPECT_EQ(ui.out, "Target not responding.\n");
    EXPECT_FALSE(reset->isVisible());
    EXPECT_TRUE(ui.boxes.empty());
    // The emulator logs what it reads on its own thread.
    EXPECT_TRUE(testsupport::waitUntil([&] { return commands().size() >= 2; }));
    // In silent mode, a target that never wakes gets exactly two stars and no reset dialog.
    EXPECT_EQ(commands(), (Calls{"*", "*"}));
}

TEST_F(ConnectTest, LegacyBootloaderIsAPic16F87xSizedByItsStatusAddress)
{
    startEmulator({.legacyBootloader = true, .statusAddress = 0x0FFF});
    // A legacy bootloader is never asked for the address command or word 1; its geometry comes
    // from status 0x0FFF alone: 4096 words, 128 data bytes, blocks of 1 and no erase.
    EXPECT_EQ(device->ConnectTarget(), 0x0FFF);
    EXPECT_EQ(commands(), (Calls{"*", "rFFFF"}));
    EXPECT_EQ(TargetInfo.WordMode, 14);
    EXPECT_EQ(TargetInfo.CodeSize, 4096);
    EXPECT_EQ(TargetInfo.DataSize, 128);
    EXPECT_EQ(TargetInfo.BlockSize, 1);
    EXPECT_EQ(TargetInfo.CanErase, 0);
}

TEST_F(ConnectTest, UnknownDeviceCodeFailsAndKeepsTheLastTarget)
{
    // A marker value shows that a failed connect leaves the previous target untouched.
    TargetInfo.CodeSize = 1234;
    startEmulator({.deviceCode = 70});
    EXPECT_EQ(device->ConnectTarget(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Unknown target device.");
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Error);
    EXPECT_EQ(TargetInfo.CodeSize, 1234);
    state().SilentMode = 1;
    EXPECT_EQ(device->ConnectTarget(), 0);
    EXPECT_EQ(ui.out, "Unknown target device.\n");
}

TEST_F(ConnectTest, LowerCaseRepliesAreInvalid)
{
    // Lower-case hex digits in a reply fail the read with one message.
    startEmulator({.faults = {.lowerCaseDigits = true}, });
    EXPECT_EQ(device->ConnectTarget(), 0);
    EXPECT_EQ(ui.texts(), QStringList{"Invalid response from target."});
}

// ---- device table -----------------------------------------------------------

struct TableCase {
    int code;
    // The status address; in every row the code size is this value plus one, for example 0x1FFF
    // and 8192.
    long status;
    const char *name;
    DeviceGeometry g;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const TableCase &c, std::ostream *os) { *os << c.name; }

class DeviceTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(DeviceTableTest, GeometryOfEachKindOfRow)
{
    const TableCase &c = GetParam();
    // Code 0 selects LegacyModel, since findDevice(0) returns null.
    const DeviceModel *m = c.code ? findDevice(c.code) : &LegacyModel;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, c.name);
    const DeviceGeometry g = geometryOf(*m, c.status);
    EXPECT_EQ(g.wordMode, c.g.wordMode);
    EXPECT_EQ(g.codeSize, c.g.codeSize);
    EXPECT_EQ(g.dataSize, c.g.dataSize);
    EXPECT_EQ(g.blockSize, c.g.blockSize);
    EXPECT_EQ(g.canErase, c.g.canErase);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceTableTest,
    ::testing::Values(TableCase{0, 0x1FFF, "PIC16F87x", {14, 8192, 256, 1, false}},
                      TableCase{7, 0x0FFF, "PIC16F877", {14, 4096, 128, 1, false}},
                      TableCase{15, 0x07FF, "PIC16F877A", {14, 2048, 64, 4, false}},
                      TableCase{24, 0x03FF, "PIC16F818", {14, 1024, 128, 4, true}},
                      TableCase{25, 0x07FF, "PIC16F819", {14, 2048, 256, 4, true}},
                      TableCase{82, 0x1FFF, "PIC18F448", {18, 8192, 256, 4, true}},
                      TableCase{67, 0x3FFF, "PIC18F452", {18, 16384, 256, 4, true}},
                      TableCase{71, 0x3FFF, "PIC18F8520", {18, 16384, 1024, 4, true}},
                      TableCase{72, 0x7FFF, "PIC18F8620", {18, 32768, 1024, 4, true}},
                      TableCase{100, 0x07FF, "PIC18F4220", {18, 2048, 256, 4, true}},
                      TableCase{101, 0x0FFF, "PIC18F4320", {18, 4096, 256, 4, true}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeviceTable, CodesOutsideTheTableAreUnknown)
{
    // Codes between, below and above the table's rows all find nothing.
    for (int code : {0, 8, 11, 16, 26, 63, 70, 73, 95, 102, 255}) EXPECT_EQ(findDevice(code), nullptr) << code;
}

// ---- target information ----------------------------------------------------

struct InfoCase {
    const char *name;
    bootemu::Config config;
    QString text;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const InfoCase &c, std::ostream *os) { *os << c.name; }

// Runs the connection fixture once for each emulator configuration.
class TargetInfoTest : public ConnectTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(TargetInfoTest, ShowsVersionDeviceAndUserCodeStatus)
{
    startEmulator(GetParam().config);
    EXPECT_TRUE(device->ShowTargetInfo());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Vendrik Loader - Target Information");
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Information);
    EXPECT_EQ(ui.boxes[0].text, GetParam().text);
    // Reading word 1 is the last command sent.
    EXPECT_EQ(commands().back(), "r1");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TargetInfoTest,
    ::testing::Values(
        InfoCase{"Version23Pic16F819Ok", {.deviceCode = 25, .version = 0x23, .userStatus = 0x55},
                 "Target firmware version is 2.3.\n\nTarget device is PIC16F819.\n\nUser code status: OK\n"},
        InfoCase{"Version23Pic16F819Invalid", {.deviceCode = 25, .version = 0x23, .userStatus = 0xFF},
                 "Target firmware version is 2.3.\n\nTarget device is PIC16F819.\n\nUser code status: Invalid/none\n"},
        InfoCase{"LegacyIsAlwaysPic16F87x", {.deviceCode = 15, .legacyBootloader = true},
                 "Target firmware version is 1.0.\n\nTarget device is PIC16F87x.\n\nUser code status: OK\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConnectTest, TargetInformationInSilentModeIsPrinted)
{
    state().SilentMode = 1;
    startEmulator({.deviceCode = 67, .version = 0x21});
    EXPECT_TRUE(device->ShowTargetInfo());
    // Silent mode prints the same text that the box would show, and shows no box.
    EXPECT_EQ(ui.out, "Target firmware version is 2.1.\n\nTarget device is PIC18F452.\n\nUser code status: OK\n");
    EXPECT_TRUE(ui.boxes.empty());
}

} // namespace
