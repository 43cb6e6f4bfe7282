// The engine's operations against the bootloader emulator, without any
// window: what reaches the target, what the host is shown and asked, Cancel
// in the middle, and link faults at the line's own pace.
#include "loader/engine/bootloader_engine.h"
#include "loader/rules/images.h"
#include "loader/rules/loader_state.h"
#include "recording_host.h"
#include "scripted_link.h"
#include "wait.h"

#include <algorithm>
#include <new>

using namespace pintra;
using namespace loadertest;

namespace {

using Calls = std::vector<std::string>;

// Device codes handed to the emulator; the fault table uses Pic16F877A where a programming error
// is reported for a block, not a word.
constexpr int Pic16F877 = 7, Pic16F877A = 15, Pic18F1220 = 96;

class EngineOperationsTest : public LoaderLinkTest {
protected:
    // The port was closed: the kit refuses to write.
    static bool portClosed() { return SioPuts(0, "r", 1) < 0; }

    RecordingHost host;
    // The engine shows and asks only through host, so each test reads captions, progress, Cancel
    // states and questions from it.
    BootloaderEngine engine{host};
};

TEST_F(EngineOperationsTest, ProgramVerifyAndReadRoundTrip)
{
    auto &emu = startEmulator({.deviceCode = Pic18F1220});
    // 300 code words of a 16-bit pattern and 40 data bytes give every checked entry a known value.
    for (int k = 0; k < 300; ++k) CodeImage[size_t(k)] = (k * 0x9E37) & 0xFFFF;
    for (int i = 0; i < 40; ++i) DataImage[size_t(i)] = (i * 7) & 0xFF;
    ASSERT_TRUE(engine.ProgramDevice());
    EXPECT_EQ(emu.programWord(299), (299 * 0x9E37) & 0xFFFF);
    EXPECT_EQ(emu.dataByte(39), (39 * 7) & 0xFF);
    // Programming ends with status 0x6055, whose low byte is no longer the 0xFF that the cancel
    // test calls invalid user code.
    EXPECT_EQ(emu.statusWord(), 0x6055);
    ASSERT_TRUE(engine.VerifyDevice());
    EXPECT_TRUE(host.questions.empty());

    // The images are copied and cleared so that only ReadDevice can put the values back.
    const CodeImageArray code = CodeImage;
    const DataImageArray data = DataImage;
    ClearImages();
    ASSERT_TRUE(engine.ReadDevice());
    EXPECT_TRUE(std::equal(code.begin(), code.begin() + 300, CodeImage.begin()));
    // Word 300 was never programmed and reads back as 0xFFFF, while word 1792 (2048-256), the
    // first bootloader word, is skipped and stays EmptyEntry.
    EXPECT_EQ(CodeImage[300], 0xFFFF);
    EXPECT_EQ(CodeImage[2048 - 256], EmptyEntry) << "the bootloader is not read";
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 40, DataImage.begin()));
    EXPECT_EQ(DataImage[255], 0xFF);

    // Each of the three operations opens one progress window with its own caption and closes it
    // again.
    EXPECT_EQ(host.captions, (std::vector<QString>{"Vendrik Loader - Programming...", "Vendrik Loader - Verifying...",
                                                   "Vendrik Loader - Reading..."}));
    EXPECT_EQ(host.closes, 3);
    EXPECT_FALSE(host.shown);
    EXPECT_LE(*std::max_element(host.progress.begin(), host.progress.end()), 100);
    EXPECT_TRUE(ui.boxes.empty());
}

// Which areas the host's options mark for programming, and the code word 0 and data byte 0 the
// target should then hold.
struct MarksCase {
    const char *name;
    bool code, data;
    uint16_t word0;
    uint8_t byte0;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const MarksCase &c, std::ostream *os) { *os << c.name; }

class EngineMarksTest : public EngineOperationsTest, public ::testing::WithParamInterface<MarksCase> {};

TEST_P(EngineMarksTest, ProgramWritesWhatTheOptionsMarkAndAlwaysValidates)
{
    const MarksCase &c = GetParam();
    // userStatus 0xFF starts the target with invalid user code, so the final 0x6055 shows
    // validation happens even when neither area is written.
    auto &emu = startEmulator({.deviceCode = Pic18F1220, .userStatus = 0xFF});
    CodeImage[0] = 0x1234;
    DataImage[0] = 0x41;
    host.code = c.code;
    host.data = c.data;
    ASSERT_TRUE(engine.ProgramDevice());
    // An unmarked area keeps its erased value, 0xFFFF for code and 0xFF for data, instead of the
    // image's 0x1234 or 0x41.
    EXPECT_EQ(emu.programWord(0), c.word0);
    EXPECT_EQ(emu.dataByte(0), c.byte0);
    EXPECT_EQ(emu.statusWord(), 0x6055);
}

INSTANTIATE_TEST_SUITE_P(Table, EngineMarksTest,
                         ::testing::Values(MarksCase{"Both", true, true, 0x1234, 0x41},
                                           MarksCase{"CodeOnly", true, false, 0x1234, 0xFF},
                                           MarksCase{"DataOnly", false, true, 0xFFFF, 0x41},
                                           MarksCase{"Neither", false, false, 0xFFFF, 0xFF}),
                         [](const auto &info) { return std::string(info.param.name); });

// Code word 0x10 and data byte 3 differ from the target.
struct VerifyCase {
    const char *name;
    std::deque<bool> answers;
    bool result;
    size_t questions;
    // The lines sent after connecting: one address line, then one read per entry; the neighbouring
    // code word 0x11 is read without a new address.
    Calls exchanges;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const VerifyCase &c, std::ostream *os) { *os << c.name; }

class EngineVerifyTest : public EngineOperationsTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(EngineVerifyTest, ADifferenceIsAskedAndTheAnswerHonoured)
{
    const VerifyCase &c = GetParam();
    auto &emu = startEmulator({.deviceCode = Pic16F877});
    // Word 0x11 is made to match the image, so only word 0x10 (still 0x3FFF on the target) and
    // data byte 3 differ.
    emu.setProgramWord(0x11, 0x2806);
    CodeImage[0x10] = 0x2805;
    CodeImage[0x11] = 0x2806;
    DataImage[3] = 0x41;
    // GoOn answers both questions and verify reaches the data byte; Stop answers the first with
    // false, so the data is never addressed.
    host.goOn = c.answers;
    EXPECT_EQ(engine.VerifyDevice(), c.result);
    ASSERT_EQ(host.questions.size(), c.questions);
    EXPECT_EQ(host.questions[0].message, LoaderMessage::CodeVerifyError);
    EXPECT_EQ(host.questions[0].address, 0x10);
    EXPECT_EQ(host.questions[0].read, 0x3FFF);
    EXPECT_EQ(host.questions[0].want, 0x2805);
    EXPECT_EQ(afterConnect(), c.exchanges);
    EXPECT_FALSE(host.shown);
    EXPECT_TRUE(portClosed());
    EXPECT_TRUE(ui.boxes.empty()) << "the host asks; nothing else is reported";
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineVerifyTest,
    ::testing::Values(VerifyCase{"GoOn", {true, true}, true, 2, {"a0010", "r1", "r1", "a2103", "r1"}},
                      VerifyCase{"Stop", {false}, false, 1, {"a0010", "r1"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineOperationsTest, EraseCannotBeCancelledMeanwhile)
{
    auto &emu = startEmulator({.deviceCode = Pic18F1220});
    emu.setProgramWord(0, 0x1111);
    emu.setProgramWord(2048 - 257, 0x2222);
    emu.setProgramWord(2048 - 256, 0x3333);
    EXPECT_TRUE(engine.EraseDevice());
    // Cancel is disabled while the erase runs and enabled again after it.
    EXPECT_EQ(host.cancelEnabled, (std::vector<bool>{false, true}));
    // Word 1791 (2048-257), the last below the bootloader, is erased, while word 1792 keeps
    // 0x3333; the status low byte 0xFF leaves the user code invalid.
    EXPECT_EQ(emu.programWord(0), 0xFFFF);
    EXPECT_EQ(emu.programWord(2048 - 257), 0xFFFF);
    EXPECT_EQ(emu.programWord(2048 - 256), 0x3333);
    EXPECT_EQ(emu.statusWord(), 0x60FF);
    EXPECT_EQ(host.captions, std::vector<QString>{"Vendrik Loader - Erasing..."});
}

TEST_F(EngineOperationsTest, RunSendsGoAndShowsNoProgress)
{
    auto &emu = startEmulator({.deviceCode = Pic16F877});
    EXPECT_TRUE(engine.RunDevice());
    // The go command may reach the emulator after RunDevice returns, so the test polls until the
    // count is 1.
    ASSERT_TRUE(testsupport::waitUntil([&] { return emu.goCount() == 1; }));
    EXPECT_EQ(afterConnect(), Calls{"g"});
    EXPECT_TRUE(host.captions.empty());
}

TEST_F(EngineOperationsTest, CancelInTheMiddleStopsWithOneMessage)
{
    auto &emu = startEmulator({.deviceCode = Pic18F1220, .userStatus = 0xFF});
    for (int k = 0; k < 2048 - 256; ++k) CodeImage[size_t(k)] = k;
    host.onBreathe = [&] {
        // The Cancelled check calls Cancel only once: at the first breath after progress has
        // passed 2.
        if (!TargetInfo.Cancelled && !host.progress.empty() && host.progress.back() > 2) engine.Cancel();
    };
    EXPECT_FALSE(engine.ProgramDevice());
    EXPECT_EQ(ui.texts(), QStringList{"Operation cancelled."});
    EXPECT_LT(host.progress.back(), 10);
    EXPECT_FALSE(host.shown);
    EXPECT_TRUE(portClosed());
    EXPECT_EQ(emu.statusWord() & 0xFF, 0xFF) << "the user code stays invalid";
}

TEST_F(EngineOperationsTest, AnExceptionOutOfAnOperationClosesThePortAndTheProgressOnItsWayUp)
{
    startEmulator({.deviceCode = Pic18F1220, .userStatus = 0xFF});
    for (int k = 0; k < 2048 - 256; ++k) CodeImage[size_t(k)] = k;
    host.onBreathe = [&] {
        // Any exception thrown from breathe must pass out of ProgramDevice; the checks below show
        // the window and port closed on its way.
        if (!host.progress.empty() && host.progress.back() > 2) throw std::bad_alloc();
    };
    EXPECT_THROW(engine.ProgramDevice(), std::bad_alloc);
    EXPECT_FALSE(host.shown) << "the windows are usable again once the error has been shown";
    EXPECT_TRUE(portClosed());
    EXPECT_TRUE(ui.boxes.empty()) << "the error is reported once, where it is caught";
}

// Faults on a line paced at its real rate, where replies come in pieces.
struct FaultCase {
    const char *name;
    int deviceCode;
    bootemu::Faults faults;
    QString report;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

class EngineFaultTest : public EngineOperationsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EngineFaultTest, EndsTheOperationWithOneReportAndThePortClosed)
{
    const FaultCase &c = GetParam();
    // The loader's baud rate matches the paced emulator, so replies arrive in pieces at the line's
    // own rate.
    state().BaudRate = 115200;
    startEmulator({.deviceCode = c.deviceCode, .faults = c.faults, .paced = true, .baud = 115200});
    // Silence is given up 300 ms after the line it begins at; every exchange
    // before keeps the full limit.
    emulatorKit->shortenAtSilence(engine.ReplyTimeOut, 300);
    // One word at 0x11 makes program send exactly the lines a0011 and w1234 that the faults refer
    // to.
    CodeImage[0x11] = 0x1234;
    EXPECT_FALSE(engine.ProgramDevice());
    EXPECT_EQ(ui.texts(), QStringList{c.report});
    EXPECT_FALSE(host.shown);
    EXPECT_TRUE(portClosed());
}

// A lower-case reply is an invalid response; on the block device, a wrong read-back at 0x11 is
// reported as the block starting at 0010.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineFaultTest,
    ::testing::Values(
        FaultCase{"SilentTarget", Pic16F877, {.silentFrom = "a0011"}, "Lost communications with target."},
        FaultCase{"LowerCaseReply", Pic16F877, {.lowerCaseDigits = true}, "Invalid response from target."},
        FaultCase{"WordNotAcknowledged", Pic16F877, {.badAckOn = "w1234"}, "Code programming error at 0011."},
        FaultCase{"BlockReadsBackWrong", Pic16F877A, {.wrongReadBackAt = 0x11},
                  "Code programming error at block 0010."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
