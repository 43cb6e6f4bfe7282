// The launch's rules without a device: the launch-time cells and the erase,
// tick by tick, as scripts of what each tick found.
#include "workstation/rules/launch_rules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

using ws::rec::EraseTick;
using ws::rec::EraseTickOutcome;
using ws::rec::EraseWatch;
using ws::rec::EraseProgressLimitMs;
using ws::rec::EraseReportWindow;
using Step = EraseTickOutcome::Step;

namespace ws::rec {
std::ostream &operator<<(std::ostream &os, const EraseTickOutcome &o)
{
    return os << "step " << int(o.step) << " page " << o.page;
}
} // namespace ws::rec

TEST(LaunchRules, LaunchTimeCellsFromOneReading)
{
    const auto cells = ws::rec::LaunchTimeCells(QDateTime(QDate(2006, 3, 7), QTime(9, 5, 30)));
    const int expected[][2] = {{103, 7}, {104, 7}, {105, 214}, {106, 9}, {107, 5}, {108, 30}, {109, 3}};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(cells[k].address, expected[k][0]);
        EXPECT_EQ(cells[k].value, expected[k][1]) << cells[k].address;
    }
    const auto midnight = ws::rec::LaunchTimeCells(QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0)));
    EXPECT_EQ(midnight[0].value, 31);
    EXPECT_EQ(midnight[3].value, 0);
    EXPECT_EQ(midnight[6].value, 12);
}

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// The reports of the pages from .. to, as the device sends them.
QByteArray reports(int from, int to)
{
    QByteArray out;
    for (int page = from; page <= to; ++page)
        out += bytes({page >> 8, page & 0xFF, 0x65});
    return out;
}

struct Tick {
    QByteArray bytes;
    int ms; // since the erase command
    EraseTickOutcome outcome;
    bool lost = false;
};

struct Script {
    const char *what;
    std::vector<Tick> ticks;
};

void play(const Script &script)
{
    SCOPED_TRACE(script.what);
    EraseWatch watch;
    int k = 0;
    for (const Tick &t : script.ticks)
        EXPECT_EQ(EraseTick(watch, t.bytes, t.ms, t.lost), t.outcome) << "tick " << k++;
}

const EraseTickOutcome Waiting{Step::Waiting};
const EraseTickOutcome Over{Step::Over};
const EraseTickOutcome NoProgress{Step::NoProgress};
const EraseTickOutcome NeverQuiet{Step::NeverQuiet};
EraseTickOutcome stoppedAt(int p) { return {Step::ProgressStopped, p}; }
const EraseTickOutcome LineLost{Step::LineLost};
EraseTickOutcome page(int p) { return {Step::Progress, p}; }

const int Limit = EraseProgressLimitMs;

} // namespace

// The page reached is the last page reported, whatever the number of bytes
// a tick finds; a report cut between two ticks is whole on the second.
TEST(LaunchRules, EraseProgressIsThePageLastReported)
{
    const Script scripts[] = {
        {"reports in whole ticks",
         {{reports(0, 40), 1250, page(40)}, {reports(41, 300), 1500, page(300)}, {reports(301, 301), 1750, page(301)}}},
        {"a report cut after its first byte, then after its second",
         {{reports(0, 9) + bytes({0}), 1250, page(9)},
          {bytes({10, 0x65, 0}), 1500, page(10)},
          {bytes({11}), 1750, Waiting},
          {bytes({0x65}), 2000, page(11)}}},
        {"page numbers past 255 carry their high byte",
         {{reports(0, 700), 1250, page(700)}, {reports(701, 1800), 1500, page(1800)}}},
        {"the whole erase in one tick", {{reports(0, 2047), 1250, page(2047)}, {{}, 1500, Over}}},
    };
    for (const Script &s : scripts)
        play(s);
}

// Bytes that are not page reports are no progress: a device that ignored the
// erase and sent something else is not taken for one that erased. Around
// them the reports are found again.
TEST(LaunchRules, BytesThatAreNoPageReportAreNoProgress)
{
    const QByteArray stray = bytes({0x3A, 0x91, 0x07, 0xFF, 0x12, 0x00});
    const Script scripts[] = {
        {"six stray bytes at once, then quiet",
         {{stray, 1250, Waiting}, {{}, 1500, Waiting}, {{}, Limit - 1, Waiting}, {{}, Limit, NoProgress}}},
        {"six stray bytes 3 s late",
         {{{}, 1250, Waiting}, {stray, 3000, Waiting}, {{}, 3250, Waiting}, {{}, Limit, NoProgress}}},
        {"stray bytes before, between and inside the reports",
         {{stray + reports(0, 5), 1250, page(5)},
          {bytes({0x65, 0x65}) + reports(6, 6) + stray + reports(7, 8), 1500, page(8)},
          {bytes({0, 9}) + stray + bytes({0x65}) + reports(10, 10), 1750, page(10)}}},
        {"the mark after a page beyond the memory",
         {{bytes({0x08, 0x00, 0x65, 0xFF, 0xFF, 0x65}), 1250, Waiting}, {bytes({0x65, 0x65, 0x65}), 1500, Waiting}}},
        {"a page reported again or one already passed",
         {{reports(0, 100), 1250, page(100)},
          {reports(100, 100) + reports(57, 57), 1500, Waiting},
          {reports(101, 101), 1750, page(101)}}},
    };
    for (const Script &s : scripts)
        play(s);
}

// The erase is over on the first quiet tick after the last page. A quiet
// tick before it is a pause, waited out up to the limit from the last report;
// so are bytes after the last page that keep the line from falling quiet. At
// the limit the outcome says how far the erase was seen: no report at all,
// reports that stopped at a page, or a line that never fell quiet after the
// last page. A lost line ends the erase in any state.
TEST(LaunchRules, EraseEndsOnlyOnAQuietLineAfterTheLastPage)
{
    const Script scripts[] = {
        {"quiet from the start", {{{}, 1250, Waiting}, {{}, Limit - 1, Waiting}, {{}, Limit, NoProgress}}},
        {"a first report late within the limit", {{{}, 1250, Waiting}, {reports(0, 2), Limit - 1, page(2)}}},
        {"a pause of 2 s mid-erase",
         {{reports(0, 1000), 1250, page(1000)},
          {{}, 1500, Waiting},
          {{}, 3250, Waiting},
          {reports(1001, 2047), 3500, page(2047)},
          {{}, 3750, Over}}},
        {"a pause just short of the limit, then one at it",
         {{reports(0, 500), 2000, page(500)},
          {{}, 2000 + Limit - 1, Waiting},
          {reports(501, 900), 2000 + Limit, page(900)},
          {{}, 2000 + 2 * Limit, stoppedAt(900)}}},
        {"the last page reported, then stray bytes, then quiet",
         {{reports(0, 2047), 1250, page(2047)}, {bytes({0x11}), 1500, Waiting}, {{}, 1750, Over}}},
        {"the last page reported, and the line never falls quiet",
         {{reports(0, 2047), 1250, page(2047)},
          {bytes({0x11}), 1250 + Limit - 1, Waiting},
          {bytes({0x11}), 1250 + Limit, NeverQuiet}}},
        {"lost before any report", {{{}, 1250, LineLost, true}}},
        {"lost during the progress", {{reports(0, 9), 1250, page(9)}, {reports(10, 20), 1500, LineLost, true}}},
        {"lost after the last page", {{reports(0, 2047), 1250, page(2047)}, {{}, 1500, LineLost, true}}},
    };
    for (const Script &s : scripts)
        play(s);
}

// A report counts only for the next page or up to EraseReportWindow pages on
// (page 0 first): up to three reports lost in a row are ridden over. Three
// bytes that do not count are not taken as a report: the reading slides on
// by one byte, so that the true reports after stray bytes are found again.
// The last page has a rule of its own (below).
TEST(LaunchRules, AReportCountsOnlyForTheNextPageOrAFewPagesOn)
{
    ASSERT_EQ(EraseReportWindow, 4);
    const Script scripts[] = {
        {"reports lost on the line, up to three in a row",
         {{reports(0, 10), 1250, page(10)},
          {reports(12, 12), 1500, page(12)},
          {reports(16, 16) + reports(18, 30), 1750, page(30)},
          {reports(35, 35), 2000, Waiting},
          {reports(31, 31), 2250, page(31)}}},
        {"the first report: page 0 to 3", {{reports(3, 5), 1250, page(5)}}},
        {"the first report beyond page 3",
         {{reports(4, 9), 1250, Waiting}, {reports(10, 20), 1500, Waiting}, {{}, Limit, NoProgress}}},
        {"four reports lost in a row: the progress stops there",
         {{reports(0, 10), 1250, page(10)},
          {reports(15, 40), 1500, Waiting},
          {reports(41, 60), 1750, Waiting},
          {{}, 1250 + Limit, stoppedAt(10)}}},
        {"stray 07 FF 65 mid-erase, then a pause: no last page",
         {{reports(0, 1023) + bytes({0x07, 0xFF, 0x65}), 1250, page(1023)},
          {{}, 1500, Waiting},
          {{}, 3250, Waiting},
          {reports(1024, 2047), 3500, page(2047)},
          {{}, 3750, Over}}},
        {"a device that restarts and replays its reports, then 07 FF 65",
         {{reports(0, 500), 1250, page(500)},
          {reports(0, 300), 1500, Waiting},
          {reports(2047, 2047), 1750, Waiting},
          {{}, 2000, Waiting},
          {reports(301, 700), 2250, page(700)}}},
        {"a stray byte before page 101's report (07 00 65 65)",
         {{reports(0, 100) + bytes({0x07}) + reports(101, 101), 1250, page(101)},
          {reports(102, 300), 1500, page(300)}}},
        {"the same, the stray byte and the report cut between two ticks",
         {{reports(0, 100) + bytes({0x07, 0x00}), 1250, page(100)},
          {bytes({0x65, 0x65}) + reports(102, 102), 1500, page(102)}}},
        {"the same after page 100's report was lost",
         {{reports(0, 99) + bytes({0x07}) + reports(101, 101), 1250, page(101)}}},
        {"a stray byte before the report of page 357 (01 65 65)",
         {{reports(0, 356) + bytes({0x01}) + reports(357, 400), 1250, page(400)}}},
        {"no page past the last one, however near",
         {{reports(0, 2046) + bytes({0x08, 0x00, 0x65}), 1250, page(2046)}, {{}, 1500, Waiting}}},
    };
    for (const Script &s : scripts)
        play(s);
}

// The last page counts only right after page 2046 has counted: only then is
// its report sure to be the device's own. Anything else that reads 07 FF 65
// near the end (stray bytes, or a report of another page with a bit flipped)
// is passed over; the true reports that follow it end the erase, and a
// device that sends nothing more is told as stopped at the page it last
// reported. The cost: a lost report of page 2046 leaves the erase not
// confirmed. Lost reports before it are still ridden over.
TEST(LaunchRules, TheLastPageCountsOnlyRightAfterPage2046)
{
    const QByteArray lastPage = bytes({0x07, 0xFF, 0x65});
    const Script scripts[] = {
        {"the last two reports in ticks of their own",
         {{reports(0, 2045), 1250, page(2045)},
          {reports(2046, 2046), 1500, page(2046)},
          {reports(2047, 2047), 1750, page(2047)},
          {{}, 2000, Over}}},
        {"stray 07 FF 65 after page 2043, a pause, then the true reports",
         {{reports(0, 2043) + lastPage, 1250, page(2043)},
          {{}, 1500, Waiting},
          {{}, 2750, Waiting},
          {reports(2044, 2047), 3000, page(2047)},
          {{}, 3250, Over}}},
        {"stray 07 FF 65 after page 2045, a pause, then the true reports",
         {{reports(0, 2045) + lastPage, 1250, page(2045)},
          {{}, 1500, Waiting},
          {{}, 2750, Waiting},
          {reports(2046, 2047), 3000, page(2047)},
          {{}, 3250, Over}}},
        {"page 2045's report read as 2047's (07 FD 65 as 07 FF 65), then nothing",
         {{reports(0, 2044) + lastPage, 1250, page(2044)},
          {{}, 1500, Waiting},
          {{}, 1250 + Limit - 1, Waiting},
          {{}, 1250 + Limit, stoppedAt(2044)}}},
        {"three reports lost just before page 2046",
         {{reports(0, 2042), 1250, page(2042)}, {reports(2046, 2047), 1500, page(2047)}, {{}, 1750, Over}}},
        {"page 2046's report lost: not confirmed",
         {{reports(0, 2045), 1250, page(2045)},
          {reports(2047, 2047), 1500, Waiting},
          {{}, 1750, Waiting},
          {{}, 1250 + Limit, stoppedAt(2045)}}},
    };
    for (const Script &s : scripts)
        play(s);
}
