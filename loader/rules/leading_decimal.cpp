/*
 * Reads a decimal number as the header describes, saturating instead of overflowing.
 */
#include "loader/rules/leading_decimal.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace pintra {

int32_t LeadingDecimal(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
    if (negative) v = -v;
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace pintra
