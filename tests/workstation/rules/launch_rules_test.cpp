// The launch's rules without a device: the launch-time cells and the erase,
// tick by tick.
#include "workstation/rules/launch_rules.h"

#include <gtest/gtest.h>

#include <ostream>

using ws::rec::EraseTick;
using ws::rec::EraseTickOutcome;
using ws::rec::EraseWatch;
using ws::rec::FirstEraseProgressLimitMs;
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

TEST(LaunchRules, EraseProgressByByteCount)
{
    EraseWatch watch;
    const struct { int n; EraseTickOutcome outcome; double countAfter; } ticks[] = {
        {125, {Step::Progress, 41}, 123}, {40, {Step::Progress, 54}, 161}, {43, {Step::Progress, 67}, 202},
        {4, {Step::Progress, 68}, 204},   {3, {Step::Over}, 204},
    };
    for (const auto &t : ticks) {
        EXPECT_EQ(EraseTick(watch, t.n, 1250, false), t.outcome) << t.n;
        EXPECT_EQ(watch.byteCount, t.countAfter);
    }
    // Near the last page: 6142 / 3 gives 2047 without the cap, 6143 would round to 2048.
    for (double before : {6140.0, 6141.0, 60000.0}) {
        EraseWatch high{before, true};
        EXPECT_EQ(EraseTick(high, 4, 9000, false), (EraseTickOutcome{Step::Progress, 2047})) << before;
    }
}

// Before the first progress, a quiet tick is no end: the launch waits for
// it up to the limit. Once progress has begun, a tick of fewer than 4 bytes
// ends the erase whenever it comes. A lost line ends it in any state.
TEST(LaunchRules, EraseEndsOnlyAfterItsProgressHasBegun)
{
    const int limit = FirstEraseProgressLimitMs;
    const struct { const char *what; bool begun; int n; int ms; bool lost; Step step; } cases[] = {
        {"first tick, nothing yet", false, 0, 1250, false, Step::Waiting},
        {"stray bytes are no progress", false, 3, 1250, false, Step::Waiting},
        {"just inside the limit", false, 0, limit - 1, false, Step::Waiting},
        {"at the limit", false, 0, limit, false, Step::NotConfirmed},
        {"long after the limit", false, 2, 60000, false, Step::NotConfirmed},
        {"late progress, inside the limit", false, 4, limit - 1, false, Step::Progress},
        {"late progress, after the limit", false, 200, limit + 2000, false, Step::Progress},
        {"quiet after progress, first tick", true, 0, 1250, false, Step::Over},
        {"quiet after progress, late", true, 3, 60000, false, Step::Over},
        {"lost before progress", false, 0, 1250, true, Step::LineLost},
        {"lost during progress", true, 0, 3000, true, Step::LineLost},
    };
    for (const auto &c : cases) {
        EraseWatch watch{c.begun ? 300.0 : 0.0, c.begun};
        const EraseWatch before = watch;
        EXPECT_EQ(EraseTick(watch, c.n, c.ms, c.lost).step, c.step) << c.what;
        if (c.step == Step::Progress)
            EXPECT_TRUE(watch.begun) << c.what;
        else
            EXPECT_EQ(watch.byteCount, before.byteCount) << c.what;
    }
}
