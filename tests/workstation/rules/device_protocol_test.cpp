/*
 * Tests the byte split of a word for sending, the live angle-word rule, and the codec for stored
 * angles.
 */
#include "workstation/rules/device_protocol.h"

#include <gtest/gtest.h>

using namespace ws;

TEST(DeviceProtocol, SplitsWordsIntoBytes)
{
    // -1 yields a high byte of 0 and a low byte of 255.
    const struct { int32_t v; int msb, lsb; } cases[] = {
        {65535, 255, 255}, {300, 1, 44}, {-1, 0, 255}, {0, 0, 0}, {256, 1, 0}, {1024, 4, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ValueToMSB(c.v), c.msb) << c.v;
        EXPECT_EQ(ValueToLSB(c.v), c.lsb) << c.v;
    }
}

TEST(DeviceProtocol, LiveAngleWordRule)
{
    const struct { int word; double x, y; } cases[] = {
        {0, 0.0, 0.0}, {32767, 180.0, 90.0}, {32768, -180.0, -90.0}, {65535, 0.0, 0.0}, {16384, 90.0, 45.0},
    };
    for (const auto &c : cases) {
        // Splits the word into a high byte (word / 256) and a low byte (word % 256), e.g. 16384
        // into 64 and 0.
        const double w = LiveAngleWord(c.word / 256, c.word % 256);
        EXPECT_DOUBLE_EQ(LiveAngleX(w), c.x) << c.word;
        EXPECT_DOUBLE_EQ(LiveAngleY(w), c.y) << c.word;
    }
    // 32768 has 65535 subtracted from it, giving -32767 rather than -32768.
    EXPECT_EQ(LiveAngleWord(128, 0), -32767);
}

TEST(DeviceProtocol, StoredAngleCodec)
{
    // -180 encodes to 32769, which ToSigned16 reads back as -32767. 32768 is one count past full
    // scale, just beyond -180 degrees.
    EXPECT_DOUBLE_EQ(AngleToInteger180(-180), 32769);
    EXPECT_DOUBLE_EQ(AngleToInteger180(180), 32767);
    EXPECT_DOUBLE_EQ(AngleToInteger90(0), 0);
    EXPECT_DOUBLE_EQ(AngleToInteger90(-90), 32769);
    EXPECT_DOUBLE_EQ(ToSigned16(32769), -32767);
    EXPECT_DOUBLE_EQ(ToSigned16(32767), 32767);
    EXPECT_DOUBLE_EQ(StoredAngleDegrees(32769, 180), -180);
    EXPECT_NEAR(StoredAngleDegrees(32768, 180), -180.00549333, 1e-8);
    EXPECT_NEAR(StoredAngleDegrees(65535, 90), -0.0027467, 1e-7);
}
