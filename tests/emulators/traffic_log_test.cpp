// The traffic log: every byte with the time it arrived or left, and the
// commands parsed from it, so that tests can assert order and spacing.
#include "emulator.h"
#include "pty_client.h"

#include <gtest/gtest.h>

using namespace kestrava;
using namespace emutest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Sends each byte only once the emulator has logged the one before, so the
// times of the bytes are pinned between the client's own writes.
std::vector<std::int64_t> sendLockstep(PtyClient &client, const Emulator &emu, const Bytes &bytes)
{
    std::vector<std::int64_t> written;
    for (std::uint8_t b : bytes) {
        const std::size_t before = emu.receivedCount();
        written.push_back(client.write({b}));
        eventually([&] { return emu.receivedCount() > before; });
    }
    return written;
}

TEST(TrafficLog, StampsEveryByteOfACommandWhenItArrives)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    const auto written = sendLockstep(client, emu, {'p', 62, 2, 'p', 63, 0x9A});
    ASSERT_TRUE(emu.waitForCommands(2, Hang));

    const auto cmds = emu.commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].bytes(), (Bytes{'p', 62, 2}));
    EXPECT_EQ(cmds[1].bytes(), (Bytes{'p', 63, 0x9A}));
    std::vector<std::int64_t> stamps = cmds[0].timesUs;
    stamps.insert(stamps.end(), cmds[1].timesUs.begin(), cmds[1].timesUs.end());
    ASSERT_EQ(stamps.size(), written.size());
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        EXPECT_GE(stamps[i], written[i]) << "byte " << i;
        if (i + 1 < written.size()) {
            EXPECT_LE(stamps[i], written[i + 1]) << "byte " << i << " stamped late";
        }
    }
    EXPECT_EQ(cmds[0].spanUs(), stamps[2] - stamps[0]);
}

TEST(TrafficLog, RecordsRepliesAfterTheirCommandInOrder)
{
    Emulator emu;
    PtyClient client(emu.portPath());
    client.sendCommand({'r', 2}, 12ms);
    EXPECT_EQ(client.readExactly(1).size(), 1u);
    client.write({'l'});
    EXPECT_EQ(client.readExactly(2).size(), 2u);

    const auto events = emu.traffic();
    ASSERT_EQ(events.size(), 6u);
    const bool directions[] = {false, false, true, false, true, true};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].sent, directions[i]) << "event " << i;
        if (i > 0) {
            EXPECT_GE(events[i].timeUs, events[i - 1].timeUs);
        }
    }
    EXPECT_EQ(emu.receivedBytes(), (Bytes{'r', 2, 'l'}));
    EXPECT_EQ(emu.sentBytes(), (Bytes{0x01, 0x08, 0x34}));
    // A reply is planned for when its command is in, and leaves then or
    // later; a byte received is planned as it came.
    const std::int64_t planned[] = {events[0].timeUs, events[1].timeUs, events[1].timeUs,
                                    events[3].timeUs, events[3].timeUs, events[3].timeUs};
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].plannedUs, planned[i]) << "event " << i;

    emu.clearLog();
    EXPECT_TRUE(emu.traffic().empty());
    EXPECT_EQ(emu.commandCount(), 0u);
}

TEST(TrafficLog, WaitForCommandsGivesUpAtItsDeadline)
{
    Emulator emu;
    EXPECT_FALSE(emu.waitForCommands(1, 20ms));
}

TEST(TrafficLog, ListenerHearsCommandsAndReplies)
{
    // What the listener writes into outlives the emulator: its thread still
    // tells of the port's closing while the test ends.
    std::mutex m;
    std::vector<std::string> lines;
    Emulator emu;
    emu.setListener([&](const std::string &line) {
        std::lock_guard lock(m);
        lines.push_back(line);
    });
    PtyClient client(emu.portPath());
    client.sendCommand({'r', 30}, 12ms);
    EXPECT_EQ(client.readExactly(1).size(), 1u);
    ASSERT_TRUE(emu.waitForSent(1, Hang));
    std::lock_guard lock(m);
    EXPECT_EQ(lines, (std::vector<std::string>{"port opened", "rx 'r' 30", "tx 03"}));
}

TEST(Pacing, DeliversNoSoonerThanTheLine)
{
    Emulator emu({"", Emulator::kLineBaud});
    PtyClient client(emu.portPath());
    client.sendCommand({'d', 0, 1}, 12ms);
    ASSERT_EQ(client.readExactly(kPageSize).size(), static_cast<std::size_t>(kPageSize));

    const std::int64_t requested = emu.commands().at(0).timesUs.back();
    std::vector<std::int64_t> sent;
    for (const ByteEvent &e : emu.traffic())
        if (e.sent)
            sent.push_back(e.timeUs);
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(kPageSize));
    // The request's last byte crosses the line first, then each reply byte.
    const std::int64_t byteUs = 521; // ten bit times at 19200 baud
    for (std::size_t i = 0; i < sent.size(); ++i)
        ASSERT_GE(sent[i] - requested, static_cast<std::int64_t>(i + 2) * byteUs) << "byte " << i;
}

} // namespace
