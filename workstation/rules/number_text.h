// Numbers as the data files, datagrams and text boxes write them, counts as
// the messages spell them, the one reader of decimal text (lenient: the
// leading number; strict: the whole text), and the conversions that round
// halves to even and fail with an overflow error.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

namespace ws {

// Plain decimal text: "." as separator, no leading blank, no zero before the
// point (.5, -.25), no trailing zeros, up to 15 significant digits.
QString NumberText(double value);

// The leading decimal number of the text (blanks before it skipped), 0 when
// the text does not begin with one.
double LeadingNumber(const QString &text);
// The same for Latin-1 text (for readers that walk a file's bytes).
double LeadingNumberLatin1(std::string_view text);
// The same, but a leading number too large for any value (1e400) is an
// overflow error (6) rather than 0, for readers that keep the previous
// value of a field whose number does not fit.
double LeadingNumberOrOverflow(const QString &text);

// The whole text as one decimal number, blanks (space, tab) around it
// allowed: an optional sign, digits with an optional point, an optional
// exponent, and nothing else ("12abc", "", "inf", "0x10" are no number). A
// number beyond a double's range is told apart from one too small to hold
// (which reads as 0); numbers too small for a normal double still read.
struct WholeNumber {
    enum class Kind { Number, NotANumber, TooLarge, TooSmall };
    Kind kind = Kind::NotANumber;
    double value = 0;
};
WholeNumber ReadWholeNumber(std::string_view text);
WholeNumber ReadWholeNumber(const QString &text);

// A count as a sentence spells it: "one" to "ten", larger counts (and zero
// or less) in digits.
QString CountWord(int count);

// Rounds to the given number of decimals, halves to even.
double RoundHalfEven(double value, int decimals = 0);

// Whole-number conversions, halves to even; Overflow (6) when out of range.
int16_t ToInteger(double value);
int32_t ToLong(double value);
uint8_t ToByte(double value);

} // namespace ws
