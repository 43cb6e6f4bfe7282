// The port and the rate that a number from the command line or the settings
// file selects.
#include "loader/rules/loader_state.h"

#include <gtest/gtest.h>

using namespace pintra;

TEST(LoaderState, NumbersSelectAPortAndARate)
{
    struct Case { int32_t n, selected; };
    const Case ports[] = {{0, 0}, {1, 1}, {5, 5}, {6, 0}, {-1, 0}, {2147483647, 0}, {-2147483647 - 1, 0}};
    for (const Case &c : ports) EXPECT_EQ(PortIndexFor(c.n), c.selected) << c.n;

    const Case rates[] = {{115200, 115200}, {19200, 19200}, {9600, 19200}, {0, 19200}, {-115200, 19200}};
    for (const Case &c : rates) EXPECT_EQ(BaudRateFor(c.n), c.selected) << c.n;
}
