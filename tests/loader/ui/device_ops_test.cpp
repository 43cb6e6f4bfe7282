// Program, verify, read, erase and run against the bootloader emulator.
#include "loader_test_support.h"

#include <QProgressBar>

using namespace pintra;
using namespace loadertest;

namespace {

using Calls = std::vector<std::string>;

// Device codes given to the emulator: the tests write the 16F877 one word per write, the 16F877A
// in four-word blocks, and the 18F452 with data at 8000 and erase support.
constexpr int Pic16F877 = 7, Pic16F877A = 15, Pic18F452 = 67;

class DeviceOpsTest : public LoaderCoreTest {
protected:
    // Starts the emulator with the given configuration and returns it, so a test can preset or
    // inspect its memory.
    bootemu::BootloaderEmulator &target(bootemu::Config config)
    {
        auto &emu = startEmulator(std::move(config));
        return emu;
    }
    // Watches the dialog while an operation runs.
    void watchDialog()
    {
        // A QTimer fires only while events are processed, so these samples are taken only while
        // the running operation processes events with the dialog visible.
        m_watcher = std::make_unique<QTimer>();
        QObject::connect(m_watcher.get(), &QTimer::timeout, [this] {
            if (device->isVisible()) {
                // captionSeen keeps the last title seen, mainDisabledSeen latches true once the
                // main window is seen disabled, and maxProgress keeps the highest bar value, which
                // must stay within 100.
                captionSeen = device->windowTitle();
                mainDisabledSeen = mainDisabledSeen || !mainForm->isEnabled();
                maxProgress = std::max(maxProgress, device->ProgressBar->value());
            }
        });
        m_watcher->start(1);
    }
    QString captionSeen;
    bool mainDisabledSeen = false;
    int maxProgress = 0;
    std::unique_ptr<QTimer> m_watcher;
};

TEST_F(DeviceOpsTest, BlockSize1SetsTheAddressOnlyWhereTheRunBreaks)
{
    auto &emu = target({.deviceCode = Pic16F877});
    for (int k = 0; k < 4; ++k) CodeImage[size_t(k)] = 0x2800 + k;
    CodeImage[0x100] = 0x3FF0;
    ASSERT_TRUE(device->ProgramDevice());
    // The status at 1FFF is read and set to 07FF first; words 0 to 3 are consecutive, so one a0000
    // covers them; the gap to 0100 needs a new address; last the status is read again and set to
    // 0755.
    const Calls expected{"a1FFF", "r1", "a1FFF", "w07FF",  // user code invalid first
                         "a0000", "w2800", "w2801", "w2802", "w2803", "a0100", "w3FF0",
                         "a1FFF", "r1", "a1FFF", "w0755"};
    EXPECT_EQ(afterConnect(), expected);
    EXPECT_EQ(emu.programWord(3), 0x2803);
    EXPECT_EQ(emu.programWord(0x100), 0x3FF0);
    EXPECT_EQ(emu.statusWord(), 0x0755);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(device->isVisible());
}

TEST_F(DeviceOpsTest, BlockSize4SkipsEmptyBlocksAndPadsWithErasedWords)
{
    // The status at 0FFC starts a four-word block, so its write is padded with three 3FFF words.
    // Word 5 lies in block 0004 to 0007, sent as 3FFF, 3003, 3FFF, 3FFF, then re-addressed and
    // read back with four r1. Blocks that hold only erased words are not sent.
    auto &emu = target({.deviceCode = Pic16F877A, .statusAddress = 0x0FFC});
    CodeImage[5] = 0x3003;
    ASSERT_TRUE(device->ProgramDevice());
    const Calls expected{"a0FFC", "r1", "a0FFC", "w0FFF", "w3FFF", "w3FFF", "w3FFF",
                         "a0004", "w3FFF", "w3003", "w3FFF", "w3FFF", "a0004", "r1", "r1", "r1", "r1",
                         "a0FFC", "r1", "a0FFC", "w0F55", "w3FFF", "w3FFF", "w3FFF"};
    EXPECT_EQ(afterConnect(), expected);
    EXPECT_EQ(emu.programWord(5), 0x3003);
    EXPECT_EQ(emu.statusWord(), 0x0F55);
}

TEST_F(DeviceOpsTest, StatusWordAtTheEndOfABlockIsNotPadded)
{
    // 1FFF is the last word of the block 1FFC to 1FFF, so the status word is written alone, with
    // no padding after it.
    auto &emu = target({.deviceCode = Pic16F877A, .statusAddress = 0x1FFF});
    ASSERT_TRUE(device->ProgramDevice());
    const Calls expected{"a1FFF", "r1", "a1FFF", "w0FFF", "a1FFF", "r1", "a1FFF", "w0F55"};
    EXPECT_EQ(afterConnect(), expected);
    EXPECT_EQ(emu.statusWord(), 0x0F55);
}

TEST_F(DeviceOpsTest, NothingSelectedStillValidatesTheUserCode)
{
    auto &emu = target({.deviceCode = Pic16F877, .userStatus = 0xFF});
    CodeImage[0] = 0x2805;
    DataImage[0] = 0x41;
    // With code and data both deselected, no image word or byte is sent; only the status is read
    // and set to 0755, so word 0 stays 3FFF even though CodeImage holds a value there.
    device->ProgramCodeSelected = [] { return false; };
    device->ProgramDataSelected = [] { return false; };
    ASSERT_TRUE(device->ProgramDevice());
    EXPECT_EQ(afterConnect(), (Calls{"a1FFF", "r1", "a1FFF", "w0755"}));
    EXPECT_EQ(emu.statusWord(), 0x0755);
    EXPECT_EQ(emu.programWord(0), 0x3FFF);
}

TEST_F(DeviceOpsTest, Pic18CodeAndDataAreWrittenAndDataReadBack)
{
    auto &emu = target({.deviceCode = Pic18F452});
    CodeImage[0] = 0xEF20;
    CodeImage[1] = 0xF000;
    CodeImage[0x20] = 0x6A93;
    DataImage[0] = 'A';
    DataImage[1] = 'B';
    DataImage[0x10] = 0x7E;
    watchDialog();
    ASSERT_TRUE(device->ProgramDevice());
    EXPECT_EQ(emu.programWord(0), 0xEF20);
    // Word 2 was not in the image and still reads FFFF, this device's erased word.
    EXPECT_EQ(emu.programWord(2), 0xFFFF);
    EXPECT_EQ(emu.programWord(0x20), 0x6A93);
    EXPECT_EQ(emu.dataByte(0), 'A');
    EXPECT_EQ(emu.dataByte(1), 'B');
    EXPECT_EQ(emu.dataByte(0x10), 0x7E);
    EXPECT_EQ(emu.statusWord(), 0x4355);
    const Calls all = afterConnect();
    // The data part of the trace starts at the first a8000.
    const Calls dataPart(std::find(all.begin(), all.end(), "a8000"), all.end());
    // Each byte is written, then its address is set again and the byte is read back. After the
    // write at 8000 the next byte goes without a new address, and 8001 is addressed only for its
    // read-back. Byte 0010 gets its own address. Then the status at 3FFF is read and set to 4355.
    const Calls expectedData{"a8000", "w0041", "a8000", "r1", "w0042", "a8001", "r1", "a8010", "w007E", "a8010",
                             "r1",    "a3FFF", "r1",    "a3FFF", "w4355"};
    EXPECT_EQ(dataPart, expectedData);
    // CanErase: the status word is not invalidated before programming.
    EXPECT_EQ(std::count(all.begin(), all.end(), "w43FF"), 0);
    EXPECT_EQ(captionSeen, "Vendrik Loader - Programming...");
    EXPECT_TRUE(mainDisabledSeen);
    EXPECT_TRUE(mainForm->isEnabled());
    EXPECT_LE(maxProgress, 100);
}

// One failure per row. report is compared whole, with the printed output in silent rows and with
// the single message box otherwise.
struct FailureCase {
    const char *name;
    int deviceCode;
    bootemu::Faults faults;
    int codeAddress;  // one code word is programmed there
    bool data;        // and data byte 0 too
    bool silent;
    QString report;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class ProgramFailureTest : public DeviceOpsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProgramFailureTest, IsReportedOnceAndClosesEverything)
{
    const FailureCase &c = GetParam();
    state().SilentMode = c.silent;
    target({.deviceCode = c.deviceCode, .faults = c.faults});
    // A target that falls silent is given up 300 ms after the line it leaves
    // unanswered; every exchange before keeps the full limit.
    emulatorKit->shortenAtSilence(device->ReplyTimeOut, 300);
    // 0x1234 is unchanged by either mask, so the word is always sent as w1234, the write the
    // badAckOn rows fail on.
    CodeImage[size_t(c.codeAddress)] = 0x1234 & (c.deviceCode == Pic18F452 ? 0xFFFF : 0x3FFF);
    if (c.data) DataImage[0] = 0x41;
    EXPECT_FALSE(device->ProgramDevice());
    if (c.silent) {
        EXPECT_EQ(ui.out, c.report);
        EXPECT_TRUE(ui.boxes.empty());
    } else {
        // ASSERT rather than EXPECT, so boxes[0] is never read when no box was shown.
        ASSERT_EQ(ui.texts(), QStringList{c.report});
        EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Error);
        EXPECT_EQ(ui.boxes[0].title, LoaderTitle);
    }
    EXPECT_FALSE(device->isVisible());
    EXPECT_TRUE(mainForm->isEnabled());
    // The timer must be stopped on the failure path as well as on success.
    EXPECT_FALSE(device->Timer1->isActive());
}

// BlockReadsBackWrong places the bad word at 0011, which is reported as block 0010, the start of
// its four-word block. DataByteReadsBackWrong fails the read-back at 8000, which is reported as
// data address 0000. The StatusNotInvalidated rows fail on the very first write, w07FF.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramFailureTest,
    ::testing::Values(
        FailureCase{"CodeWordNotAcknowledged", Pic16F877, {.badAckOn = "w1234"}, 0x12, false, false,
                    "Code programming error at 0012."},
        FailureCase{"CodeWordNotAcknowledgedSilent", Pic16F877, {.badAckOn = "w1234"}, 0x12, false, true,
                    "Code programming error at 0012."},
        FailureCase{"StatusNotInvalidated", Pic16F877, {.badAckOn = "w07FF"}, 0, false, false,
                    "Cannot program user status."},
        FailureCase{"StatusNotInvalidatedSilent", Pic16F877, {.badAckOn = "w07FF"}, 0, false, true,
                    "Cannot program user status.\n"},
        FailureCase{"BlockReadsBackWrong", Pic16F877A, {.wrongReadBackAt = 0x11}, 0x11, false, false,
                    "Code programming error at block 0010."},
        FailureCase{"DataByteNotAcknowledged", Pic18F452, {.badAckOn = "w0041"}, 0, true, false,
                    "Data programming error at 0000."},
        FailureCase{"DataByteReadsBackWrong", Pic18F452, {.wrongReadBackAt = 0x8000}, 0, true, true,
                    "Data programming error at 0000."},
        FailureCase{"ValidationNotAcknowledged", Pic18F452, {.badAckOn = "w4355"}, 0, false, false,
                    "Bad acknowledge from target."},
        FailureCase{"TargetFallsSilent", Pic16F877, {.silentFrom = "a0000"}, 0, false, false,
                    "Lost communications with target."},
        FailureCase{"TargetFallsSilentSilent", Pic16F877, {.silentFrom = "a0000"}, 0, false, true,
                    "Lost communications with target.\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceOpsTest, BlockFailureAfterABadAcknowledgeIsReportedTwice)
{
    // On the 18F452 a bad acknowledge for the word at 0011 gives two boxes: the acknowledge error,
    // then the block error for block 0010.
    target({.deviceCode = Pic18F452, .faults = {.badAckOn = "w1234"}});
    CodeImage[0x11] = 0x1234;
    EXPECT_FALSE(device->ProgramDevice());
    EXPECT_EQ(ui.texts(), (QStringList{"Bad acknowledge from target.", "Code programming error at block 0010."}));
}

TEST_F(DeviceOpsTest, CancelStopsProgrammingWithOneMessage)
{
    // The high baud rate and nearly 16K code words (16384 - 256) keep the run going long enough
    // for the clicker to see progress above 2 and press Cancel.
    state().BaudRate = 115200;
    auto &emu = target({.deviceCode = Pic18F452, .userStatus = 0xFF});
    for (int k = 0; k < 16384 - 256; ++k) CodeImage[size_t(k)] = k & 0xFFFF;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (device->isVisible() && device->ProgressBar->value() > 2) device->CancelBtn->click();
    });
    clicker.start(1);
    EXPECT_FALSE(device->ProgramDevice());
    EXPECT_EQ(ui.texts(), QStringList{"Operation cancelled."});
    EXPECT_EQ(TargetInfo.Cancelled, 1);
    EXPECT_FALSE(device->isVisible());
    // The status low byte is still FF, as it was at the start, so the cancelled run never wrote
    // the final status.
    EXPECT_EQ(emu.statusWord() & 0xFF, 0xFF);
}

// ---- verify ---------------------------------------------------------------

TEST_F(DeviceOpsTest, VerifyDifferenceAnsweredOkGoesOn)
{
    auto &emu = target({.deviceCode = Pic16F877});
    emu.setProgramWord(0x11, 0x2806);
    CodeImage[0x10] = 0x2805;  // the target holds 3FFF
    CodeImage[0x11] = 0x2806;
    CodeImage[0x12] = 0x2807;  // 3FFF again
    DataImage[3] = 0x41;       // the target holds FF
    // Each Ok answer lets verifying go on to the next difference; word 0011 matches, so it raises
    // no box.
    ui.answers = {ReportAnswer::Ok, ReportAnswer::Ok, ReportAnswer::Ok};
    EXPECT_TRUE(device->VerifyDevice());
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].text, "Code verify error at 0010.\n3FFF should be 2805.\nContinue verifying?");
    EXPECT_EQ(ui.boxes[0].icon, ReportIcon::Question);
    EXPECT_EQ(ui.boxes[0].buttons, ReportButtons::OkCancel);
    EXPECT_EQ(ui.boxes[1].text, "Code verify error at 0012.\n3FFF should be 2807.\nContinue verifying?");
    EXPECT_EQ(ui.boxes[2].text, "Data verify error at 0003.\nFF should be 41.\nContinue verifying?");
    // One a0010 covers the three code reads 0010 to 0012, and data byte 3 is read at 2103, which
    // is 2100 plus 3.
    EXPECT_EQ(afterConnect(), (Calls{"a0010", "r1", "r1", "r1", "a2103", "r1"}));
    EXPECT_FALSE(device->isVisible());
}

TEST_F(DeviceOpsTest, VerifyDifferenceAnsweredCancelStops)
{
    target({.deviceCode = Pic16F877});
    CodeImage[0x10] = 0x2805;
    CodeImage[0x12] = 0x2807;
    // The first Cancel answer stops verifying after one read, and VerifyDevice returns false.
    ui.answers = {ReportAnswer::Cancel};
    EXPECT_FALSE(device->VerifyDevice());
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(afterConnect(), (Calls{"a0010", "r1"}));
    EXPECT_FALSE(device->isVisible());
}

TEST_F(DeviceOpsTest, VerifyDifferenceInSilentModePrintsTheTextAndStops)
{
    state().SilentMode = 1;
    target({.deviceCode = Pic18F452});
    CodeImage[0x10] = 0x2805;
    EXPECT_FALSE(device->VerifyDevice());
    // In silent mode the question text is printed without its answer being asked for, and
    // verifying stops.
    EXPECT_EQ(ui.out, "Code verify error at 0010.\nFFFF should be 2805.\nContinue verifying?");
}

TEST_F(DeviceOpsTest, ProgramThenVerifyMatches)
{
    target({.deviceCode = Pic16F877A});
    // Values are masked to 14 bits to fit the 16F877A's code words.
    for (int k = 0; k < 40; ++k) CodeImage[size_t(k)] = (0x3000 + k * 7) & 0x3FFF;
    for (int i = 0; i < 20; ++i) DataImage[size_t(i)] = i * 11;
    watchDialog();
    ASSERT_TRUE(device->ProgramDevice());
    ASSERT_TRUE(device->VerifyDevice());
    EXPECT_EQ(captionSeen, "Vendrik Loader - Verifying...");
    EXPECT_TRUE(ui.boxes.empty());
}

// ---- read, erase, run -----------------------------------------------------

TEST_F(DeviceOpsTest, ReadFillsBothImagesBelowTheBootloader)
{
    auto &emu = target({.deviceCode = Pic18F452});
    emu.setProgramWord(0, 0xEF20);
    emu.setProgramWord(16384 - 257, 0x1234);
    // The top 256 words hold the bootloader; they are not read, so their image entries stay -1.
    emu.setProgramWord(16384 - 256, 0x5678);  // bootloader: not read
    emu.setDataByte(255, 0x5A);
    watchDialog();
    ASSERT_TRUE(device->ReadDevice());
    EXPECT_EQ(CodeImage[0], 0xEF20);
    EXPECT_EQ(CodeImage[1], 0xFFFF);
    EXPECT_EQ(CodeImage[16384 - 257], 0x1234);
    EXPECT_EQ(CodeImage[16384 - 256], -1);
    EXPECT_EQ(DataImage[0], 0xFF);
    EXPECT_EQ(DataImage[255], 0x5A);
    EXPECT_EQ(DataImage[256], -1);
    // 16384 - 256 = 16128 words are read eight at a time after one a0000, giving 2016 r8 commands.
    // The r1 count is the 256 data bytes plus one other single read.
    EXPECT_EQ(countOf("r8"), (16384 - 256) / 8);
    EXPECT_EQ(countOf("r1"), 1 + 256);
    EXPECT_EQ(countOf("a0000"), 1);
    EXPECT_EQ(countOf("a8000"), 1);
    EXPECT_EQ(captionSeen, "Vendrik Loader - Reading...");
}

TEST_F(DeviceOpsTest, ReadOfAPic16StartsDataAt2100)
{
    // A legacy bootloader with status at 07FF reads 2048 - 256 = 1792 code words (224 r8
    // commands), then 64 data bytes from 2100, so DataImage[64] stays -1.
    auto &emu = target({.legacyBootloader = true, .statusAddress = 0x07FF});
    emu.setDataByte(63, 0x42);
    ASSERT_TRUE(device->ReadDevice());
    EXPECT_EQ(countOf("r8"), (2048 - 256) / 8);
    EXPECT_EQ(countOf("a2100"), 1);
    EXPECT_EQ(DataImage[63], 0x42);
    EXPECT_EQ(DataImage[64], -1);
}

TEST_F(DeviceOpsTest, FailedReadKeepsWhatWasRead)
{
    // The target goes silent at the first data address, after the code has been read, so the code
    // image keeps what was read and the data image stays -1.
    target({.deviceCode = Pic18F452, .faults = {.lowerCaseDigits = false, .silentFrom = "a8000"}});
    emulatorKit->shortenAtSilence(device->ReplyTimeOut, 300);
    EXPECT_FALSE(device->ReadDevice());
    EXPECT_EQ(CodeImage[100], 0xFFFF);
    EXPECT_EQ(DataImage[0], -1);
    EXPECT_EQ(ui.texts(), QStringList{"Lost communications with target."});
}

TEST_F(DeviceOpsTest, EraseWithoutEraseSupportSendsNothingAfterConnecting)
{
    target({.deviceCode = Pic16F877});
    // Without erase support EraseDevice succeeds and sends nothing after connecting.
    EXPECT_TRUE(device->EraseDevice());
    EXPECT_TRUE(afterConnect().empty());
    EXPECT_FALSE(device->isVisible());
}

TEST_F(DeviceOpsTest, EraseClearsRowsBelowTheBootloaderAndInvalidatesTheUserCode)
{
    auto &emu = target({.deviceCode = Pic18F452});
    emu.setProgramWord(0, 0x1111);
    emu.setProgramWord(16384 - 257, 0x2222);
    emu.setProgramWord(16384 - 256, 0x3333);
    bool cancelDisabledSeen = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (device->isVisible()) cancelDisabledSeen = cancelDisabledSeen || !device->CancelBtn->isEnabled();
    });
    watcher.start(1);
    EXPECT_TRUE(device->EraseDevice());
    EXPECT_EQ(emu.programWord(0), 0xFFFF);
    EXPECT_EQ(emu.programWord(16384 - 257), 0xFFFF);
    EXPECT_EQ(emu.programWord(16384 - 256), 0x3333);
    // One e command per 32 words below the bootloader gives (16384 - 256) / 32 = 504 commands, and
    // the status at 3FFF is written with 43FF last.
    EXPECT_EQ(countOf("e"), (16384 - 256) / 32);
    EXPECT_EQ(emu.statusWord(), 0x43FF);
    // Cancel is disabled while erasing and enabled again afterwards.
    EXPECT_TRUE(cancelDisabledSeen);
    EXPECT_TRUE(device->CancelBtn->isEnabled());
    const Calls all = afterConnect();
    EXPECT_EQ(Calls(all.end() - 2, all.end()), (Calls{"a3FFF", "w43FF"}));
}

TEST_F(DeviceOpsTest, EraseFailureEnablesCancelAgain)
{
    // A bad acknowledge on the first e fails the erase, and Cancel must still be enabled again.
    target({.deviceCode = Pic18F452, .faults = {.badAckOn = "e"}});
    EXPECT_FALSE(device->EraseDevice());
    EXPECT_EQ(ui.texts(), QStringList{"Bad acknowledge from target."});
    EXPECT_TRUE(device->CancelBtn->isEnabled());
}

TEST_F(DeviceOpsTest, RunSendsGoAndShowsNoDialog)
{
    auto &emu = target({.deviceCode = Pic16F877});
    watchDialog();
    EXPECT_TRUE(device->RunDevice());
    ASSERT_TRUE(testsupport::waitUntil([&] { return emu.goCount() == 1; }));
    // Run sends only g and never shows the dialog, so no caption is recorded.
    EXPECT_EQ(afterConnect(), Calls{"g"});
    EXPECT_TRUE(captionSeen.isEmpty());
}

TEST_F(DeviceOpsTest, OperationsFailQuietlyWhenThePortCannotBeOpened)
{
    // COM1 points nowhere.
    EXPECT_FALSE(device->ProgramDevice());
    EXPECT_FALSE(device->RunDevice());
    // Each of the two operations reports the unopened port once.
    EXPECT_EQ(ui.texts(), (QStringList{"Unable to open serial port COM1.", "Unable to open serial port COM1."}));
}

} // namespace
