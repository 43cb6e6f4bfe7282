/*
 * Checks PortFromText against a table of texts and the ports they must give, where no port is
 * expected for anything outside 1 to 65535 or that is not a number.
 */
#include "workstation/core/session_endpoint.h"

#include <gtest/gtest.h>

using namespace ws;

TEST(SessionEndpoint, PortTexts)
{
    // Leading spaces and trailing letters are passed over, and fractions round half to even, so
    // 1001.5 and 1002.5 both give 1002 while 0.4 gives none.
    const struct { const char *text; std::optional<int32_t> port; } cases[] = {
        {"1002", 1002}, {" 1001", 1001}, {"1002abc", 1002}, {"1001.5", 1002}, {"1002.5", 1002},
        {"65535", 65535}, {"1", 1}, {"0", std::nullopt}, {"65536", std::nullopt}, {"-5", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"1e12", std::nullopt}, {"0.4", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortFromText(QString::fromLatin1(c.text)), c.port) << c.text;
}
