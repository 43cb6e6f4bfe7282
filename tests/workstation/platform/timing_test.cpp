/*
 * Checks that Delay returns at once for zero or negative times and otherwise blocks for at least
 * the time asked.
 */
#include "workstation/platform/timing.h"

#include <gtest/gtest.h>
#include <chrono>

using namespace ws;

TEST(Timing, DelayWaitsAtLeastTheTime)
{
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    Delay(0);
    Delay(-5);
    auto t1 = clock::now();
    Delay(12);
    auto t2 = clock::now();
    EXPECT_LT(t1 - t0, std::chrono::milliseconds(5));
    EXPECT_GE(t2 - t1, std::chrono::milliseconds(12));
}
