// The command line: option letters, their numbers, file names.
#include "command_line.h"

#include <gtest/gtest.h>

using namespace pintra;
using K = CommandLineItem::Kind;

// Every argument is read on its own and yields exactly one item. Only the first letter counts
// ("/Silent" is Silent), '/' and '-' both introduce options, and letter case does not matter. /C
// keeps its number as read, even -1 or 9, and ignores trailing text. /T turns any number below 1,
// or no number, into 100.
TEST(CommandLine, ClassifiesEachArgument)
{
    struct Case { const char *arg; K kind; int32_t number; };
    const Case cases[] = {
        {"/S", K::Silent, 0},      {"/s", K::Silent, 0},       {"-s", K::Silent, 0},
        {"/Silent", K::Silent, 0}, {"/I", K::Info, 0},         {"/p", K::Program, 0},
        {"/x", K::ExitAfter, 0},   {"/?", K::Help, 0},         {"-h", K::Help, 0},
        {"/C0", K::SelectPort, 0}, {"/c1", K::SelectPort, 1},  {"/C", K::SelectPort, 0},
        {"/C9", K::SelectPort, 9}, {"/C-1", K::SelectPort, -1}, {"/C2x", K::SelectPort, 2},
        {"/T0", K::WaitTime, 100}, {"/T-5", K::WaitTime, 100}, {"/T", K::WaitTime, 100},
        {"/T250", K::WaitTime, 250}, {"/t1", K::WaitTime, 1},  {"/T500", K::WaitTime, 500},
        {"/Q", K::Invalid, 0},     {"/", K::Invalid, 0},       {"-", K::Invalid, 0},
        {"/1", K::Invalid, 0},
    };
    for (const Case &c : cases) {
        const auto items = ParseCommandLine({c.arg});
        ASSERT_EQ(items.size(), 1u) << c.arg;
        EXPECT_EQ(items[0].kind, c.kind) << c.arg;
        EXPECT_EQ(items[0].number, c.number) << c.arg;
    }
}

TEST(CommandLine, FileNamesIncludingAbsolutePaths)
{
    // An absolute path holds a second '/' and is a name, not the option /T.
    const auto items = ParseCommandLine({"/tmp/a.hex", "b.hex", "dir/c", "/s", ""});
    // The empty argument yields no item, so five arguments give four items.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (CommandLineItem{K::FileName, 0, "/tmp/a.hex"}));
    EXPECT_EQ(items[1], (CommandLineItem{K::FileName, 0, "b.hex"}));
    EXPECT_EQ(items[2], (CommandLineItem{K::FileName, 0, "dir/c"}));
    EXPECT_EQ(items[3].kind, K::Silent);
}

// Invalid items such as /Q leave the summary untouched, and a later file name replaces an earlier
// one.
TEST(CommandLine, SummaryTakesTheLastFileName)
{
    const auto s = SummariseCommandLine(ParseCommandLine({"first.hex", "/s", "/c1", "second.hex", "/Q"}));
    EXPECT_TRUE(s.silent);
    EXPECT_FALSE(s.info);
    EXPECT_FALSE(s.program);
    EXPECT_FALSE(s.help);
    EXPECT_EQ(s.fileName, "second.hex");
    // /I is still reported when /P and /h come with it.
    EXPECT_TRUE(SummariseCommandLine(ParseCommandLine({"/I", "/P", "/h"})).info);
    EXPECT_EQ(SummariseCommandLine(ParseCommandLine({"/I"})).fileName, "");
}

// Option numbers saturate at the int32_t limits, just as LeadingDecimal does.
TEST(CommandLine, OverlongNumbersSaturate)
{
    EXPECT_EQ(ParseCommandLine({"/T99999999999"})[0].number, 2147483647);
    EXPECT_EQ(ParseCommandLine({"/C-99999999999"})[0].number, -2147483647 - 1);
}
