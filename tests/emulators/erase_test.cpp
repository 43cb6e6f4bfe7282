// The erase: memory to 0xFF, a report of every page spread over the erase
// time (in bursts, or with a pause after a page, when asked), then silence;
// commands that come meanwhile are answered after it. A device may also
// ignore the command, or reset before its end; the line may lose a report or
// change one, or drop.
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

// The bytes the emulator sent, in order. Pauses and places are checked on
// the times the device planned for them: the emulator's thread may send a
// byte late on a busy machine (never early), which shortens the gap before
// the next on the real stamps.
std::vector<ByteEvent> sentEvents(const Emulator &emu)
{
    std::vector<ByteEvent> out;
    for (const ByteEvent &e : emu.traffic())
        if (e.sent)
            out.push_back(e);
    const auto early = std::count_if(out.begin(), out.end(), [](const ByteEvent &e) { return e.timeUs < e.plannedUs; });
    EXPECT_EQ(early, 0) << "bytes sent before their time";
    return out;
}

// Every page's report: the page number, high byte first, and 0x65.
Bytes pageReports(int from, int to)
{
    Bytes out;
    for (int page = from; page <= to; ++page)
        out.insert(out.end(), {static_cast<std::uint8_t>(page >> 8), static_cast<std::uint8_t>(page & 0xFF), 0x65});
    return out;
}

TEST(Erase, ErasesEveryPageAndReportsThemInOrderSpreadOverTheEraseTime)
{
    Emulator emu;
    emu.setEraseProgress(3, kEraseTime);
    emu.loadRecording(makeLinearRecording(3, 20));
    PtyClient client(emu.portPath());

    client.write({'e'});
    EXPECT_EQ(client.readExactly(kProgressBytes), pageReports(0, kPageCount - 1));
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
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
    ASSERT_TRUE(emu.waitForCommands(3, Hang));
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
    ASSERT_TRUE(emu.waitForCommands(2, Hang));
    EXPECT_EQ(emu.page(7), erasedPage()) << "a silent erase still erases";
    EXPECT_EQ(emu.pendingOutput(), 0u);
    EXPECT_EQ(emu.eraseCount(), 2);
}

// In bursts, the reports stop for the pause between two, and the erase
// takes that much longer.
TEST(Erase, ProgressInBurstsFallsSilentBetweenThem)
{
    Emulator emu;
    emu.setEraseProgress(3, kEraseTime);
    emu.setEraseBursts(3, 500ms);
    PtyClient client(emu.portPath());
    client.write({'e'});
    EXPECT_EQ(client.readExactly(kProgressBytes), pageReports(0, kPageCount - 1));
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));

    const std::vector<ByteEvent> sent = sentEvents(emu);
    ASSERT_EQ(sent.size(), kProgressBytes);
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < sent.size(); ++i)
        gaps.push_back(sent[i].plannedUs - sent[i - 1].plannedUs);
    std::sort(gaps.begin(), gaps.end(), std::greater<>());
    EXPECT_GE(gaps[1], 500000) << "two pauses";
    EXPECT_LT(gaps[2], 1000) << "and no third";
    EXPECT_EQ(sent.back().plannedUs - commandTime(emu, 'e'), std::chrono::microseconds(kEraseTime + 1s).count());
}

// A device that ignores the erase erases nothing and reports nothing; what
// a fault puts on the line for the command still goes out, late if asked.
TEST(Erase, AnIgnoredEraseLeavesThePagesAndSendsOnlyWhatAFaultAdds)
{
    Emulator emu;
    emu.setEraseProgress(3, kEraseTime);
    emu.setIgnoresErase(true);
    emu.setPage(7, Page{});
    emu.injectFault({FaultKind::Garbage, 1, 6, 'e'});
    emu.injectFault({FaultKind::Delay, 1, 300, 'e'});
    PtyClient client(emu.portPath());
    client.write({'e'});
    EXPECT_EQ(client.readExactly(6).size(), 6u);
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    EXPECT_EQ(emu.sentBytes().size(), 6u);
    const auto events = emu.traffic();
    EXPECT_GE(events.back().timeUs - commandTime(emu, 'e'), 300000);
    EXPECT_EQ(emu.page(7), Page{});
    EXPECT_EQ(emu.eraseCount(), 0);
    EXPECT_FALSE(emu.eraseInProgress());
}

// Stray bytes go out among the reports, right after the report of the page
// named, and with it: a pause of the progress that follows that page comes
// after them.
TEST(Erase, StrayBytesGoOutRightAfterTheReportOfTheirPage)
{
    Emulator emu;
    emu.setEraseProgress(3, kEraseTime);
    PtyClient client(emu.portPath());

    emu.setEraseStrayBytes(100, {0x07});
    client.write({'e'});
    Bytes expected = pageReports(0, 100);
    expected.push_back(0x07);
    const Bytes after = pageReports(101, kPageCount - 1);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(client.readExactly(expected.size()), expected);

    emu.setEraseStrayBytes(-1, {0x3A, 0x91});
    client.write({'e'});
    expected = Bytes{0x3A, 0x91};
    const Bytes all = pageReports(0, kPageCount - 1);
    expected.insert(expected.end(), all.begin(), all.end());
    EXPECT_EQ(client.readExactly(expected.size()), expected);

    // In two bursts, bytes after the first burst's last page come before the
    // pause.
    emu.setEraseBursts(2, 500ms);
    emu.setEraseStrayBytes(1023, {0x07, 0xFF, 0x65});
    emu.clearLog();
    client.write({'e'});
    EXPECT_EQ(client.readExactly(kProgressBytes + 3).size(), kProgressBytes + 3);
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    const std::vector<ByteEvent> sent = sentEvents(emu);
    ASSERT_EQ(sent.size(), kProgressBytes + 3);
    const std::size_t stray = 3 * 1024;
    EXPECT_EQ(sent[stray].byte, 0x07);
    EXPECT_EQ(sent[stray + 2].byte, 0x65);
    EXPECT_EQ(sent[stray + 2].plannedUs, sent[stray - 1].plannedUs) << "with page 1023's report";
    EXPECT_GE(sent[stray + 3].plannedUs - sent[stray + 2].plannedUs, 500000) << "then the pause";

    emu.setEraseStrayBytes(100, {});
    emu.setEraseBursts(1, 0ms);
    client.write({'e'});
    EXPECT_EQ(client.readExactly(kProgressBytes), pageReports(0, kPageCount - 1));
}

// A pause after a page: the reports stop right after that page's report and
// the stray bytes that go with it, for that long, and nowhere else.
TEST(Erase, APauseAfterAPageComesAfterItsReportAndItsStrayBytes)
{
    Emulator emu;
    emu.setEraseProgress(3, kEraseTime);
    emu.setErasePause(1000, 500ms);
    emu.setEraseStrayBytes(1000, {0x07, 0xFF, 0x65});
    PtyClient client(emu.portPath());
    client.write({'e'});
    Bytes expected = pageReports(0, 1000);
    expected.insert(expected.end(), {0x07, 0xFF, 0x65});
    const Bytes after = pageReports(1001, kPageCount - 1);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(client.readExactly(expected.size()), expected);
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));

    const std::vector<ByteEvent> sent = sentEvents(emu);
    ASSERT_EQ(sent.size(), expected.size());
    const auto gapBefore = [&](std::size_t i) { return sent[i].plannedUs - sent[i - 1].plannedUs; };
    std::size_t longest = 1;
    for (std::size_t i = 1; i < sent.size(); ++i)
        if (gapBefore(i) > gapBefore(longest))
            longest = i;
    EXPECT_EQ(longest, 3u * 1001 + 3) << "the pause follows the stray bytes after page 1000's report";
    EXPECT_GE(gapBefore(longest), 500000);
    EXPECT_EQ(sent.back().plannedUs - commandTime(emu, 'e'), std::chrono::microseconds(kEraseTime + 500ms).count());
}

// What the line carries in place of a report: another byte instead of one,
// or nothing; every report is back once the changes are cleared.
TEST(Erase, AReportCanBeChangedOrLostOnTheLine)
{
    Emulator emu;
    emu.setEraseProgress(3, kEraseTime);
    emu.replaceEraseReport(2045, {0x07, 0xFF, 0x65}); // 07 FD 65 with a bit flipped
    for (int page : {700, 701, 702})
        emu.replaceEraseReport(page, {});
    PtyClient client(emu.portPath());
    client.write({'e'});
    Bytes expected = pageReports(0, 699);
    for (const Bytes &part : {pageReports(703, 2044), Bytes{0x07, 0xFF, 0x65}, pageReports(2046, kPageCount - 1)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(client.readExactly(expected.size()), expected);
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    EXPECT_EQ(emu.sentBytes().size(), expected.size());

    emu.clearEraseReportChanges();
    client.write({'e'});
    EXPECT_EQ(client.readExactly(kProgressBytes), pageReports(0, kPageCount - 1));
}

// A device that resets during its erase: its reports up to the page named,
// then nothing more of the erase; the pages after it keep what they held, and
// it answers again at once (an erase of 20 s would hold the reply that long).
TEST(Erase, ADeviceThatResetsSendsNothingMoreOfItsErase)
{
    Emulator emu;
    emu.setEraseProgress(3, 20s);
    emu.setEraseStopsAfter(100);
    emu.setPage(50, Page{});
    emu.setPage(101, Page{});
    PtyClient client(emu.portPath());
    client.write({'e'});
    EXPECT_EQ(client.readExactly(3 * 101), pageReports(0, 100));
    ASSERT_TRUE(emu.waitForOutputDrained(Hang));
    client.sendCommand({'r', 30}, 12ms);
    EXPECT_EQ(client.readExactly(1), Bytes{3});
    EXPECT_EQ(emu.sentBytes().size(), 3u * 101 + 1);
    EXPECT_FALSE(emu.eraseInProgress());
    EXPECT_EQ(emu.page(50), erasedPage());
    EXPECT_EQ(emu.page(101), Page{});
    EXPECT_EQ(emu.eraseCount(), 1);
}

// The device drops the line a set time after a page's report falls due, on
// the erase's own schedule whenever its thread wakes: in the pause between
// two bursts, or with the report itself. What fell due before goes out,
// nothing after.
TEST(Erase, TheLineDropsOnTheEraseScheduleAfterAPage)
{
    const struct {
        const char *when;
        int bursts;
        int page;
        std::chrono::milliseconds later;
    } cases[] = {
        {"in the pause between two bursts", 2, 1023, 300ms},
        {"with a report, mid-burst", 1, 100, 0ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        Emulator emu;
        emu.setEraseProgress(3, kEraseTime);
        emu.setEraseBursts(c.bursts, 500ms);
        emu.setEraseHangUp(c.page, c.later);
        PtyClient client(emu.portPath());
        client.write({'e'});
        ASSERT_TRUE(eventually([&] { return emu.isHungUp(); }));
        const std::int64_t seenUs = Emulator::nowUs();
        const std::vector<ByteEvent> sent = sentEvents(emu);
        Bytes bytes;
        for (const ByteEvent &e : sent)
            bytes.push_back(e.byte);
        EXPECT_EQ(bytes, pageReports(0, c.page));
        ASSERT_FALSE(sent.empty());
        EXPECT_GE(seenUs - sent.back().plannedUs, std::chrono::microseconds(c.later).count()) << "dropped early";
    }
}

} // namespace
