// The views' text: runs of filled entries, eight to a line at most, never
// across a boundary of eight; hexadecimal or characters.
#include "loader/rules/view_text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pintra;

namespace {

// Builds an image where -1 marks an empty entry, then fills only the listed index/value pairs.
std::vector<int32_t> image(std::size_t size, std::initializer_list<std::pair<std::size_t, int32_t>> filled)
{
    std::vector<int32_t> v(size, -1);
    for (auto [i, value] : filled) v[i] = value;
    return v;
}

// The same as image, but fills every entry from `from` to `to`, both ends included.
std::vector<int32_t> filledRange(std::size_t size, std::size_t from, std::size_t to, int32_t value)
{
    std::vector<int32_t> v(size, -1);
    for (std::size_t i = from; i <= to; ++i) v[i] = value;
    return v;
}

} // namespace

TEST(ViewText, CodeRunsBreakAtEveryEighthWord)
{
    // Entries 0 to 9 filled, 10 empty: a line of eight, a line of two.
    const auto code = filledRange(32768, 0, 9, 0x2805);
    // Each line starts with the first entry's address as four lowercase hex digits and "- ". Each
    // word takes four hex digits and a space, so a line ends with a space before its newline.
    EXPECT_EQ(BuildViewText(code, ViewKind::Code, ViewMode::Hex),
              "0000- 2805 2805 2805 2805 2805 2805 2805 2805 \n"
              "0008- 2805 2805 \n");
}

TEST(ViewText, DataRunStartingInsideAnEightBlock)
{
    // Entries 5 to 12 filled: bytes 5 to 7, then 8 to 12.
    auto data = filledRange(1024, 5, 12, 0);
    // Each byte's value equals its index, so the text shows the index; 10 prints as the two digits
    // "0a".
    for (int i = 5; i <= 12; ++i) data[i] = i;
    EXPECT_EQ(BuildViewText(data, ViewKind::Data, ViewMode::Hex),
              "0005- 05 06 07 \n"
              "0008- 08 09 0a 0b 0c \n");
}

// Code images have 32768 entries and data images 1024. In character mode a word shows its high
// byte first, and any byte outside the printable range becomes '.'. For example, 0x7F20 shows as
// ". " and 0xFF7E as ".~".
TEST(ViewText, Cases)
{
    struct Case { const char *name; std::vector<int32_t> img; ViewKind kind; ViewMode mode; std::string text; };
    const Case cases[] = {
        {"empty code", std::vector<int32_t>(32768, -1), ViewKind::Code, ViewMode::Hex, ""},
        {"empty data", std::vector<int32_t>(1024, -1), ViewKind::Data, ViewMode::Ascii, ""},
        {"single word at 1fff", image(32768, {{0x1FFF, 0x3FFF}}), ViewKind::Code, ViewMode::Hex, "1fff- 3fff \n"},
        {"last word of the image", image(32768, {{32767, 0xEF04}}), ViewKind::Code, ViewMode::Hex, "7fff- ef04 \n"},
        {"gap splits a run", image(16, {{1, 1}, {2, 2}, {4, 4}}), ViewKind::Code, ViewMode::Hex,
         "0001- 0001 0002 \n0004- 0004 \n"},
        {"word characters high byte first", image(8, {{0, 0x4142}}), ViewKind::Code, ViewMode::Ascii, "0000- AB \n"},
        {"unprintable bytes as dots", image(8, {{0, 0x0041}, {1, 0x7F20}, {2, 0xFF7E}}), ViewKind::Code,
         ViewMode::Ascii, "0000- .A .  .~ \n"},
        {"data characters", image(8, {{0, 'h'}, {1, 'i'}, {2, 0}, {3, 0x80}}), ViewKind::Data, ViewMode::Ascii,
         "0000- h i . . \n"},
    };
    // The case name labels any failure.
    for (const Case &c : cases) EXPECT_EQ(BuildViewText(c.img, c.kind, c.mode), c.text) << c.name;
}

TEST(ViewText, HexAndAsciiKeepTheSameLineStructure)
{
    // Entries 3 to 20 are filled, with a hole at 12. That gives runs 3–7 (cut at the boundary at
    // 8), 8–11, 13–15 and 16–20 (cut at 16), hence the four line heads below.
    auto code = filledRange(64, 3, 20, 0x4142);
    code[12] = -1;
    const std::string hex = BuildViewText(code, ViewKind::Code, ViewMode::Hex);
    const std::string ascii = BuildViewText(code, ViewKind::Code, ViewMode::Ascii);
    auto heads = [](const std::string &t) {
        std::vector<std::string> h;
        // Collects the first six characters of each line. Because each line ends with '\n', the
        // step after the last line lands on the text's end and stops the loop.
        for (std::size_t p = 0; p < t.size(); p = t.find('\n', p) + 1) h.push_back(t.substr(p, 6));
        return h;
    };
    EXPECT_EQ(heads(hex), (std::vector<std::string>{"0003- ", "0008- ", "000d- ", "0010- "}));
    EXPECT_EQ(heads(ascii), heads(hex));
    // The line heads agree, but the bodies differ, so the mode changes only how entries are shown.
    EXPECT_NE(hex, ascii);
}
