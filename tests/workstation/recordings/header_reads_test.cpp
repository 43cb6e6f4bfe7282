#include "kestrava_fixture.h"
#include "sent_stamps.h"
#include "wait.h"
#include "workstation/core/shared_state.h"
#include "workstation/recordings/download_window.h"
#include "workstation/recordings/header_reads.h"
#include "workstation_test.h"

#include <QGroupBox>
#include <QLineEdit>
#include "workstation/platform/mscomm.h"
#include <QLocale>

using namespace ws;
using namespace ws::rec;
using testsupport::KestravaOnPort;
using testsupport::WorkstationTest;

class HeaderReads : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        startShell();
        main->mnuDownloaderase_Click();
        window = DownloadWindow();
        ASSERT_NE(window, nullptr);
    }
    DownloadErase *window = nullptr;
};

TEST_F(HeaderReads, AllFourGroupsFillTheHeaderValuesBeforeTheFileDialog)
{
    KestravaOnPort emu(1);
    emu->setEeprom(42, 1);
    emu->setEeprom(43, 3);
    emu->setFirmwareWord(2100);
    emu->setSamplingWord(75);
    const int h1[] = {0x12, 0x34, 5, 7, 7, 214, 9, 5, 30, 3};
    for (int k = 0; k < 10; ++k)
        emu->setEeprom(100 + k, uint8_t(h1[k]));
    const int words[] = {323, 408, 322, 323, 324, 322, 0, 0};
    for (int k = 0; k < 8; ++k)
        emu->setEepromWord(2 + 2 * k, uint16_t(words[k]));

    testsupport::SentStamps stamps(*window->MSComm3); // the control the header reads use
    ui.queueFile(std::nullopt);
    window->mnuDownload_Click();
    EXPECT_EQ(ui.last().text, QStringLiteral("Download operation cancelled!"));
    EXPECT_EQ(DeviceParameters.BinLinearMode, 1);
    EXPECT_EQ(DeviceParameters.LinearChannels, 3);
    EXPECT_EQ(window->txtMode->text(), QStringLiteral("Linear"));
    EXPECT_EQ(window->txtChannels->text(), QStringLiteral("3"));
    EXPECT_EQ(FirmwareVersion, QStringLiteral("2.1"));
    EXPECT_EQ(SamplingFrequency, QStringLiteral("7.5"));
    EXPECT_EQ(SerialNumber, 4660);
    EXPECT_EQ(LaunchTime, QStringLiteral("03/07/2006 09:05:30"));
    EXPECT_EQ(ChannelGains, QStringLiteral("X=323 Y=324 Z=322"));
    EXPECT_EQ(ChannelOffsets, QStringLiteral("X=323 Y=408 Z=322"));
    EXPECT_EQ(Tares, QStringLiteral("X=0 Y=0"));

    // The requests in order, each group read twice (two reads that agree):
    // cells 42, 43; 'l', 'm'; cells 100..109; cells 2..17.
    std::vector<std::vector<uint8_t>> group;
    std::vector<std::vector<uint8_t>> expected;
    const auto twice = [&] {
        for (int run = 0; run < 2; ++run)
            expected.insert(expected.end(), group.begin(), group.end());
        group.clear();
    };
    group = {{'r', 42}, {'r', 43}};
    twice();
    group = {{'l'}, {'m'}};
    twice();
    for (int a = 100; a <= 109; ++a)
        group.push_back({'r', uint8_t(a)});
    twice();
    for (int a = 2; a <= 17; ++a)
        group.push_back({'r', uint8_t(a)});
    twice();
    const auto bytesOf = [](const std::vector<kestrava::CommandRecord> &commands) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto &c : commands)
            out.push_back(c.bytes());
        return out;
    };
    EXPECT_EQ(bytesOf(emu->commands()), expected);
    // The waits, as the program handed the requests over.
    const auto handed = stamps.commands();
    ASSERT_EQ(bytesOf(handed), expected);
    EXPECT_GE(testsupport::gapBetweenCommandsMs(handed, 0), 250.0); // 250 ms after cell 42
    EXPECT_GE(testsupport::gapBetweenCommandsMs(handed, 1), 500.0); // 250 after cell 43, 250 before the next read
    EXPECT_GE(testsupport::gapBetweenCommandsMs(handed, 4), 500.0); // 500 ms after 'l'
    EXPECT_GE(testsupport::gapBetweenCommandsMs(handed, 8), 100.0); // 100 ms after a cell
}

// A cell the device leaves unanswered, with a stray byte in its place,
// balances the count: the second read disagrees, and the third, agreeing
// with it, gives the launch time the device holds.
TEST_F(HeaderReads, AStrayByteInPlaceOfAnAnswerNeverBecomesTheLaunchTime)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    const int h1[] = {0x12, 0x34, 5, 7, 7, 214, 9, 5, 30, 3};
    for (int k = 0; k < 10; ++k)
        emu->setEeprom(100 + k, uint8_t(h1[k]));
    emu->injectFault({.kind = kestrava::FaultKind::Garbage, .amount = 1, .onlyCommand = 'r', .onlyAddress = 104});
    emu->injectFault({.kind = kestrava::FaultKind::Silence, .onlyCommand = 'r', .onlyAddress = 104});
    ui.queueFile(std::nullopt);
    window->mnuDownload_Click();
    EXPECT_EQ(ui.last().text, QStringLiteral("Download operation cancelled!"));
    EXPECT_EQ(emu->armedFaults(), 0u);
    EXPECT_EQ(LaunchTime, QStringLiteral("03/07/2006 09:05:30"));
    EXPECT_EQ(SerialNumber, 0x1234);
    std::size_t header1Reads = 0;
    for (const auto &c : emu->commands())
        header1Reads += c.bytes() == std::vector<uint8_t>{'r', 100};
    EXPECT_EQ(header1Reads, 3u);
}

TEST_F(HeaderReads, ModeBoxesByMode)
{
    KestravaOnPort emu(1);
    const struct { int mode, channels; const char *modeText, *channelsText; } cases[] = {
        {0, 3, "Bin", ""}, {2, 1, "", ""}};
    for (const auto &c : cases) {
        emu->setEeprom(42, uint8_t(c.mode));
        emu->setEeprom(43, uint8_t(c.channels));
        window->txtChannels->setText(QStringLiteral("stale"));
        ui.queueFile(std::nullopt);
        window->mnuDownload_Click();
        EXPECT_EQ(ui.last().text, QStringLiteral("Download operation cancelled!")) << c.mode; // mode 2 goes on
        EXPECT_EQ(window->txtMode->text(), QLatin1String(c.modeText));
        EXPECT_EQ(window->txtChannels->text(), QLatin1String(c.channelsText));
    }
}

// A line that holds every answer 300 ms back, with a stray byte the moment
// the first request for the serial number and launch time is in: the stray
// byte and the answers up to the ninth make the ten bytes asked for before
// the tenth answer has come, 100 ms after its request. The line's quiet
// wait, twice the slowest reply the port has shown, lets the tenth answer
// show the count wrong; a fixed quiet wait shorter than the line's latency
// would leave it for the next read, whose own tenth answer would go to the
// read after it, and so on: every read one cell off, and agreeing.
TEST_F(HeaderReads, AStrayByteOnASlowLineNeverShiftsTheLaunchTime)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    const int h1[] = {0x12, 0x34, 5, 7, 7, 214, 9, 5, 30, 3};
    for (int k = 0; k < 10; ++k)
        emu->setEeprom(100 + k, uint8_t(h1[k]));
    emu->injectFault({.kind = kestrava::FaultKind::Delay, .times = 100000, .amount = 300});
    emu->injectFault({.kind = kestrava::FaultKind::Stray, .onlyCommand = 'r', .onlyAddress = 100});
    ui.queueFile(std::nullopt);
    window->mnuDownload_Click();
    EXPECT_EQ(ui.last().text, QStringLiteral("Download operation cancelled!"));
    EXPECT_EQ(emu->armedFaults(), 1u); // only the delay is left
    EXPECT_EQ(SerialNumber, 0x1234);
    EXPECT_EQ(LaunchTime, QStringLiteral("03/07/2006 09:05:30"));
}

// A group whose reply has the wrong length in each of its five reads stops
// the download with its own message; later groups are not read and the
// earlier values stay. A group that nothing answers is not read again; one
// whose reply is short with the same bytes twice (the device leaves a
// request unanswered) is not read a third time.
TEST_F(HeaderReads, WrongLengthStopsAtThatGroup)
{
    KestravaOnPort emu(1);
    const char *const modeFailed = "Download MODE parameters were not retrieved! Download failed!";
    const struct { kestrava::FaultKind kind; int times; uint8_t command; int address; const char *message; size_t commandsSent; } cases[] = {
        {kestrava::FaultKind::ShortReply, 2, 'r', 43, modeFailed, 4},
        {kestrava::FaultKind::LongReply, 5, 'r', 43, modeFailed, 10},
        {kestrava::FaultKind::Silence, 2, 'r', -1, modeFailed, 2},
        // The mode read takes two reads, then two of 'l' and 'm'.
        {kestrava::FaultKind::ShortReply, 2, 'l', -1, "Download FIRMWARE parameters were not retrieved! Download failed!", 8},
    };
    for (const auto &c : cases) {
        FirmwareVersion = QStringLiteral("earlier");
        emu->clearLog();
        emu->injectFault({.kind = c.kind, .times = c.times, .onlyCommand = c.command, .onlyAddress = c.address});
        window->mnuDownload_Click();
        EXPECT_EQ(ui.last().text, QLatin1String(c.message));
        EXPECT_EQ(emu->commandCount(), c.commandsSent);
        EXPECT_EQ(emu->armedFaults(), 0u); // every read the fault hit was made, and no more
        EXPECT_EQ(FirmwareVersion, QStringLiteral("earlier"));
        EXPECT_TRUE(ui.dialogs.empty());
        EXPECT_TRUE(window->mnuDownload->isEnabled());
        EXPECT_EQ(window->fraPBar->title(), QStringLiteral("Download Progress"));
        EXPECT_FALSE(window->MSComm3->PortOpen());
    }
}

// A reply still streaming in when the reads begin (here bytes nobody asked
// for, at the line rate) is dropped to its end before the first request.
TEST_F(HeaderReads, BytesStillComingAreDroppedBeforeTheFirstRead)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    emu->setEeprom(42, 1);
    emu->setEeprom(43, 3);
    emu->sendUnsolicited(std::vector<uint8_t>(300, 0x33)); // some 156 ms on the line
    ui.queueFile(std::nullopt);
    window->mnuDownload_Click();
    EXPECT_EQ(ui.last().text, QStringLiteral("Download operation cancelled!"));
    EXPECT_EQ(DeviceParameters.BinLinearMode, 1);
    EXPECT_EQ(DeviceParameters.LinearChannels, 3);
}
