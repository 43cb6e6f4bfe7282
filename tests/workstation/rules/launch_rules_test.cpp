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
const EraseTickOutcome NotConfirmed{Step::NotConfirmed};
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
         {{reports(250, 700), 1250, page(700)}, {reports(701, 1800), 1500, page(1800)}}},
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
         {{stray, 1250, Waiting}, {{}, 1500, Waiting}, {{}, Limit - 1, Waiting}, {{}, Limit, NotConfirmed}}},
        {"six stray bytes 3 s late",
         {{{}, 1250, Waiting}, {stray, 3000, Waiting}, {{}, 3250, Waiting}, {{}, Limit, NotConfirmed}}},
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
// so are bytes after the last page that keep the line from falling quiet. A
// lost line ends the erase in any state.
TEST(LaunchRules, EraseEndsOnlyOnAQuietLineAfterTheLastPage)
{
    const Script scripts[] = {
        {"quiet from the start", {{{}, 1250, Waiting}, {{}, Limit - 1, Waiting}, {{}, Limit, NotConfirmed}}},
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
          {{}, 2000 + 2 * Limit, NotConfirmed}}},
        {"the last page reported, then stray bytes, then quiet",
         {{reports(0, 2047), 1250, page(2047)}, {bytes({0x11}), 1500, Waiting}, {{}, 1750, Over}}},
        {"the last page reported, and the line never falls quiet",
         {{reports(0, 2047), 1250, page(2047)},
          {bytes({0x11}), 1250 + Limit - 1, Waiting},
          {bytes({0x11}), 1250 + Limit, NotConfirmed}}},
        {"lost before any report", {{{}, 1250, LineLost, true}}},
        {"lost during the progress", {{reports(0, 9), 1250, page(9)}, {reports(10, 20), 1500, LineLost, true}}},
        {"lost after the last page", {{reports(0, 2047), 1250, page(2047)}, {{}, 1500, LineLost, true}}},
    };
    for (const Script &s : scripts)
        play(s);
}
