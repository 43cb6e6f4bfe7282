// HEX records into the images: record handling by tables, and files made by
// gpasm and srec_cat.
#include "loader/rules/hex_records.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace pintra;

namespace {

// Both images start at -1, the empty mark, so `countNonEmpty` counts only the entries that the
// records wrote.
struct Images {
    CodeImageArray code;
    DataImageArray data;
    Images() { code.fill(-1); data.fill(-1); }
};

struct Entry {
    bool code;   // code image or data image
    long index;
    int32_t value;
};

// Each case is read three times: answering OK to every checksum question, line by line to learn
// the mode, and answering Cancel.
struct HexCase {
    const char *name;
    std::vector<std::string> lines;
    bool accepted;         // with every checksum error answered Cancel
    int checksumErrors;    // with every checksum error answered OK
    int mode;              // mode after the last line
    std::vector<Entry> expect;
    int nonEmpty;          // entries filled in both images together
};

// A failing case prints as its name, not as the bytes of its struct.
void PrintTo(const HexCase &c, std::ostream *os) { *os << c.name; }

// Any entry of 0 or more counts as filled, so a written 0x0000 word counts too.
int countNonEmpty(const Images &im)
{
    int n = 0;
    for (int32_t v : im.code) n += v >= 0;
    for (int32_t v : im.data) n += v >= 0;
    return n;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    return text;
}

// A record with a correct checksum.
std::string record(int type, unsigned address, const std::vector<int> &bytes)
{
    char buf[16];
    std::string s = ":";
    // The checksum covers the count, both address bytes, the type and the data. For record(0, 10,
    // {0xFF, 0x3F}) the sum is 2+0+10+0+255+63 = 330 = 0x14A.
    unsigned sum = unsigned(bytes.size()) + (address >> 8) + (address & 0xFF) + unsigned(type);
    // Eight hex characters fit in `buf`'s 16 bytes. The address is cut to 16 bits, so a record
    // alone cannot reach beyond 0xFFFF.
    std::snprintf(buf, sizeof buf, "%02X%04X%02X", unsigned(bytes.size()), address & 0xFFFF, type);
    s += buf;
    for (int b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
        sum += unsigned(b);
    }
    // The two's complement of the sum's low byte: for 0x14A it is 0x100-0x4A = 0xB6, giving
    // ":02000A00FF3FB6". The final mask turns a low byte of 0 into "00" rather than "100".
    std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return s + buf;
}

// Values wrap at 0xFF, so each count gives valid bytes; bytesOf(254, 0) gives 0 to 253.
std::vector<int> bytesOf(int count, int first)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back((first + i) & 0xFF);
    return v;
}

// The expected entries are word indexes: the bytes at 10 and 11 land little-endian in code word 5
// as 0x3FFF. Where a word's high byte is missing or odd (":0400000001", the odd-count row), the
// rows expect 0x3F in mode 14.
const std::vector<HexCase> &cases()
{
    static const std::vector<HexCase> all = {
        {"EmptyFile", {}, true, 0, 14, {}, 0},
        {"NoRecordLines", {"; comment", "", "garbage 0000"}, true, 0, 14, {}, 0},
        {"ExtendedLinearZeroAndEof", {":020000040000FA", ":00000001FF"}, true, 0, 14, {}, 0},
        {"Pic16WordAndEeprom",
         {":020000040000FA", record(0, 10, {0xFF, 0x3F}), record(0, 0x4200, {0x41, 0x00}), ":00000001FF"},
         true, 0, 14, {{true, 5, 0x3FFF}, {false, 0, 0x41}}, 2},
        {"Pic16ConfigWordIgnored", {":02400E00723FFF"}, true, 0, 14, {}, 0},
        {"Pic16EepromHighByteDropped", {record(0, 0x4202, {0x12, 0x34})}, true, 0, 14, {{false, 1, 0x12}}, 1},
        {"Pic16CodeAboveRangeIgnored", {record(0, 0x4000, {0x01, 0x00})}, true, 0, 14, {}, 0},
        {"SwitchToPic18AfterFirstWord",
         {record(0, 0, {0x04, 0xEF, 0x00, 0xF0}), record(0, 0xFFFE, {0x34, 0x12})},
         true, 0, 18, {{true, 0, 0xEF04}, {true, 1, 0xF000}, {true, 0x7FFF, 0x1234}}, 3},
        {"Pic16StaysBelow0x2000",
         {record(0, 0, {0x01, 0x00}), record(0, 0xFFFE, {0x34, 0x12})}, true, 0, 14, {{true, 0, 1}}, 1},
        {"Type2AndType3Ignored", {record(2, 0, {0x10, 0x00}), record(3, 0, {0, 0, 0, 0})}, true, 0, 14, {}, 0},
        {"LaterRecordOverwrites",
         {record(0, 0, {0x11, 0x01}), record(0, 0, {0x22, 0x02})}, true, 0, 14, {{true, 0, 0x0222}}, 1},
        {"LinesAfterEofAreRead", {":00000001FF", record(0, 2, {0x01, 0x00})}, true, 0, 14, {{true, 1, 1}}, 1},
        {"LowerCaseDigitsAndCrLf", {":020000000128d5\r", ":02000000ab282b\r\r"}, true, 0, 14, {{true, 0, 0x28AB}}, 1},
        {"ChecksumError", {":020000000128D4"}, false, 1, 14, {{true, 0, 0x2801}}, 1},
        {"ShortRecordIsChecksumError", {":0400000001"}, false, 1, 14, {{true, 0, 0x3F01}}, 1},
        {"ColonAloneIsChecksumError", {":"}, false, 1, 14, {}, 0},
        {"NonHexInDataIsChecksumError", {":0200000001G8D4"}, false, 1, 14, {{true, 0, 0x3F01}}, 1},
        {"Pic18EepromOneBytePerAddress",
         {":0200000400F00A", record(0, 0, {0x41, 0x42, 0x43}), record(0, 0x3FF, {0x99, 0x98})},
         true, 0, 14, {{false, 0, 0x41}, {false, 1, 0x42}, {false, 2, 0x43}, {false, 1023, 0x99}}, 4},
        {"Pic18ConfigBytesIgnored", {":020000040030CA", ":03000100220F0EBD"}, true, 0, 14, {}, 0},
        {"OddCountKeepsOtherByteErased", {record(0, 0, {0x05, 0x28, 0x07})}, true, 0, 14,
         {{true, 0, 0x2805}, {true, 1, 0x3F07}}, 2},
        {"OddStartAddressFillsHighByte",
         {record(0, 0, {0x05, 0x28}), record(0, 1, {0x1F, 0x06, 0x30})}, true, 0, 14,
         {{true, 0, 0x1F05}, {true, 1, 0x3006}}, 2},
        {"LongRecordOver253Characters", {record(0, 0, bytesOf(254, 0))}, true, 0, 18,
         {{true, 0, 0x0100}, {true, 126, 0xFDFC}}, 127},
        // Byte addresses past 4 GiB lie beyond every memory: they never wrap onto word 0.
        {"NothingWrapsPast4GiB",
         {":02000004FFFFFC", record(0, 0xFFFE, {0x01, 0x02, 0x03, 0x04}), record(0, 0xFFFF, {0x05, 0x06, 0x07})},
         true, 0, 14, {}, 0},
        {"TopOfFirst4GiBIgnored", {":02000004FFFFFC", record(0, 0xFFFE, {0x04, 0xEF})}, true, 0, 14, {}, 0},
        {"CrOnlyLineEnds", {record(0, 0, {0x05, 0x28}) + "\r" + record(0, 2, {0x06, 0x28}) + "\r:00000001FF\r"},
         true, 0, 14, {{true, 0, 0x2805}, {true, 1, 0x2806}}, 2},
        {"MixedLineEnds", {record(0, 0, {0x05, 0x28}) + "\r\n" + record(0, 2, {0x06, 0x28}) + "\r" +
                           record(0, 4, {0x07, 0x28})},
         true, 0, 14, {{true, 0, 0x2805}, {true, 1, 0x2806}, {true, 2, 0x2807}}, 3},
        {"CrOnlyChecksumErrorInSecondRecord", {record(0, 0, {0x05, 0x28}) + "\r:020002000628D0"}, false, 1, 14,
         {{true, 0, 0x2805}, {true, 1, 0x2806}}, 2},
    };
    return all;
}

class HexRecords : public ::testing::TestWithParam<HexCase> {};

// The first read answers OK, so every file must be accepted; `asked` counts the checksum
// questions.
TEST_P(HexRecords, FillImagesAndTellChecksumErrors)
{
    const HexCase &c = GetParam();
    Images goOn;
    int asked = 0;
    // The comma expression counts the question and then answers true, meaning go on.
    ASSERT_TRUE(ReadHexText(joined(c.lines), goOn.code, goOn.data, [&] { return ++asked, true; }));
    EXPECT_EQ(asked, c.checksumErrors);
    for (const Entry &e : c.expect)
        EXPECT_EQ(e.code ? goOn.code[size_t(e.index)] : goOn.data[size_t(e.index)], e.value)
            << (e.code ? "code " : "data ") << std::hex << e.index;
    EXPECT_EQ(countNonEmpty(goOn), c.nonEmpty);

    // The line reader writes again into the images already filled. The same records give the same
    // values, and only its mode is checked here.
    HexImageReader reader(goOn.code, goOn.data);
    for (const std::string &l : c.lines) reader.readLine(l);
    EXPECT_EQ(reader.mode(), c.mode);

    // Fresh images, so the Cancel read is not judged on what the OK read left behind.
    Images stop;
    EXPECT_EQ(ReadHexText(joined(c.lines), stop.code, stop.data, [] { return false; }), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Table, HexRecords, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Five entries: code words 0 and 1 from the first record, words 2 and 4 from byte addresses 4 and
// 8, and one data byte under upper address 0x00F0. The first word 0xEF04 leaves the reader in mode
// 18.
TEST(HexRecords, TextInPiecesOfAnySizeReadsAsWhole)
{
    // Line ends fall anywhere in the pieces, a CR LF pair split between two.
    const std::string text = ":020000040000FA\r\n" + record(0, 0, {0x04, 0xEF, 0x00, 0xF0}) + "\r\n" +
                             record(0, 4, {0x11, 0x22}) + "\r" + record(0, 8, {0x33, 0x44}) + "\n" +
                             ":0200000400F00A\r\n" + record(0, 1, {0x5A}) + "\r\n:00000001FF";
    Images whole;
    ASSERT_TRUE(ReadHexText(text, whole.code, whole.data, [] { return false; }));
    EXPECT_EQ(countNonEmpty(whole), 5);
    for (size_t size : {size_t(1), size_t(2), size_t(7), size_t(16)}) {
        Images pieces;
        HexTextReader reader(pieces.code, pieces.data, [] { return false; });
        // Each piece must be accepted. A piece of 1 or 7 characters splits the CR LF pairs.
        for (size_t at = 0; at < text.size(); at += size) ASSERT_TRUE(reader.feed(text.substr(at, size))) << size;
        // The last record has no line end after it; `finish` is called after every piece and must
        // also succeed.
        ASSERT_TRUE(reader.finish());
        EXPECT_EQ(pieces.code, whole.code) << size;
        EXPECT_EQ(pieces.data, whole.data) << size;
        EXPECT_EQ(reader.records().mode(), 18) << size;
    }
}

// A type 4 record sets the upper address from its data, 0x00F0 giving 0xF0. Anything before the
// colon makes the line not a record.
TEST(HexRecords, ExtendedAddressIsRemembered)
{
    Images im;
    HexImageReader reader(im.code, im.data);
    EXPECT_EQ(reader.readLine(":0200000400F00A"), RecordStatus::Good);
    EXPECT_EQ(reader.upperAddress(), 0xF0u);
    EXPECT_EQ(reader.readLine(":020000040000FA"), RecordStatus::Good);
    EXPECT_EQ(reader.upperAddress(), 0u);
    EXPECT_EQ(reader.readLine("x:020000040000FA"), RecordStatus::NotARecord);
}

// ---- files made with the PIC tools ----------------------------------------

std::string fixture(const std::string &name)
{
    // A missing fixture gives empty text, and the test then fails at `text.empty()`.
    std::ifstream in(std::string(LOADER_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolFile {
    const char *file;
    int mode;
    std::vector<Entry> expect;
    int nonEmpty;
};

// A failing case prints as its file, not as the bytes of its struct.
void PrintTo(const ToolFile &c, std::ostream *os) { *os << c.file; }

class ToolFiles : public ::testing::TestWithParam<ToolFile> {};

// The reply is Cancel, so a checksum error anywhere in a fixture would make the read fail.
TEST_P(ToolFiles, ReadAsAssembled)
{
    const ToolFile &f = GetParam();
    const std::string text = fixture(f.file);
    ASSERT_FALSE(text.empty()) << f.file;
    Images im;
    ASSERT_TRUE(ReadHexText(text, im.code, im.data, [] { return false; }));
    for (const Entry &e : f.expect)
        EXPECT_EQ(e.code ? im.code[size_t(e.index)] : im.data[size_t(e.index)], e.value)
            << (e.code ? "code " : "data ") << std::hex << e.index;
    EXPECT_EQ(countNonEmpty(im), f.nonEmpty);
}

// Each `nonEmpty` is written as the sum of its parts in the comment above it; for the first,
// 1+1+5+4 is the goto, the retfie, five instructions and four EEPROM bytes.
INSTANTIATE_TEST_SUITE_P(
    Gpasm, ToolFiles,
    ::testing::Values(
        // goto start; retfie at 4; 5 instructions from 5; "Hi", 0, 0xA5 in EEPROM; config word dropped.
        ToolFile{"pic16f877.hex", 14,
                 {{true, 0, 0x2805}, {true, 4, 0x0009}, {true, 9, 0x2808}, {false, 0, 'H'}, {false, 1, 'i'},
                  {false, 2, 0}, {false, 3, 0xA5}},
                 1 + 1 + 5 + 4},
        // A table at 0x100 and EEPROM bytes at 0..2 and 0x10..0x11.
        ToolFile{"pic16f877a.hex", 14,
                 {{true, 0, 0x2805}, {true, 5, 0x3003}, {true, 0x100, 0x0782}, {true, 0x104, 0x344F},
                  {false, 2, 3}, {false, 3, 'E'}, {false, 4, 'E'}},
                 1 + 4 + 5 + 3 + 2},
        // goto 0x40; EEPROM "ABC", 'D', 'E' at 0..4 and 0x7E at 0x10; config bytes dropped.
        ToolFile{"pic18f452.hex", 18,
                 {{true, 0, 0xEF20}, {true, 1, 0xF000}, {true, 4, 0x0011}, {true, 0x20, 0x6A93},
                  {true, 0x22, 0xD7FE}, {false, 0, 'A'}, {false, 1, 'B'}, {false, 4, 'E'}, {false, 0x10, 0x7E}},
                 2 + 1 + 3 + 6},
        // srec_cat: the same filled with 0xFF up to 0x200 in 255-byte records (odd counts, odd
        // start addresses, lines of 521 characters).
        ToolFile{"pic18f452-filled.hex", 18,
                 {{true, 0, 0xEF20}, {true, 2, 0xFFFF}, {true, 0x7F, 0xFFFF}, {true, 0x80, 0xFFFF},
                  {true, 0x20, 0x6A93}, {true, 0xFF, 0xFFFF}, {false, 3, 'D'}},
                 0x100 + 6}),
    [](const auto &info) {
        // Characters other than letters and digits become underscores, so "pic18f452-filled.hex"
        // is named "pic18f452_filled_hex".
        std::string n = info.param.file;
        for (char &c : n) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Over words 0 to 0xFF (bytes 0 to 0x1FF), the filled file must hold the assembled words, with
// every gap as 0xFFFF. The data image must be the same in both.
TEST(ToolFiles, FilledFileMatchesTheAssembledOne)
{
    Images plain, filled;
    ASSERT_TRUE(ReadHexText(fixture("pic18f452.hex"), plain.code, plain.data, [] { return false; }));
    ASSERT_TRUE(ReadHexText(fixture("pic18f452-filled.hex"), filled.code, filled.data, [] { return false; }));
    for (int w = 0; w < 0x100; ++w)
        EXPECT_EQ(filled.code[size_t(w)], plain.code[size_t(w)] >= 0 ? plain.code[size_t(w)] : 0xFFFF) << w;
    EXPECT_EQ(filled.data, plain.data);
}

} // namespace
