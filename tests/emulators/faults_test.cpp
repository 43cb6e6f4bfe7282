// Line faults armed from a test: reply too short, too long or split, silence,
// delay, garbage, garbled, stray, lagging, babbling, hang-up; one-shot, for N commands, or only for
// one command byte, page or cell.
#include "emulator.h"
#include "pty_client.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <optional>
#include <sys/stat.h>

using namespace kestrava;
using namespace emutest;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Bytes kAngles{0x12, 0x34, 0x0F, 0xF0};

struct FaultCase {
    const char *name;
    Fault fault;
    std::size_t replyLength; // what the first 'A' gets
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

const FaultCase kLengthCases[] = {
    {"ShortByOne", {FaultKind::ShortReply}, 3},
    {"ShortByThree", {FaultKind::ShortReply, 1, 3}, 1},
    {"ShortByMoreThanTheReply", {FaultKind::ShortReply, 1, 10}, 0},
    {"LongByOne", {FaultKind::LongReply}, 5},
    {"LongByFour", {FaultKind::LongReply, 1, 4}, 8},
    {"Silence", {FaultKind::Silence}, 0},
};

class ReplyLengthFault : public ::testing::TestWithParam<FaultCase> {};

// The faulty reply keeps the true bytes it has; the next command is
// answered normally again.
TEST_P(ReplyLengthFault, ChangesOnlyTheNextReply)
{
    Emulator emu;
    emu.setAngleWords({0x1234, 0x0FF0});
    emu.injectFault(GetParam().fault);
    PtyClient client(emu.portPath());

    client.write({'A'});
    ASSERT_TRUE(emu.waitForCommands(1, Hang));
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    const Bytes first = emu.sentBytes();
    ASSERT_EQ(first.size(), GetParam().replyLength);
    const std::size_t common = std::min(first.size(), kAngles.size());
    EXPECT_EQ(Bytes(first.begin(), first.begin() + common), Bytes(kAngles.begin(), kAngles.begin() + common));
    EXPECT_EQ(client.readExactly(first.size()), first);

    client.write({'A'});
    EXPECT_EQ(client.readExactly(4), kAngles);
    EXPECT_EQ(emu.armedFaults(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplyLengthFault, ::testing::ValuesIn(kLengthCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Faults, LastForTheNextNCommands)
{
    Emulator emu;
    emu.injectFault({FaultKind::Silence, 2});
    PtyClient client(emu.portPath());
    for (int i = 0; i < 3; ++i)
        client.write({'f'});
    EXPECT_EQ(client.readExactly(1), Bytes{0x66});
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    EXPECT_EQ(emu.sentBytes(), Bytes{0x66}) << "only the third ping answered";
}

TEST(Faults, CanBeLimitedToOneCommand)
{
    Emulator emu;
    emu.injectFault({FaultKind::ShortReply, 1, 1, 'd'});
    PtyClient client(emu.portPath());
    client.write({'f'});
    EXPECT_EQ(client.readExactly(1), Bytes{0x66});
    client.sendCommand({'d', 0, 1}, 12ms);
    EXPECT_EQ(client.readExactly(kPageSize, 2s).size(), static_cast<std::size_t>(kPageSize - 1));
    client.sendCommand({'d', 0, 1}, 12ms);
    EXPECT_EQ(client.readExactly(kPageSize).size(), static_cast<std::size_t>(kPageSize));
}

// A fault for one page waits for that page's request, whatever comes first.
TEST(Faults, CanBeLimitedToOnePage)
{
    Emulator emu;
    emu.injectFault({FaultKind::LongReply, 1, 36, 0, 2});
    PtyClient client(emu.portPath());
    client.write({'f'});
    EXPECT_EQ(client.readExactly(1), Bytes{0x66});
    client.sendCommand({'d', 0, 1}, 12ms);
    EXPECT_EQ(client.readExactly(kPageSize).size(), static_cast<std::size_t>(kPageSize));
    client.sendCommand({'d', 0, 2}, 12ms);
    EXPECT_EQ(client.readExactly(kPageSize + 36).size(), static_cast<std::size_t>(kPageSize + 36));
    EXPECT_EQ(emu.armedFaults(), 0u);
}

// A fault for one cell waits for a read or write of that cell.
TEST(Faults, CanBeLimitedToOneCell)
{
    Emulator emu;
    emu.setEeprom(5, 0x55);
    emu.setEeprom(6, 0x66);
    emu.injectFault({.kind = FaultKind::LongReply, .amount = 2, .onlyAddress = 6});
    PtyClient client(emu.portPath());
    client.sendCommand({'r', 5}, 12ms);
    EXPECT_EQ(client.readExactly(1), Bytes{0x55});
    client.sendCommand({'r', 6}, 12ms);
    const Bytes reply = client.readExactly(3);
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(reply.front(), 0x66);
    EXPECT_EQ(emu.armedFaults(), 0u);
}

// A split reply: the first piece at once, the rest a gap after the first
// piece has left, nothing lost; the next reply whole again. The gap holds
// when the first piece goes late, behind a page still crossing the paced line.
TEST(Faults, SplitReplyComesInTwoPiecesAGapApart)
{
    const struct {
        const char *name;
        Fault extra;         // what the line carries besides the reply
        std::size_t at;      // where the cell's byte stands in the split line
        bool behindAPage;    // a page request goes first, its reply unread
    } cases[] = {
        {"extra bytes in the second piece", {.kind = FaultKind::LongReply, .amount = 8, .onlyCommand = 'r'}, 0, false},
        {"a stray byte first, the reply later", {.kind = FaultKind::Garbage, .amount = 1, .onlyCommand = 'r'}, 1, false},
        {"the first piece late behind a page", {.kind = FaultKind::LongReply, .amount = 2, .onlyCommand = 'r'}, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Emulator emu({"", Emulator::kLineBaud});
        emu.setEeprom(9, 0x99);
        emu.injectFault(c.extra);
        emu.injectFault({.kind = FaultKind::SplitReply, .onlyCommand = 'r', .gapMs = 80});
        PtyClient client(emu.portPath());
        const std::size_t before = c.behindAPage ? std::size_t(kPageSize) : 0;
        if (c.behindAPage)
            client.sendCommand({'d', 0, 1}, 12ms);
        client.sendCommand({'r', 9}, 12ms);
        const std::size_t total = before + 1 + std::size_t(c.extra.amount);
        ASSERT_EQ(client.readExactly(total).size(), total);

        std::vector<std::int64_t> sentAt;
        for (const ByteEvent &e : emu.traffic())
            if (e.sent)
                sentAt.push_back(e.timeUs);
        ASSERT_EQ(sentAt.size(), total);
        EXPECT_GE(sentAt[before + 1] - sentAt[before], 80000) << "from the first piece to the rest";
        EXPECT_EQ(emu.sentBytes().at(before + c.at), 0x99);

        client.sendCommand({'r', 9}, 12ms);
        EXPECT_EQ(client.readExactly(1), Bytes{0x99});
        EXPECT_TRUE(client.readExactly(1, 100ms).empty());
    }
}

TEST(Faults, DelayHoldsTheReplyBackAndTheRepliesAfterIt)
{
    Emulator emu;
    emu.injectFault({FaultKind::Delay, 1, 150});
    PtyClient client(emu.portPath());
    client.write({'f'});
    client.write({'l'});
    EXPECT_EQ(client.readExactly(3), (Bytes{0x66, 0x08, 0x34})) << "no reply overtakes the late one";
    const auto events = emu.traffic();
    ASSERT_EQ(events.size(), 5u);
    const auto firstSent = std::find_if(events.begin(), events.end(), [](const ByteEvent &e) { return e.sent; });
    EXPECT_GE(firstSent->timeUs - events[0].timeUs, 150000);
}

TEST(Faults, GarbageComesBeforeTheReplyAndEvenWithoutOne)
{
    Emulator emu;
    emu.injectFault({FaultKind::Garbage, 2, 5});
    PtyClient client(emu.portPath());
    client.write({'f'});
    const Bytes first = client.readExactly(6);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first.back(), 0x66);

    client.sendCommand({'p', 200, 1}, 12ms); // a write asks for nothing
    EXPECT_EQ(client.readExactly(5).size(), 5u);
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    EXPECT_EQ(emu.sentBytes().size(), 11u);
    EXPECT_EQ(emu.eeprom(200), 1);
}

// A reply lost on the line with other bytes in its place keeps its length.
TEST(Faults, GarbledReplyKeepsItsLengthButNotItsBytes)
{
    Emulator emu;
    emu.setAngleWords({0x1234, 0x0FF0});
    emu.injectFault({.kind = FaultKind::Garble, .onlyCommand = 'A'});
    emu.injectFault({.kind = FaultKind::Garble, .amount = 7, .onlyCommand = 'r', .onlyAddress = 20});
    emu.setEeprom(20, 32);
    PtyClient client(emu.portPath());
    client.write({'A'});
    EXPECT_EQ(client.readExactly(4), (Bytes{0xED, 0xCB, 0xF0, 0x0F}));
    client.sendCommand({'r', 20}, 12ms);
    EXPECT_EQ(client.readExactly(1), Bytes{7});
    client.sendCommand({'r', 20}, 12ms);
    EXPECT_EQ(client.readExactly(1), Bytes{32});
    EXPECT_EQ(emu.armedFaults(), 0u);
}

// Noise on the line goes out the moment the command is in, while the reply
// waits out the device's latency.
TEST(Faults, AStrayByteGoesAheadOfALateReply)
{
    Emulator emu;
    emu.setEeprom(20, 32);
    emu.injectFault({.kind = FaultKind::Delay, .amount = 300});
    emu.injectFault({.kind = FaultKind::Stray, .onlyCommand = 'r'});
    PtyClient client(emu.portPath());
    client.sendCommand({'r', 20}, 12ms);
    const Bytes line = client.readExactly(2);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line.back(), 32);
    std::vector<std::int64_t> sentAt;
    for (const ByteEvent &e : emu.traffic())
        if (e.sent)
            sentAt.push_back(e.timeUs);
    ASSERT_EQ(sentAt.size(), 2u);
    EXPECT_GE(sentAt[1] - sentAt[0], 250000) << "the stray byte did not wait for the late reply";
}

// A line that adds the same byte after every command: each stray byte is the
// one named, where noise differs from one to the next.
TEST(Faults, AStrayByteCanBeTheSameEachTime)
{
    Emulator emu;
    emu.setEeprom(20, 32);
    emu.injectFault({.kind = FaultKind::Stray, .times = 3, .onlyCommand = 'r', .byte = 0x55});
    PtyClient client(emu.portPath());
    for (int n = 0; n < 3; ++n) {
        client.sendCommand({'r', 20}, 12ms);
        EXPECT_EQ(client.readExactly(2), (Bytes{0x55, 32})) << n;
    }
    EXPECT_EQ(emu.armedFaults(), 0u);
}

// A lag: from the lagging command on, each reply comes in the place of the
// next command's, until a lost reply ends it; nothing comes before the next
// command is in.
TEST(Faults, ALagSendsEachReplyAtTheNextCommandUntilOneIsLost)
{
    Emulator emu;
    for (int cell = 5; cell <= 9; ++cell)
        emu.setEeprom(cell, std::uint8_t(cell * 16));
    emu.injectFault({.kind = FaultKind::Lag, .onlyCommand = 'r', .onlyAddress = 6});
    emu.injectFault({.kind = FaultKind::Silence, .onlyCommand = 'r', .onlyAddress = 8});
    PtyClient client(emu.portPath());
    const struct { int cell; std::optional<std::uint8_t> comes; } reads[] = {
        {5, 0x50}, {6, std::nullopt}, {7, 0x60}, {8, 0x70}, {9, 0x90}, {9, 0x90}};
    for (const auto &r : reads) {
        SCOPED_TRACE(r.cell);
        client.sendCommand({'r', std::uint8_t(r.cell)}, 12ms);
        if (r.comes) {
            EXPECT_EQ(client.readExactly(1), Bytes{*r.comes});
        } else {
            ASSERT_TRUE(emu.waitForCommands(2, Hang));
            EXPECT_TRUE(client.readExactly(1, 100ms).empty());
        }
    }
    EXPECT_TRUE(client.readExactly(1, 100ms).empty());
    EXPECT_EQ(emu.armedFaults(), 0u);
}

// A fault may let the first commands it would apply to pass.
TEST(Faults, SkipLetsTheFirstMatchingCommandsPass)
{
    Emulator emu;
    emu.setEeprom(20, 32);
    emu.injectFault({.kind = FaultKind::Garble, .amount = 7, .onlyCommand = 'r', .onlyAddress = 20, .skip = 2});
    PtyClient client(emu.portPath());
    Bytes got;
    for (int read = 0; read < 4; ++read) {
        client.sendCommand({'r', 20}, 12ms);
        const Bytes b = client.readExactly(1);
        got.insert(got.end(), b.begin(), b.end());
    }
    EXPECT_EQ(got, (Bytes{32, 32, 7, 32}));
}

TEST(Faults, UnsolicitedBytesGoOutAtOnce)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    emu.sendUnsolicited({1, 2, 3});
    EXPECT_EQ(client.readExactly(3), (Bytes{1, 2, 3}));
}

TEST(Faults, BabblingStreamsUntilStopped)
{
    Emulator emu;
    emu.injectFault({FaultKind::Babble, 1, 5000, 'f'});
    PtyClient client(emu.portPath());
    client.write({'a'});
    EXPECT_EQ(client.readExactly(6).size(), 6u);
    client.write({'f'});
    EXPECT_EQ(client.readExactly(500).size(), 500u) << "a stream nobody asked for";

    emu.stopBabbling();
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    const std::size_t before = emu.sentBytes().size();
    client.write({'f'});
    ASSERT_TRUE(emu.waitForSent(before + 1, Hang));
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    const Bytes sent = emu.sentBytes();
    EXPECT_EQ(sent.size(), before + 1) << "quiet again after the stop";
    EXPECT_EQ(sent.back(), 0x66);
}

TEST(Faults, BabblingStartedDirectlyNeedsNoCommand)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    emu.startBabbling();
    EXPECT_EQ(client.readExactly(200).size(), 200u);
    EXPECT_TRUE(emu.commands().empty());
}

TEST(Faults, HangUpOnACommandDropsTheLine)
{
    Emulator emu;
    emu.injectFault({FaultKind::HangUp, 1, 0, 'd'});
    PtyClient client(emu.portPath());
    client.write({'f'});
    EXPECT_EQ(client.readExactly(1), Bytes{0x66});
    client.sendCommand({'d', 0, 1}, 12ms);
    EXPECT_TRUE(client.waitForHangUp());
    EXPECT_TRUE(emu.isHungUp());
    struct stat st{};
    EXPECT_NE(::stat(emu.portPath().c_str(), &st), 0) << "the port is gone";
    EXPECT_EQ(emu.sentBytes(), Bytes{0x66}) << "no page went out";
}

TEST(Faults, HangUpNowIsSeenByAnOpenClient)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    emu.hangUp();
    EXPECT_TRUE(emu.isHungUp());
    EXPECT_TRUE(client.waitForHangUp());
}

} // namespace
