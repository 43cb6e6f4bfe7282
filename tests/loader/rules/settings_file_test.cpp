// The settings file's text side: key matching, value reading, sections in
// their fixed order, recent files, and a written file read back.
#include "loader/rules/settings_file.h"

#include <gtest/gtest.h>

using namespace pintra;

// KeyMatches compares the key against the very start of the line without letter case. A leading
// blank, a line shorter than the key ("Por") or a different character where the key has its '='
// ("Ports=2") all fail, so a key only matches when the whole key, '=' included, starts the line.
TEST(KeyMatches, ComparesTheLineStartWithoutLetterCase)
{
    struct Case { const char *key, *line; bool match; };
    const Case cases[] = {
        {"Port=", "Port=2", true},
        {"Port=", "port=2", true},
        {"Port=", "PORT=", true},
        {"Port=", "Por", false},
        {"Port=", " Port=2", false},
        {"Port=", "Ports=2", false},
        {"Left=", "", false},
    };
    // The streamed key and line name the failing case in the test output.
    for (const Case &c : cases) EXPECT_EQ(KeyMatches(c.key, c.line), c.match) << c.key << " / " << c.line;
}

// ParseValue reads the text after the first '='. Each hexadecimal form gives the same number as
// the decimal one: "$64", "64h" and "0x64" are all 6*16+4 = 100.
TEST(ParseValue, ReadsDecimalAndTheThreeHexadecimalForms)
{
    struct Case { const char *line; int32_t value; };
    const Case cases[] = {
        {"Left=100", 100},
        {"Left=$64", 100},
        {"Left=64h", 100},
        {"Left=64H", 100},
        {"Left=0x64", 100},
        {"Left=0X64", 100},
        {"Left=-25", -25},
        {"Left=+7", 7},
        {"Left=5", 5},              // a one-character value is read normally
        {"Left=", 0},               // empty value
        {"Left= 100", 0},           // a blank right after the '='
        {"Left=100 200", 100},      // the value ends at the first blank
        {"Left=12abc", 12},         // reading stops at the first unfitting character
        {"Left=abc", 0},
        {"Left=$", 0},
        {"Left=h", 0},
        {"Left=$7fffffff", 2147483647},
        {"Left=$FFFFFFFF", -1},
        {"Left=$123456789", -1},    // saturates at 32 bits
        {"Left=99999999999", 2147483647},
        {"Left=-99999999999", -2147483647 - 1},
        {"Left=100\r", 100},
        {"NoEqualsSign", 0},
        {"", 0},
        {"=", 0},
        {"=7", 7},
    };
    // Decimal overflow saturates at the int32_t limits. Hexadecimal keeps 32 bits, so "$FFFFFFFF"
    // and the saturated "$123456789" both come out as -1. "=7" gives 7 because nothing before the
    // '=' is checked.
    for (const Case &c : cases) EXPECT_EQ(ParseValue(c.line), c.value) << '"' << c.line << '"';
}

// Keys are applied only within their own section, and without letter case ("ascii", "port"). A key
// absent from its section leaves its optional empty: [Data] has no Left, and [Options] has no
// ProgramCode.
TEST(ParseSettingsText, AppliesTheKeysOfEachSection)
{
    const SettingsRead s = ParseSettingsText("[Main]\nLeft=10\nTop=20\n\n"
                                             "[Code]\nHeight=300\nLeft=1\nTop=2\nWidth=400\nAscii=1\nVisible=1\n\n"
                                             "[Data]\nVisible=0\nascii=0\n\n"
                                             "[Options]\nport=2\nBaud=115200\nRereadFile=1\nStayOnTop=0\n\n"
                                             "[Files]\n/a/one.hex\n/b/two.hex\n\n");
    EXPECT_EQ(s.MainLeft, 10);
    EXPECT_EQ(s.MainTop, 20);
    EXPECT_EQ(s.Code.Height, 300);
    EXPECT_EQ(s.Code.Width, 400);
    EXPECT_EQ(s.Code.Ascii, 1);
    EXPECT_EQ(s.Code.Visible, 1);
    EXPECT_EQ(s.Data.Visible, 0);
    EXPECT_EQ(s.Data.Ascii, 0);
    EXPECT_FALSE(s.Data.Left.has_value());
    EXPECT_EQ(s.Port, 2);
    EXPECT_EQ(s.Baud, 115200);
    EXPECT_EQ(s.RereadFile, 1);
    EXPECT_EQ(s.StayOnTop, 0);
    EXPECT_FALSE(s.ProgramCode.has_value());
    EXPECT_EQ(s.Files, (std::vector<std::string>{"/a/one.hex", "/b/two.hex"}));
}

TEST(ParseSettingsText, PassesOverASectionThatComesOutOfOrder)
{
    // [Main] after [Options] is never compared again: its keys are skipped.
    const SettingsRead s = ParseSettingsText("[Options]\nPort=3\n[Main]\nLeft=55\n[Files]\nx.hex\n\n");
    EXPECT_EQ(s.Port, 3);
    EXPECT_FALSE(s.MainLeft.has_value());
    // [Files] still comes after [Options] and is read.
    EXPECT_EQ(s.Files, std::vector<std::string>{"x.hex"});
}

// The garbage line before any section is ignored. Left=9 under the unknown [Bogus] is not applied
// anywhere, and the unknown key What=1 is skipped while Top=4 is still read.
TEST(ParseSettingsText, IgnoresUnknownSectionsKeysAndJunk)
{
    const SettingsRead s = ParseSettingsText("garbage line\n[Bogus]\nLeft=9\n[Main]\nWhat=1\nTop=4\n"
                                             "[main]\nLeft=8\n");
    EXPECT_EQ(s.MainTop, 4);
    // Section names are compared without letter case; a second [Main] after
    // the first has ended is passed over.
    EXPECT_FALSE(s.MainLeft.has_value());
}

// Each case is put after a "[Files]\n" header. A CR before the LF is not kept as part of the name.
TEST(ParseSettingsText, ReadsAtMostFourFilesAndOnlyLinesWithALineEnd)
{
    struct Case { const char *files; std::vector<std::string> expected; };
    const Case cases[] = {
        {"a\nb\n\nc\n", {"a", "b"}},                 // the first empty line ends the list
        {"a\nb\nc\nd\ne\n", {"a", "b", "c", "d"}},   // at most four
        {"a\nb", {"a"}},                              // a last line without a line end is not taken
        {"a\r\nb\r\n\r\n", {"a", "b"}},              // CR LF line ends
        {"", {}},
    };
    for (const Case &c : cases) {
        const SettingsRead s = ParseSettingsText(std::string("[Files]\n") + c.files);
        EXPECT_EQ(s.Files, c.expected) << c.files;
    }
}

// A repeated [Files] is read again from the first slot, so only that slot is overwritten: x
// replaces a, while b and c from the first list stay. The empty line after x ends the second list.
TEST(ParseSettingsText, ASecondFilesSectionStartsAgainAtTheFirstItem)
{
    const SettingsRead s = ParseSettingsText("[Files]\na\nb\nc\n\n[Files]\nx\n\n");
    EXPECT_EQ(s.Files, (std::vector<std::string>{"x", "b", "c"}));
}

// Five thousand sevens saturate to 2147483647. The 300-character name is dropped without ending
// the list, so ok.hex takes the first slot.
TEST(ParseSettingsText, SurvivesOverLongLinesAndNames)
{
    const std::string longName(300, 'n');
    const std::string longKey = "Left=" + std::string(5000, '7');
    const SettingsRead s = ParseSettingsText("[Main]\n" + longKey + "\n[Files]\n" + longName + "\nok.hex\n\n");
    EXPECT_EQ(s.MainLeft, 2147483647);
    EXPECT_EQ(s.Files, std::vector<std::string>{"ok.hex"}); // names over 255 characters are passed over
}

TEST(SettingsText, WrittenStateReadsBackTheSame)
{
    SettingsState st;
    st.MainLeft = -5;
    st.MainTop = 77;
    // Code and Data each take four numbers and two flags. On reading back, the flags come out as
    // the integers 1 and 0.
    st.Code = {275, 362, 256, 508, true, true};
    st.Data = {275, 358, 506, 358, false, false};
    // ProgramData and EraseBeforeProgramming are never set here, yet they read back as 1, so the
    // state's own defaults must be written as 1.
    st.ProgramCode = false;
    st.RereadFile = true;
    st.GoAfterProgramming = true;
    st.DisableCompletion = true;
    st.VerifyAfterProgramming = false;
    st.Port = 4;
    st.Baud = 115200;
    st.StayOnTop = false;
    st.Files = {"/tmp/one.hex", "C:\\two.hex", "three"};

    const std::string text = FormatSettingsText(st);
    // The first 25 characters are the whole [Main] section: 7 + 8 + 7 characters of lines, then
    // the empty separating line. They show a negative number written in decimal and [Code] coming
    // straight after.
    EXPECT_EQ(text.substr(0, 25), "[Main]\nLeft=-5\nTop=77\n\n[C");
    const SettingsRead r = ParseSettingsText(text);
    EXPECT_EQ(r.MainLeft, st.MainLeft);
    EXPECT_EQ(r.MainTop, st.MainTop);
    for (auto [read, written] : {std::pair{&r.Code, &st.Code}, std::pair{&r.Data, &st.Data}}) {
        EXPECT_EQ(read->Height, written->Height);
        EXPECT_EQ(read->Left, written->Left);
        EXPECT_EQ(read->Top, written->Top);
        EXPECT_EQ(read->Width, written->Width);
        EXPECT_EQ(read->Ascii, written->Ascii ? 1 : 0);
        EXPECT_EQ(read->Visible, written->Visible ? 1 : 0);
    }
    EXPECT_EQ(r.ProgramCode, 0);
    EXPECT_EQ(r.ProgramData, 1);
    EXPECT_EQ(r.RereadFile, 1);
    EXPECT_EQ(r.EraseBeforeProgramming, 1);
    EXPECT_EQ(r.VerifyAfterProgramming, 0);
    EXPECT_EQ(r.GoAfterProgramming, 1);
    EXPECT_EQ(r.DisableCompletion, 1);
    EXPECT_EQ(r.Port, 4);
    EXPECT_EQ(r.Baud, 115200);
    EXPECT_EQ(r.StayOnTop, 0);
    EXPECT_EQ(r.Files, st.Files);
    // The text ends with the last name and one empty line, which is what ends the list when it is
    // read.
    EXPECT_EQ(text.substr(text.size() - 8), "\nthree\n\n");
}

// A missing value keeps the current one. A read place is held to -16384..16384 and an extent to
// 1..16384: for example, -1200 gives place -1200 but extent 1, and 99999999 gives 16384 for both.
TEST(WindowPlace, MissingKeysKeepTheCurrentValueDamagedOnesStayInReach)
{
    struct Case { std::optional<int32_t> read; int32_t current, place, extent; };
    const Case cases[] = {
        {std::nullopt, 120, 120, 120},
        {300, 120, 300, 300},
        {-1200, 120, -1200, 1},
        {0, 120, 0, 1},
        {16384, 5, 16384, 16384},
        {99999999, 5, 16384, 16384},
        {-2147483647 - 1, 5, -16384, 1},
    };
    for (const Case &c : cases) {
        // This only labels a failure; "missing" stands for an empty optional.
        const std::string read = c.read ? std::to_string(*c.read) : "missing";
        EXPECT_EQ(PlaceFromSettings(c.read, c.current), c.place) << read;
        EXPECT_EQ(ExtentFromSettings(c.read, c.current), c.extent) << read;
    }
}
