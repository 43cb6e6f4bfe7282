// Every command of the logger through a real pseudo-terminal: its reply,
// whether the bytes of a command come together or 15 ms apart.
#include "emulator.h"
#include "pty_client.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace kestrava;
using namespace emutest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Each case is one command's bytes as sent, and the exact bytes the device must answer.
struct ReplyCase {
    const char *name;
    Bytes command;
    Bytes reply;
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

// The state every case runs against, on top of the default EEPROM image.
void prepare(Emulator &emu)
{
    // Three channels of 200, 300 and 1024 come back big-endian, so 300 = 0x012C becomes 1, 44 and
    // 1024 becomes 4, 0.
    emu.setAccelerometers({200, 300, 1024});
    emu.setAngleWords({0x8000, 0x1234});
    // 2100 = 0x0834, which the Firmware case expects back as 0x08, 0x34.
    emu.setFirmwareWord(2100);
    emu.setSamplingWord(75);
    Page page{};
    for (int i = 0; i < kPageSize; ++i)
        page[i] = static_cast<std::uint8_t>(i * 7);
    // Page 5 is filled with i * 7 truncated to a byte. pageFive rebuilds the same bytes to compare
    // against.
    emu.setPage(5, page);
    // Address 0x66 is also the byte 'f'. Reading it shows that the byte after 'r' is taken as an
    // address, not as a ping.
    emu.setEeprom(0x66, 0x5A);
}

Bytes pageFive()
{
    Bytes b(kPageSize);
    for (int i = 0; i < kPageSize; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7);
    return b;
}

// Byte pairs after 'd' give the page number high byte first. Here 0x0805 still returns page 5, and
// page 0x07FF, never written, reads as all 0xFF.
const ReplyCase kCases[] = {
    {"Ping", {'f'}, {0x66}},
    {"ReadOffsetHigh", {'r', 2}, {0x01}},   // X offset 323 = 0x0143
    {"ReadOffsetLow", {'r', 3}, {0x43}},
    {"ReadSerialLow", {'r', 101}, {0xD2}},  // serial number 1234 = 0x04D2
    {"ReadYearLow", {'r', 105}, {214}},     // launch year 2006
    {"ReadAddressThatLooksLikePing", {'r', 'f'}, {0x5A}},
    {"Accelerometers", {'a'}, {0, 200, 1, 44, 4, 0}},
    {"Angles", {'A'}, {0x80, 0x00, 0x12, 0x34}},
    {"Firmware", {'l'}, {0x08, 0x34}},
    {"SamplingFrequency", {'m'}, {0x00, 75}},
    {"Page", {'d', 0, 5}, pageFive()},
    {"PageNumberWrapsAtMemorySize", {'d', 0x08, 0x05}, pageFive()},
    {"ErasedPage", {'d', 0x07, 0xFF}, Bytes(kPageSize, 0xFF)},
};

class CommandReply : public ::testing::TestWithParam<std::tuple<ReplyCase, int>> {};

TEST_P(CommandReply, AnswersExactlyItsReply)
{
    // gapMs of 0 sends a command's bytes together. 15 sends them that many milliseconds apart,
    // which must not split the command.
    const auto &[c, gapMs] = GetParam();
    Emulator emu;
    prepare(emu);
    PtyClient client(emu.portPath());
    ASSERT_TRUE(client.isOpen());

    client.sendCommand(c.command, std::chrono::milliseconds(gapMs));
    EXPECT_EQ(client.readExactly(c.reply.size()), c.reply);

    // Waiting for the emulator's output to drain before comparing ensures that no extra byte can
    // arrive after the reply was read.
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    EXPECT_EQ(emu.sentBytes(), c.reply) << "nothing beyond the reply";
    const auto cmds = emu.commands();
    // Exactly one command is recorded, so spaced bytes were joined rather than parsed as several
    // commands.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].bytes(), c.command);
    EXPECT_TRUE(cmds[0].known);
}

// Runs every case at both gaps. A nonzero gap names the test _Spaced, and zero names it _Together.
INSTANTIATE_TEST_SUITE_P(AllCommands, CommandReply,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(0, 15)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Spaced" : "_Together");
                         });

TEST(CommandEffects, WriteStoresTheCellSilentlyAndReadGivesItBack)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    client.sendCommand({'p', 62, 0x02}, 12ms);
    client.sendCommand({'p', 63, 0x9A}, 12ms);
    ASSERT_TRUE(emu.waitForCommands(2, Hang));
    // Writes to cells 62 and 63 read back as one word, 62 high and 63 low, so 0x02 and 0x9A give
    // 0x029A. Writes send no reply.
    EXPECT_EQ(emu.eepromWord(62), 0x029A);
    EXPECT_TRUE(emu.sentBytes().empty());

    client.sendCommand({'r', 63}, 12ms);
    EXPECT_EQ(client.readExactly(1), Bytes{0x9A});
}

TEST(CommandEffects, StartLoggingIsRecordedWithoutReply)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    // The client's write time sets a lower bound, since logging cannot have started before its
    // command was written.
    const std::int64_t before = client.write({'X'});
    ASSERT_TRUE(emu.waitForCommands(1, Hang));
    EXPECT_EQ(emu.startLoggingCount(), 1);
    EXPECT_GE(emu.lastStartLoggingUs(), before);
    EXPECT_EQ(emu.pendingOutput(), 0u);
    EXPECT_TRUE(emu.sentBytes().empty());
}

TEST(CommandEffects, UnknownBytesAreLoggedAndIgnored)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    // 'Z' and 0x00 are each recorded as a separate unknown command. The 'f' after them is still
    // parsed and answered with 0x66, and nothing else is sent.
    client.write({'Z', 0x00, 'f'});
    EXPECT_EQ(client.readExactly(1), Bytes{0x66});
    ASSERT_TRUE(emu.waitForCommands(3, Hang));
    const auto cmds = emu.commands();
    EXPECT_FALSE(cmds[0].known);
    EXPECT_EQ(cmds[0].command, 'Z');
    EXPECT_FALSE(cmds[1].known);
    EXPECT_TRUE(cmds[2].known);
    EXPECT_EQ(emu.sentBytes(), Bytes{0x66});
}

TEST(CommandEffects, SweepingSamplesMoveAndStayInRange)
{
    Emulator emu;
    emu.setSweep(true);
    PtyClient client(emu.portPath());
    std::vector<Bytes> angles;
    const auto deadline = std::chrono::steady_clock::now() + Hang;
    // Keeps reading angles until two readings differ or the Hang deadline passes, with at least
    // two samples taken.
    while ((angles.size() < 2 || angles.front() == angles.back()) && std::chrono::steady_clock::now() < deadline) {
        client.write({'A'});
        angles.push_back(client.readExactly(4));
        ASSERT_EQ(angles.back().size(), 4u);
    }
    EXPECT_NE(angles.front(), angles.back());

    client.write({'a'});
    const Bytes acc = client.readExactly(6);
    ASSERT_EQ(acc.size(), 6u);
    // Each channel is rebuilt big-endian from its two bytes and must not exceed 1024 while the
    // sweep moves it.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_LE(acc[2 * ch] << 8 | acc[2 * ch + 1], 1024) << "channel " << ch;
}

} // namespace
