// The erase: memory to 0xFF, progress bytes spread over the erase time, then
// silence; commands that come meanwhile are answered after it.
#include "emulator.h"
#include "pty_client.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kestrava;
using namespace emutest;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr auto kEraseTime = 400ms;
constexpr std::size_t kProgressBytes = 3 * kPageCount;

std::int64_t commandTime(const Emulator &emu, std::uint8_t command)
{
    for (const CommandRecord &c : emu.commands())
        if (c.command == command)
            return c.timesUs.back();
    return -1;
}

TEST(Erase, ErasesEveryPageAndSendsThreeBytesPerPageSpreadOverTheEraseTime)
{
    Emulator emu;
    emu.setEraseProgress(3, kEraseTime);
    emu.loadRecording(makeLinearRecording(3, 20));
    PtyClient client(emu.portPath());

    client.write({'e'});
    EXPECT_EQ(client.readExactly(kProgressBytes).size(), kProgressBytes);
    ASSERT_TRUE(emu.waitForOutputDrained(10s));
    EXPECT_EQ(emu.sentBytes().size(), kProgressBytes) << "silent after the progress";
    EXPECT_EQ(emu.eraseCount(), 1);
    for (int n : {0, 1, 20, 21, kPageCount - 1})
        EXPECT_EQ(emu.page(n), erasedPage()) << "page " << n;

    // Never early: at most half the bytes before half the erase time, the
    // last one not before its end.
    const std::int64_t start = commandTime(emu, 'e');
    const std::int64_t halfway = start + std::chrono::microseconds(kEraseTime).count() / 2;
    const auto events = emu.traffic();
    const auto earlyBytes = std::count_if(events.begin(), events.end(),
                                          [&](const ByteEvent &e) { return e.sent && e.timeUs < halfway; });
    EXPECT_LE(earlyBytes, static_cast<long>(kProgressBytes / 2 + 3));
    EXPECT_GE(events.back().timeUs - start, std::chrono::microseconds(kEraseTime).count());
}

TEST(Erase, StartLoggingDuringTheEraseIsRecordedAndReadsWaitForItsEnd)
{
    Emulator emu;
    emu.setEraseProgress(3, kEraseTime);
    PtyClient client(emu.portPath());
    client.write({'e'});
    client.write({'X'});
    client.sendCommand({'r', 30}, 12ms);
    ASSERT_TRUE(emu.waitForCommands(3, 10s));
    EXPECT_EQ(emu.startLoggingCount(), 1);

    const Bytes all = client.readExactly(kProgressBytes + 1);
    ASSERT_EQ(all.size(), kProgressBytes + 1);
    EXPECT_EQ(all.back(), 3) << "the read's reply comes after the progress bytes";
}

TEST(Erase, BytesPerPageAndSilenceAreSettable)
{
    Emulator emu;
    emu.setEraseProgress(1, 50ms);
    PtyClient client(emu.portPath());
    client.write({'e'});
    EXPECT_EQ(client.readExactly(kPageCount).size(), static_cast<std::size_t>(kPageCount));

    emu.setPage(7, Page{});
    emu.injectFault({FaultKind::Silence, 1, 0, 'e'});
    client.write({'e'});
    ASSERT_TRUE(emu.waitForCommands(2, 10s));
    EXPECT_EQ(emu.page(7), erasedPage()) << "a silent erase still erases";
    EXPECT_EQ(emu.pendingOutput(), 0u);
    EXPECT_EQ(emu.eraseCount(), 2);
}

} // namespace
