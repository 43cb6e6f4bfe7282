/*
 * Tests the calibration rules: a sequence of count texts folded into a row of minimum, maximum,
 * offset and gain texts, and six calibration values turned into high and low write bytes. Each row
 * starts from freshRow and takes its counts in order, so a result depends on both the starting
 * minimum and maximum and every count before it. The last test checks that a value too large for a
 * whole number raises RuntimeError with err::Overflow.
 */
#include "common/runtime_error.h"
#include "workstation/rules/calibration_math.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ws;

namespace {
// Per the case notes below, the minimum starts at 1024 and the maximum at 0, so the first count
// normally sets both.
CalibrationRow freshRow() { return {CalibrationMinStart, CalibrationMaxStart, QString(), QString()}; }

CalibrationRow run(const std::vector<const char *> &counts)
{
    CalibrationRow row = freshRow();
    for (const char *c : counts)
        UpdateCalibrationRow(QString::fromLatin1(c), row);
    return row;
}
} // namespace

TEST(CalibrationMath, SpanOffsetAndGainOfASequenceOfCounts)
{
    // For example, counts 300, 700 and 512 give an offset of (300 + 700) / 2 = 500 and a gain of
    // (700 - 300) / 2 = 200. The texts drop a leading zero, so a gain of 0.5 reads ".5".
    const struct {
        std::vector<const char *> counts;
        const char *min, *max, *offset, *gain;
    } cases[] = {
        {{"300", "700", "512"}, "300", "700", "500", "200"},
        {{"300", "701"}, "300", "701", "500.5", "200.5"},
        {{"512"}, "512", "512", "512", "0"},
        {{"1024"}, "1024", "1024", "1024", "0"}, // the minimum already stood at 1024
        {{"0"}, "0", "0", "0", "0"},             // the maximum already stood at 0
        {{"7", "7", "8", "6"}, "6", "8", "7", "1"},
        {{"1", "2"}, "1", "2", "1.5", ".5"},
    };
    for (const auto &c : cases) {
        const CalibrationRow row = run(c.counts);
        EXPECT_EQ(row.min, QLatin1String(c.min)) << c.counts.front();
        EXPECT_EQ(row.max, QLatin1String(c.max)) << c.counts.front();
        EXPECT_EQ(row.offset, QLatin1String(c.offset)) << c.counts.front();
        EXPECT_EQ(row.gain, QLatin1String(c.gain)) << c.counts.front();
    }
}

TEST(CalibrationMath, EmptyBoxesReadAsZero)
{
    // An empty box reads as 0. The 40 raises the maximum but is not below 0, so the minimum text
    // stays empty, and the offset and gain both become (0 + 40) / 2 = 20.
    CalibrationRow row{QString(), QString(), QString(), QString()};
    UpdateCalibrationRow(QStringLiteral("40"), row);
    EXPECT_EQ(row.min, QString()); // 40 is not below an empty (0) minimum
    EXPECT_EQ(row.max, QStringLiteral("40"));
    EXPECT_EQ(row.offset, QStringLiteral("20"));
    EXPECT_EQ(row.gain, QStringLiteral("20"));
}

TEST(CalibrationMath, WriteBytesAreHighThenLowOfTheRoundedWord)
{
    const CalibrationValues values{500, 500.5, 501.5, 200, 1024, 322.5};
    // Each value fills two addresses, high byte then low, starting at address 2. For example, 500
    // = 1 x 256 + 244.
    const struct { int address; double byte; } cases[] = {
        {2, 1}, {3, 244},   // 500
        {4, 1}, {5, 244},   // 500.5 -> 500 (halves to even)
        {6, 1}, {7, 246},   // 501.5 -> 502
        {8, 0}, {9, 200},   // 200
        {10, 4}, {11, 0},   // 1024
        {12, 1}, {13, 66},  // 322.5 -> 322
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalibrationByte(c.address, values), c.byte) << c.address;
}

TEST(CalibrationMath, NothingSampledWritesZeros)
{
    const CalibrationValues zeros{};
    for (int a = FirstCalibrationAddress; a < CalibrationWriteEnd; ++a)
        EXPECT_EQ(CalibrationByte(a, zeros), 0) << a;
}

TEST(CalibrationMath, AValueBeyondTheWholeNumberRangeOverflows)
{
    // 1e12 cannot be rounded into a whole-number word, so CalibrationByte has to throw. FAIL
    // catches a return without an error.
    const CalibrationValues huge{1e12, 0, 0, 0, 0, 0};
    try {
        CalibrationByte(2, huge);
        FAIL() << "no error";
    } catch (const RuntimeError &e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
}
