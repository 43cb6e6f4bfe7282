// The command line: option letters, their numbers, file names.
#include "loader/rules/command_line.h"

#include <gtest/gtest.h>

using namespace pintra;
using K = CommandLineItem::Kind;

// Each argument is parsed alone into one item. An option is '/' or '-' and one letter in either
// case; the rest of the word is ignored ("/Silent" is Silent). /C reads a signed number, stopping
// at the first non-digit ("/C2x" gives 2) and giving 0 when there is none. /T gives 100 for 0,
// negative or missing values ("/t1" stays 1).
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

// The folder test is injected. A slash argument is a file name when the part before its last slash
// is a folder, whether or not the file exists. Otherwise it is read as an option: "/missing/a.hex"
// is the invalid letter m, and "/c1/tmp" is port 1, its number ending at the slash.
TEST(CommandLine, SlashArgumentIsAPathOnlyUnderAnExistingFolder)
{
    const FolderTest folders = [](const std::string &path) { return path == "/tmp" || path == "/home/u/fw"; };
    struct Case { const char *arg; K kind; int32_t number; };
    const Case cases[] = {
        {"/tmp/a.hex", K::FileName, 0},
        {"/tmp/missing.hex", K::FileName, 0},
        {"/home/u/fw/b", K::FileName, 0},
        {"/S/C0", K::Silent, 0},            // options written together: the first counts
        {"/T250/X", K::WaitTime, 250},
        {"/c1/tmp", K::SelectPort, 1},
        {"/missing/a.hex", K::Invalid, 0},  // no such folder: the option /m
        {"/home/u/a.hex", K::Help, 0},      // "/home/u" is no folder here: the option /h
        {"/S", K::Silent, 0},
    };
    for (const Case &c : cases) {
        const auto items = ParseCommandLine({c.arg}, folders);
        ASSERT_EQ(items.size(), 1u) << c.arg;
        EXPECT_EQ(items[0].kind, c.kind) << c.arg;
        EXPECT_EQ(items[0].number, c.number) << c.arg;
        // Only file names keep their text, so only they are checked against the argument.
        if (c.kind == K::FileName) {
            EXPECT_EQ(items[0].text, c.arg);
        }
    }
}

// The empty fifth argument gives no item, so five arguments make four items.
TEST(CommandLine, FileNamesIncludingAbsolutePaths)
{
    // The real file system: /tmp is a folder.
    const auto items = ParseCommandLine({"/tmp/a.hex", "b.hex", "dir/c", "/s", ""});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (CommandLineItem{K::FileName, 0, "/tmp/a.hex"}));
    EXPECT_EQ(items[1], (CommandLineItem{K::FileName, 0, "b.hex"}));
    EXPECT_EQ(items[2], (CommandLineItem{K::FileName, 0, "dir/c"}));
    EXPECT_EQ(items[3].kind, K::Silent);
}

// A later file name replaces the earlier one, and an invalid option such as /Q clears nothing.
// Help does not hide /I: info is still set.
TEST(CommandLine, SummaryTakesTheLastFileName)
{
    const auto s = SummariseCommandLine(ParseCommandLine({"first.hex", "/s", "/c1", "second.hex", "/Q"}));
    EXPECT_TRUE(s.silent);
    EXPECT_FALSE(s.info);
    EXPECT_FALSE(s.program);
    EXPECT_FALSE(s.help);
    EXPECT_EQ(s.fileName, "second.hex");
    EXPECT_TRUE(SummariseCommandLine(ParseCommandLine({"/I", "/P", "/h"})).info);
    EXPECT_EQ(SummariseCommandLine(ParseCommandLine({"/I"})).fileName, "");
}

// Numbers past the 32-bit range stop at INT32_MAX and INT32_MIN instead of wrapping.
TEST(CommandLine, OverlongNumbersSaturate)
{
    EXPECT_EQ(ParseCommandLine({"/T99999999999"})[0].number, 2147483647);
    EXPECT_EQ(ParseCommandLine({"/C-99999999999"})[0].number, -2147483647 - 1);
}
