/*
 * Checks DecodeOnboardParameters on five-byte replies: the two tare words convert to degrees by
 * the same rule as live angle samples, and the fifth byte is the update time increment. Replies of
 * any other length are refused and leave the set untouched. The cells read are 14 to 17 and 30.
 */
#include "workstation/rules/onboard_parameters.h"

#include <gtest/gtest.h>

using namespace ws;

TEST(ConnectDecode, TareWordsFollowTheLiveRule)
{
    struct Case { std::vector<uint8_t> reply; double x, y, update; };
    const Case cases[] = {
        {{0x80, 0x00, 0x80, 0x00, 3}, -180.0, -90.0, 3},
        {{0xFF, 0xFF, 0xFF, 0xFF, 255}, 0.0, 0.0, 255},
        {{0x7F, 0xFF, 0x7F, 0xFF, 1}, 180.0, 90.0, 1},
        {{0x40, 0x00, 0x40, 0x00, 0}, 90.0, 45.0, 0},
        {{0x00, 0x00, 0x00, 0x00, 9}, 0.0, 0.0, 9},
    };
    for (const Case &c : cases) {
        DeviceParameterSet set;
        ASSERT_TRUE(DecodeOnboardParameters(QByteArray(reinterpret_cast<const char *>(c.reply.data()), 5), set));
        EXPECT_DOUBLE_EQ(set.XTare, c.x);
        EXPECT_DOUBLE_EQ(set.YTare, c.y);
        EXPECT_EQ(set.UpdateTimeIncrement, c.update);
    }
    for (int length : {0, 4, 6}) {
        DeviceParameterSet set;
        set.XTare = 7;
        // 0, 4 and 6 bytes bracket the five-byte reply; XTare staying 7 shows a refused reply
        // writes nothing.
        EXPECT_FALSE(DecodeOnboardParameters(QByteArray(length, '\x01'), set)) << length;
        EXPECT_EQ(set.XTare, 7);
    }
    EXPECT_EQ(OnboardParameterCells(), (std::vector<int>{14, 15, 16, 17, 30}));
}
