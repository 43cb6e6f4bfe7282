#include "workstation/rules/number_text.h"

#include "common/runtime_error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <stdlib.h>
#include <string>
#include <string_view>

namespace ws {

QString NumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    const double mag = std::fabs(value);
    if (mag >= 1e15 || mag < 1e-15) {
        // Scientific form for values the plain form cannot hold in 15 digits.
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
        QString s = QString::fromLatin1(buf, int(r.ptr - buf)).toUpper();
        const int e = s.indexOf(QLatin1Char('E'));
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        const QChar sign = exp.at(0);
        QString digits = exp.mid(1);
        while (digits.size() > 2 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return mant + QLatin1Char('E') + sign + digits;
    }
    // 15 significant digits in fixed notation.
    const int intDigits = mag >= 1 ? int(std::floor(std::log10(mag))) + 1 : 0;
    int decimals = 15 - intDigits;
    if (mag < 1)
        decimals = 15 - int(std::floor(std::log10(mag))) - 1;
    if (decimals < 0)
        decimals = 0;
    // std::to_chars ignores the C locale: the point stays a point whatever the
    // user's number settings are.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

namespace {
// Whether a number out of a double's range is too large (rather than too
// small): the C library reads it as an infinity then, in the C locale
// whatever the user's number settings are.
bool tooLarge(std::string_view number)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return std::isinf(strtod_l(std::string(number).c_str(), nullptr, cLocale));
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where the number at the start of the text (after blanks) stands: [start,
// end), an exponent only with its digits; found is false when there is none.
struct Span {
    size_t start = 0;
    size_t end = 0;
    bool found = false;
};

Span scanNumber(std::string_view text)
{
    // A character past the end reads as NUL, like the end of a C string.
    const auto at = [&text](size_t i) { return i < text.size() ? text[i] : '\0'; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t p = 0;
    while (isBlank(at(p)))
        ++p;
    const size_t start = p;
    if (at(p) == '+' || at(p) == '-')
        ++p;
    const size_t digitsStart = p;
    while (isDigit(at(p)))
        ++p;
    if (at(p) == '.') {
        ++p;
        while (isDigit(at(p)))
            ++p;
    }
    if (p == digitsStart || (p == digitsStart + 1 && at(digitsStart) == '.'))
        return {};
    size_t end = p;
    if (at(p) == 'e' || at(p) == 'E') {
        size_t q = p + 1;
        if (at(q) == '+' || at(q) == '-')
            ++q;
        if (isDigit(at(q))) {
            while (isDigit(at(q)))
                ++q;
            end = q;
        }
    }
    return {start, end, true};
}

// The value of a scanned number; out of a double's range, too large or too small.
WholeNumber convert(std::string_view number)
{
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return {tooLarge(number) ? WholeNumber::Kind::TooLarge : WholeNumber::Kind::TooSmall, 0};
    if (r.ec != std::errc() || !std::isfinite(v))
        return {};
    return {WholeNumber::Kind::Number, v};
}

// The leading number, and whether it was too large for a double.
struct Leading {
    double value = 0;
    bool overflow = false;
};

Leading leadingNumber(std::string_view text)
{
    const Span span = scanNumber(text);
    if (!span.found)
        return {};
    const WholeNumber n = convert(text.substr(span.start, span.end - span.start));
    return {n.value, n.kind == WholeNumber::Kind::TooLarge};
}

std::string_view latin1View(const QByteArray &bytes) { return {bytes.constData(), size_t(bytes.size())}; }
} // namespace

double LeadingNumberLatin1(std::string_view text) { return leadingNumber(text).value; }

WholeNumber ReadWholeNumber(std::string_view text)
{
    const Span span = scanNumber(text);
    if (!span.found)
        return {};
    for (size_t p = span.end; p < text.size(); ++p)
        if (!isBlank(text[p]))
            return {};
    return convert(text.substr(span.start, span.end - span.start));
}

WholeNumber ReadWholeNumber(const QString &text) { return ReadWholeNumber(latin1View(text.toLatin1())); }

double LeadingNumberOrOverflow(const QString &text)
{
    const Leading n = leadingNumber(latin1View(text.toLatin1()));
    if (n.overflow)
        RaiseError(err::Overflow);
    return n.value;
}

double LeadingNumber(const QString &text)
{
    return LeadingNumberLatin1(latin1View(text.toLatin1()));
}

QString CountWord(int count)
{
    static const char *const words[] = {"one", "two", "three", "four", "five",
                                        "six", "seven", "eight", "nine", "ten"};
    if (count < 1 || count > int(std::size(words)))
        return QString::number(count);
    return QString::fromLatin1(words[count - 1]);
}

double RoundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (decimals <= 0)
        return std::nearbyint(value);
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    if (!std::isfinite(scaled))
        return value;
    return std::nearbyint(scaled) / scale;
}

template <typename T>
static T convertChecked(double value, double lo, double hi)
{
    if (std::isnan(value))
        RaiseError(err::Overflow);
    const double r = std::nearbyint(value);
    if (r < lo || r > hi)
        RaiseError(err::Overflow);
    return static_cast<T>(r);
}

int16_t ToInteger(double value) { return convertChecked<int16_t>(value, -32768.0, 32767.0); }
int32_t ToLong(double value) { return convertChecked<int32_t>(value, -2147483648.0, 2147483647.0); }
uint8_t ToByte(double value) { return convertChecked<uint8_t>(value, 0.0, 255.0); }

} // namespace ws
