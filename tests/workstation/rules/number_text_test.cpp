/*
 * Checks the number text rules: how values are written, and how typed text is read leniently,
 * strictly, or with an overflow check. It also checks half-to-even rounding and the integer, byte
 * and long conversions that throw RuntimeError on overflow. One test confirms that the process's C
 * numeric locale changes none of these results.
 */
#include "common/runtime_error.h"
#include "workstation/rules/number_text.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace ws;

TEST(NumberText, WritesThePlainDecimalForm)
{
    // The expected form has no zero before the decimal point and keeps at most 15 significant
    // digits, so 0.1+0.2 prints as .3 and 1/3 as fifteen 3s. Larger magnitudes switch to the
    // "1E+20" form, and negative zero prints as "0".
    const struct { double v; const char *text; } cases[] = {
        {0, "0"}, {0.5, ".5"}, {-0.25, "-.25"}, {12.3, "12.3"}, {-0.5, "-.5"}, {180, "180"},
        {-90, "-90"}, {1234.5, "1234.5"}, {0.1 + 0.2, ".3"}, {1.0 / 3.0, ".333333333333333"},
        {65535, "65535"}, {123456789012345.0, "123456789012345"}, {1e20, "1E+20"}, {-0.0, "0"},
        {0.01, ".01"}, {2.0 / 3.0 * 100, "66.6666666666667"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberText(c.v).toStdString(), c.text) << c.v;
}

TEST(NumberText, CountWordSpellsSmallCounts)
{
    // Only 1 to 10 are spelled out; zero, negatives and 11 upward stay digits.
    const struct { int count; const char *text; } cases[] = {
        {1, "one"}, {2, "two"}, {5, "five"}, {9, "nine"}, {10, "ten"}, {11, "11"}, {0, "0"}, {-3, "-3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountWord(c.count).toStdString(), c.text) << c.count;
}

// Too large for any value is an overflow, not "no number"; too small is 0.
TEST(NumberText, LeadingNumberOrOverflowTellsATooLargeNumber)
{
    // Overflow is judged on the value, not the exponent alone: "0.01e311" is 1e309 and throws,
    // while "0.0000e400" is 0 and "1e-400" underflows to 0 without error. Even a 20-digit exponent
    // must give a clean result, not wrap around.
    const struct { const char *text; double v; bool overflow; } cases[] = {
        {"12.5x", 12.5, false}, {"abc", 0, false}, {"-", 0, false}, {"1e308", 1e308, false},
        {"1e309", 0, true},     {"-1e400", 0, true}, {"0.01e311", 0, true}, {"1e-400", 0, false},
        {"0.0000e400", 0, false}, {"100000e-5", 1, false}, {"1e99999999999999999999", 0, true},
        {"0.1e-99999999999999999999", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        if (c.overflow) {
            EXPECT_THROW(LeadingNumberOrOverflow(QString::fromLatin1(c.text)), RuntimeError);
            EXPECT_EQ(LeadingNumber(QString::fromLatin1(c.text)), 0); // the lenient parse stays lenient
        } else {
            EXPECT_DOUBLE_EQ(LeadingNumberOrOverflow(QString::fromLatin1(c.text)), c.v);
        }
    }
}

TEST(NumberText, LeadingNumberIsLenient)
{
    // The expectations read the longest numeric prefix after leading spaces. A bare "1e" stops at
    // 1, "12,5" stops at the comma, and text with no digits gives 0.
    const struct { const char *text; double v; } cases[] = {
        {"12.5", 12.5}, {"  7", 7}, {"3abc", 3}, {"abc", 0}, {"", 0}, {"-.25", -0.25}, {".5", 0.5},
        {"1e3", 1000}, {"1e", 1}, {"-", 0}, {".", 0}, {"+4", 4}, {"12,5", 12}, {"70000", 70000},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.v) << c.text;
}

TEST(NumberText, RoundsHalvesToEven)
{
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    // At 2 places, 0.125 lies exactly halfway and goes to the even digit, giving .12, while 0.375
    // goes up to .38.
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.375, 2), 0.38);
    EXPECT_DOUBLE_EQ(RoundHalfEven(12.34, 1), 12.3);
}

TEST(NumberText, ConversionsRoundAndOverflow)
{
    // Rounding is half to even before the range check. So 32767.5 rounds to 32768 and overflows
    // the 16-bit range, 255.5 rounds to 256 and overflows a byte, and 65535.5 becomes 65536 for
    // ToLong.
    EXPECT_EQ(ToInteger(2.5), 2);
    EXPECT_EQ(ToInteger(-32768), -32768);
    EXPECT_EQ(ToInteger(32767.4), 32767);
    EXPECT_EQ(ToByte(255.4), 255);
    EXPECT_EQ(ToByte(0.5), 0);
    EXPECT_EQ(ToLong(65535.5), 65536);
    for (double bad : {32767.5, -32769.0, 1e300})
        EXPECT_THROW(ToInteger(bad), RuntimeError) << bad;
    for (double bad : {-1.0, 255.5, 256.0})
        EXPECT_THROW(ToByte(bad), RuntimeError) << bad;
    try {
        ToByte(300);
        FAIL();
    } catch (const RuntimeError &e) {
        // The overflow error carries number 6 and the description "Overflow".
        EXPECT_EQ(e.number(), 6);
        EXPECT_EQ(e.description(), QStringLiteral("Overflow"));
    }
}

TEST(NumberText, IgnoresTheUsersNumberSettings)
{
    const char *commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    // The current numeric locale is saved so the test can switch to the first available
    // decimal-comma locale and restore it at the end. When none exists the test skips before
    // changing anything.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool found = false;
    for (const char *name : commaLocales)
        if (std::setlocale(LC_NUMERIC, name)) {
            found = true;
            break;
        }
    if (!found)
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    EXPECT_EQ(NumberText(-0.25), QStringLiteral("-.25"));
    EXPECT_EQ(NumberText(1e20), QStringLiteral("1E+20"));
    EXPECT_DOUBLE_EQ(LeadingNumber(QStringLiteral("12.5")), 12.5);
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// The strict reader: the whole text is one number or none; out of range is
// too large or too small, and numbers below the normal range still read.
TEST(NumberText, WholeNumberReadsTheWholeTextOrNothing)
{
    using K = WholeNumber::Kind;
    // The whole text must be one decimal number; surrounding whitespace and forms like "5." or
    // "+.5" are allowed. Hex, inf, nan and digit separators are rejected. A subnormal value such
    // as 4.9e-324 still reads, and "0e999" is plain 0, not too large.
    const struct { const char *text; K kind; double v; } cases[] = {
        {"7", K::Number, 7},          {" -2.5\t", K::Number, -2.5},  {"+.5", K::Number, .5},
        {"5.", K::Number, 5},         {"1e3", K::Number, 1000},      {"-1.5E-2", K::Number, -.015},
        {"00012", K::Number, 12},     {"4.9e-324", K::Number, 4.9e-324},
        {"", K::NotANumber, 0},       {".", K::NotANumber, 0},       {"-", K::NotANumber, 0},
        {"12abc", K::NotANumber, 0},  {"1e", K::NotANumber, 0},      {"1e+", K::NotANumber, 0},
        {"inf", K::NotANumber, 0},    {"nan", K::NotANumber, 0},     {"0x10", K::NotANumber, 0},
        {"1,000", K::NotANumber, 0},  {"1 000", K::NotANumber, 0},   {"+-1", K::NotANumber, 0},
        {".e5", K::NotANumber, 0},    {"1e999", K::TooLarge, 0},     {"-1e400", K::TooLarge, 0},
        {".1e400", K::TooLarge, 0},   {"0.5e309", K::TooLarge, 0},   {"1e-999", K::TooSmall, 0},
        {"-1e-400", K::TooSmall, 0},  {"0e999", K::Number, 0},
    };
    for (const auto &c : cases) {
        const WholeNumber n = ReadWholeNumber(std::string_view(c.text));
        EXPECT_EQ(n.kind, c.kind) << c.text;
        EXPECT_EQ(n.value, c.v) << c.text;
        EXPECT_EQ(ReadWholeNumber(QString::fromLatin1(c.text)).kind, c.kind) << c.text;
    }
    // The view has length 2, so the NUL after the 5 is part of the text and makes it no number.
    EXPECT_EQ(ReadWholeNumber(std::string_view("5\0", 2)).kind, K::NotANumber);
    EXPECT_EQ(ReadWholeNumber(QStringLiteral("\u00e95")).kind, K::NotANumber);
}
