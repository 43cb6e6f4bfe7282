#include "workstation/rules/angle_datagram.h"
#include "workstation/rules/device_protocol.h"

#include <gtest/gtest.h>

using namespace ws;

TEST(AngleDatagram, SampleTexts)
{
    const struct { double x, y; const char *text; } cases[] = {
        {12.3, -0.5, "KS12.3/-.5KS"}, {0, 90, "KS0/90KS"},      {180, -90, "KS180/-90KS"},
        {-0.3, 0.5, "KS-.3/.5KS"},    {-180, 0, "KS-180/0KS"},  {-179.9, -89.9, "KS-179.9/-89.9KS"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AngleDatagram(c.x, c.y), QString::fromLatin1(c.text)) << c.text;
}

TEST(AngleDatagram, DeviceWordsToTexts)
{
    // Words as the device sends them, through the live rule, to the text.
    const struct { int hx, lx, hy, ly; const char *text; } cases[] = {
        {0x7F, 0xFF, 0x80, 0x00, "KS180/-90KS"}, // 32768 loses 65535: -32767, full scale
        {0xFF, 0xFF, 0x00, 0x00, "KS0/0KS"},     // 65535 is 0, not -1
        {0x08, 0xBF, 0xBF, 0x25, "KS12.3/-45.6KS"},
    };
    for (const auto &c : cases) {
        const double x = LiveAngleX(LiveAngleWord(c.hx, c.lx));
        const double y = LiveAngleY(LiveAngleWord(c.hy, c.ly));
        EXPECT_EQ(AngleDatagram(x, y), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(AngleDatagram, DecodeTable)
{
    const std::optional<int16_t> none;
    const struct {
        const char *text;
        bool framed;
        std::optional<int16_t> x, y;
    } cases[] = {
        {"KS12.5/-45.6KS", true, 12, -46},    // whole degrees, halves to even
        {"KS13.5/.5KS", true, 14, 0},
        {"KS180/-90KS", true, 180, -90},
        {"KS7KS", true, none, 7},             // no "/": X kept, the whole inner text is Y
        {"KS40000/3KS", true, none, 3},       // beyond 16 bits: that axis kept
        {"KS3/-40000KS", true, 3, none},
        {"KS1e400/3KS", true, none, 3},       // too large even for a double: kept, not 0
        {"KS3/-99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999KS", true, 3, none},
        {"KS1e-400/3KS", true, 0, 3},         // too small: 0
        {"KS32767.4/-32768KS", true, 32767, -32768},
        {"KS1/2/3KS", true, 1, 2},            // Y is the number after the first "/"
        {"KS abc/ 9xKS", true, 0, 9},         // no number reads as 0
        {"KS/KS", true, 0, 0},
        {"KSKS", true, none, 0},
        {"KS", false, none, none},            // one marker is no frame
        {"KS12/3", false, none, none},
        {"12/3KS", false, none, none},
        {"ks12/3ks", false, none, none},
        {"", false, none, none},
    };
    for (const auto &c : cases) {
        const DecodedAngles d = DecodeAngleDatagram(QString::fromLatin1(c.text));
        EXPECT_EQ(d.framed, c.framed) << c.text;
        EXPECT_EQ(d.x, c.x) << c.text;
        EXPECT_EQ(d.y, c.y) << c.text;
    }
}
