/*
 * Checks the rules that turn raw device reply bytes into live readings and back: accelerometer
 * counts, tilt-angle samples, tare bytes, and DAC slider values with their cell addresses. Each
 * test feeds fixed tables of bytes or numbers and compares every derived field.
 */
#include "common/runtime_error.h"
#include "workstation/rules/live_conversions.h"

#include <gtest/gtest.h>

using namespace ws;

namespace {
// Each int is cut to a char, so values 128 to 255 go in as their byte pattern and the reply can
// hold any byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
} // namespace

TEST(LiveConversions, AccelerometerCountsAreWordsHighByteFirst)
{
    // Each channel is high byte times 256 plus low byte: {0,200} gives 200, {1,44} gives 256+44 =
    // 300, {4,0} gives 1024.
    const AccelerometerCounts c = AccelerometerCountsFrom(bytes({0, 200, 1, 44, 4, 0}));
    EXPECT_EQ(c.x, 200);
    EXPECT_EQ(c.y, 300);
    EXPECT_EQ(c.z, 1024);
    EXPECT_EQ(AccelerometerCountsFrom(bytes({127, 255, 0, 0, 0, 0})).x, 32767);
}

TEST(LiveConversions, AHighByteOf128OrMoreOverflowsInAnyChannel)
{
    // Each reply has a high byte of 128 or more in a different channel (x, y, then z), and every
    // one must raise err::Overflow rather than return counts.
    for (const QByteArray &reply : {bytes({128, 0, 0, 0, 0, 0}), bytes({0, 0, 255, 255, 0, 0}),
                                    bytes({0, 0, 0, 0, 200, 1})}) {
        try {
            AccelerometerCountsFrom(reply);
            ADD_FAILURE() << "no error for " << reply.toHex().constData();
        } catch (const RuntimeError &e) {
            EXPECT_EQ(e.number(), err::Overflow);
        }
    }
}

TEST(LiveConversions, AngleSamples)
{
    const struct {
        int hx, lx, hy, ly;
        int wordX, wordY;
        double reducedX, reducedY, degX, degY;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {127, 255, 127, 255, 32767, 32767, 32767, 32767, 180, 90},
        {128, 0, 128, 0, 32768, 32768, -32767, -32767, -180, -90},
        {255, 255, 255, 255, 65535, 65535, 0, 0, 0, 0},
        {64, 0, 64, 0, 16384, 16384, 16384, 16384, 90, 45},
        {253, 232, 0, 1, 65000, 1, -535, 1, -2.9, 0},
    };
    // Per the table, the word is hx*256+lx; words above 32767 reduce to word-65535, so 65000 gives
    // -535 and 65535 gives 0. Degrees scale the reduced word so 32767 is 180 for X and 90 for Y,
    // rounded to one decimal: -535*180/32767 is about -2.94, which gives -2.9.
    for (const auto &c : cases) {
        const AngleSample s = AngleSampleFrom(bytes({c.hx, c.lx, c.hy, c.ly}));
        EXPECT_EQ(s.wordX, c.wordX);
        EXPECT_EQ(s.wordY, c.wordY);
        EXPECT_DOUBLE_EQ(s.reducedX, c.reducedX) << c.wordX;
        EXPECT_DOUBLE_EQ(s.reducedY, c.reducedY) << c.wordY;
        EXPECT_DOUBLE_EQ(s.degreesX, c.degX) << c.wordX;
        EXPECT_DOUBLE_EQ(s.degreesY, c.degY) << c.wordY;
    }
}

TEST(LiveConversions, TareBytes)
{
    // A shown value of zero or more is split straight into high and low bytes (65000 gives
    // 253,232). A negative value gets 65536 added first, so -1 gives 255,255 and -535 gives 65001,
    // which is 253,233.
    const struct { double shown, high, low; } cases[] = {
        {65000, 253, 232}, {0, 0, 0}, {32768, 128, 0}, {255, 0, 255}, {-1, 255, 255}, {-535, 253, 233},
    };
    for (const auto &c : cases) {
        const double w = TareWord(c.shown);
        EXPECT_EQ(TareHighByte(w), c.high) << c.shown;
        EXPECT_EQ(TareLowByte(w), c.low) << c.shown;
    }
    // The X and Y tare words sit two cells apart, starting at 14.
    EXPECT_EQ(TareAddress('X'), 14);
    EXPECT_EQ(TareAddress('Y'), 16);
}

TEST(LiveConversions, DacSlidersHoldToTheirScale)
{
    // Typed values are held to 0..1024: 1500 becomes 1024, -3 becomes 0, and fractions such as
    // 12.5 pass unchanged.
    const struct { double typed, held; } cases[] = {{700, 700}, {0, 0}, {1024, 1024}, {1500, 1024}, {-3, 0}, {12.5, 12.5}};
    for (const auto &c : cases)
        EXPECT_EQ(DacSliderValue(c.typed), c.held) << c.typed;
    // DAC n's address is 60 + 2n, one word per channel.
    EXPECT_EQ(DacAddress(1), 62);
    EXPECT_EQ(DacAddress(2), 64);
    EXPECT_EQ(DacAddress(3), 66);
}
