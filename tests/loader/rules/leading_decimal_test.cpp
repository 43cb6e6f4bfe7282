// The one decimal reader of the command line and the settings file.
#include "loader/rules/leading_decimal.h"

#include <gtest/gtest.h>

namespace {

TEST(LeadingDecimal, ReadsAsPercentDReads)
{
    struct Case {
        const char *text;
        int32_t value;
    } const cases[] = {
        {"250", 250},          {"  250", 250},         {"+7", 7},
        {"-12x", -12},         {"", 0},                {"x12", 0},
        {"-", 0},              {"2147483647", 2147483647},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
        {"12 34", 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pintra::LeadingDecimal(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
