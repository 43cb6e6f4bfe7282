/*
 * Tests the reading of download text for graphs: the head lines, bin page pairs of 132 values, and
 * linear samples of one channel or of X/Y pairs with push marks. Files come from the graphtest
 * writers, or from Header and FieldLine here for damaged cases. ReadPagePair throws RuntimeError
 * on damage; the linear readers instead return LinearSamples with error or tooShort set. The
 * expectations pin the error numbers, the rounding of halves to even and the one-element {0}
 * vectors left when nothing is read.
 */
#include "common/runtime_error.h"
#include "download_text.h"
#include "workstation/rules/graph_data.h"

#include <gtest/gtest.h>
#include <set>

using namespace ws;
using namespace ws::rec;
using namespace graphtest;

namespace {

// Twelve lines of a linear download of both channels, as the writer makes them.
QByteArray Header(const QString &mode = QStringLiteral("1"), const QString &channel = QStringLiteral("3"))
{
    // Nine fixed lines, then the mode, channel and column lines, make twelve, each ending in CRLF.
    QByteArray h;
    const char *lines[] = {"Brelton Kestrava Data File Version 3.2.4", "Download Pages", "Firmware Version: 1.0",
                           "Serial Number: 7", "Launch Time: x", "Firmware Sampling Frequency: 1",
                           "Channel Gains: X=1, Y=2, Z=3", "Channel Offsets: X=1, Y=2, Z=3", "Tares: X=1, Y=2"};
    for (const char *l : lines)
        h += QByteArray(l) + "\r\n";
    h += "Bin/Linear Mode = " + mode.toLatin1() + "\r\nLinear Channel = " + channel.toLatin1() + "\r\n";
    h += "Page,X Data-->,Y Data-->\r\n";
    return h;
}

// A page line of `count` fields: the given ones first, then "0".
QByteArray FieldLine(int page, std::vector<QByteArray> fields, int count)
{
    // Pads with "0" up to count value fields, so FieldLine(3, {"7"}, 3) is "3,7,0,0\r\n".
    while (int(fields.size()) < count)
        fields.push_back("0");
    QByteArray line = QByteArray::number(page);
    for (const QByteArray &f : fields)
        line += "," + f;
    return line + "\r\n";
}

} // namespace

TEST(GraphDegrees, PageValuesLandOnWholeDegreesHalvesToEven)
{
    // Samples from both ends and around the middle: index 65 is the last below 0 on X, 66 lands on
    // 0, and 131 is the last, at X 178.
    const struct { int i, x, y; } cases[] = {
        {0, -180, -90}, {1, -177, -89}, {2, -175, -87}, {3, -172, -86}, {4, -169, -85},
        {65, -2, -1},   {66, 0, 0},     {67, 3, 2},     {131, 178, 90},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(XDegreeOf(c.i), c.x) << c.i;
        EXPECT_EQ(YDegreeOf(c.i), c.y) << c.i;
    }
    // Each of the PageValueCount indexes must land on a whole degree of its own, and X never
    // reaches 179 or 180.
    std::set<int> xs, ys;
    for (int i = 0; i < PageValueCount; ++i) {
        xs.insert(XDegreeOf(i));
        ys.insert(YDegreeOf(i));
    }
    EXPECT_EQ(xs.size(), 132u);
    EXPECT_EQ(ys.size(), 132u);
    EXPECT_EQ(xs.count(179) + xs.count(180), 0u);
}

TEST(GraphDegrees, SpreadingLeavesZerosBetweenTheBins)
{
    std::array<double, PageValueCount> x{}, y{};
    for (int i = 0; i < PageValueCount; ++i) {
        x[size_t(i)] = 100 + i;
        y[size_t(i)] = 500 + i;
    }
    const DegreeArrays d = ConvertPointArraysToDegreeArrays(x, y);
    // The arrays are indexed by degree plus 180 for X and plus 90 for Y; the inputs are offset by
    // 100 and 500, so a 0 can only be a degree no index landed on.
    EXPECT_EQ(d.x[0 + 180], 166);  // value 66 at degree 0
    EXPECT_EQ(d.y[0 + 90], 566);
    EXPECT_EQ(d.x[-180 + 180], 100);
    EXPECT_EQ(d.x[-178 + 180], 0); // between -180 and -177
    EXPECT_EQ(d.x[179 + 180], 0);
    EXPECT_EQ(d.x[180 + 180], 0);
    EXPECT_EQ(d.y[90 + 90], 631);
}

TEST(GraphData, PagePairsOfAWrittenBinDownload)
{
    std::vector<QByteArray> pages;
    for (int p = 1; p <= 5; ++p)
        pages.push_back(MarkedBinPage(p));
    // The expectations show that marked page p holds 1000·p at value 0 and 1000·p + 131 at value
    // 131, so each number names the line it came from.
    const QByteArray file = DownloadText(0, 0, pages);
    // The Y page is just the next line, so page 2 pairs with page 3. The last page gives
    // EndReached with Y left at zero, and a page absent from the file gives PageMissing with both
    // arrays at zero.
    const struct { int page; PagePairFound found; double x0, x131, y0; } cases[] = {
        {1, PagePairFound::Pair, 1000, 1131, 2000},
        {3, PagePairFound::Pair, 3000, 3131, 4000},
        {2, PagePairFound::Pair, 2000, 2131, 3000}, // whatever line follows is the Y page
        {5, PagePairFound::EndReached, 5000, 5131, 0},
        {7, PagePairFound::PageMissing, 0, 0, 0},
        {0, PagePairFound::PageMissing, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const PagePair p = ReadPagePair(file, c.page);
        EXPECT_EQ(p.found, c.found) << c.page;
        EXPECT_EQ(p.x[0], c.x0) << c.page;
        EXPECT_EQ(p.x[131], c.x131) << c.page;
        EXPECT_EQ(p.y[0], c.y0) << c.page;
    }
}

TEST(GraphPageLines, DamagedPageLines)
{
    // Error 0 means no throw is expected. The cases show fields are trimmed and may have a sign, a
    // bare fraction or an exponent. Empty, non-decimal, hex or inf text gives 13, a wrong field
    // count gives 5, and an exponent too large gives 6, while one too small reads as 0.
    const struct { QByteArray line; int error; double x0, x131; } cases[] = {
        {FieldLine(1, {"7"}, 132), 0, 7, 0},
        {FieldLine(1, {" 7 ", "+5", ".5", "1e3"}, 132), 0, 7, 0},
        {FieldLine(1, {"-2.5"}, 131) + "", 5, 0, 0},          // 131 values
        {FieldLine(1, {"abc"}, 132), 13, 0, 0},
        {FieldLine(1, {""}, 132), 13, 0, 0},                  // empty field
        {FieldLine(1, {"12abc"}, 132), 13, 0, 0},
        {FieldLine(1, {"1e999"}, 132), 6, 0, 0},
        {FieldLine(1, {".1e400"}, 132), 6, 0, 0},             // too large, though without a whole part
        {FieldLine(1, {"1e-999"}, 132), 0, 0, 0},
        {FieldLine(1, {"inf"}, 132), 13, 0, 0},
        {FieldLine(1, {"0x10"}, 132), 13, 0, 0},
        {FieldLine(1, {}, 133), 13, 0, 0},                    // value 131 is "0,0"
        {"1,\r\n", 5, 0, 0},
    };
    for (const auto &c : cases) {
        const QByteArray file = Header("0", "0") + c.line + FieldLine(2, {"9"}, 132);
        try {
            const PagePair p = ReadPagePair(file, 1);
            // This line is reached only without a throw, so a case that expects an error but does
            // not throw fails here.
            EXPECT_EQ(c.error, 0) << c.line.left(40).constData();
            EXPECT_EQ(p.x[0], c.x0);
            EXPECT_EQ(p.x[131], c.x131);
            EXPECT_EQ(p.y[0], 9);
        } catch (const RuntimeError &e) {
            EXPECT_EQ(e.number(), c.error) << c.line.left(40).constData();
        }
    }
}

TEST(GraphPageLines, SearchComparesTheWholePageNumberAndSkipsLinesWithoutComma)
{
    // Line by line: no comma, page 11, page 2, " 10" with a leading space, "09" (the "0" joins the
    // next line), then pages 1 and 3.
    const QByteArray file = Header("0", "0") + "no comma here\r\n" + FieldLine(11, {"11"}, 132) +
                            FieldLine(2, {"2"}, 132) + " " + FieldLine(10, {"10"}, 132) + "0" +
                            FieldLine(9, {"9"}, 132) + FieldLine(1, {"1"}, 132) + FieldLine(3, {"3"}, 132);
    // Page 1 must not match the "11" line, and its Y comes from page 3, the line after it in the
    // file.
    const struct { int page; PagePairFound found; double x0, y0; } cases[] = {
        {1, PagePairFound::Pair, 1, 3},
        {11, PagePairFound::Pair, 11, 2},
        {10, PagePairFound::PageMissing, 0, 0}, // " 10" is not page 10
        {9, PagePairFound::PageMissing, 0, 0},  // "09" is not page 9
        {3, PagePairFound::EndReached, 3, 0},
    };
    for (const auto &c : cases) {
        const PagePair p = ReadPagePair(file, c.page);
        EXPECT_EQ(p.found, c.found) << c.page;
        EXPECT_EQ(p.x[0], c.x0) << c.page;
        EXPECT_EQ(p.y[0], c.y0) << c.page;
    }
}

TEST(GraphHead, LinesAndLineEnds)
{
    const struct { QByteArray bytes; bool empty; int lines; QByteArray kind; const char *mode, *channel, *column; } cases[] = {
        {"", true, 0, "", "", "", ""},
        {"one line without an end", false, 1, "", "", "", ""},
        {"a\r\nDownload Pages\r\n", false, 2, "Download Pages", "", "", ""},
        {"a\nDownload Pages\n3\n4\n5\n6\n7\n8\n9\nBin/Linear Mode = 0\nLinear Channel = 3", false, 11,
         "Download Pages", "Bin/Linear Mode = 0", "Linear Channel = 3", ""},
        {"a\rb\r3\r4\r5\r6\r7\r8\r9\rm\rc\rcol\r13\r", false, 12, "b", "m", "c", "col"},
        {"\r\n\r\n", false, 2, "", "", "", ""},
        {QByteArray("\0\xff\r\n\0", 5), false, 2, QByteArray("\0", 1), "", "", ""},
    };
    for (const auto &c : cases) {
        const DataFileHead h = ReadDataFileHead(c.bytes);
        EXPECT_EQ(h.empty, c.empty);
        EXPECT_EQ(h.lineCount, c.lines) << c.bytes.constData();
        EXPECT_EQ(h.kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(h.modeLine, QLatin1String(c.mode));
        EXPECT_EQ(h.channelLine, QLatin1String(c.channel));
        EXPECT_EQ(h.columnLine, QLatin1String(c.column));
    }
}

TEST(GraphHead, ChannelDigitAndButtonPushLayout)
{
    // The expected channels follow the line's last character taken as a digit, with 0 when there
    // is none.
    const struct { const char *line; double channel; } channels[] = {
        {"Linear Channel = 3", 3}, {"Linear Channel = 1", 1}, {"Linear Channel = ", 0}, {"", 0}, {"x12", 2}};
    for (const auto &c : channels)
        EXPECT_EQ(LinearChannelOf(QLatin1String(c.line)), c.channel) << c.line;

    // Only the exact, case-sensitive lines of a linear download of channel 3 are accepted; a
    // trailing space alone rejects the column line.
    const struct { const char *mode, *channel, *column; bool accepted; } layouts[] = {
        {"Bin/Linear Mode = 1", "Linear Channel = 3", "Page,X Data-->,Y Data-->", true},
        {"Bin/Linear Mode = 1", "Linear Channel = 3", "Page,X Data-->,Y Data--> ", false},
        {"Bin/Linear Mode = 1", "Linear Channel = 1", "Page,X Data-->,Y Data-->", false},
        {"Bin/Linear Mode = 0", "Linear Channel = 3", "Page,X Data-->,Y Data-->", false},
        {"bin/linear mode = 1", "Linear Channel = 3", "Page,X Data-->,Y Data-->", false},
    };
    for (const auto &l : layouts) {
        DataFileHead h;
        h.modeLine = QLatin1String(l.mode);
        h.channelLine = QLatin1String(l.channel);
        h.columnLine = QLatin1String(l.column);
        EXPECT_EQ(IsButtonPushLayout(h), l.accepted) << l.column;
    }
}

TEST(GraphData, SingleChannelSamplesOfAWrittenDownload)
{
    // Bytes 16 and 48 are written as 22.5 and 67.5 degrees on X, 11.2 and
    // 33.8 on Y; byte 255 as zero.
    const std::vector<QByteArray> pages = {LinearPage(0, {{0, 16}, {1, 48}, {263, 128}}), LinearPage(255, {{0, 129}})};
    const QByteArray ch1 = DownloadText(1, 1, pages);
    LinearSamples s = ReadSingleChannel(ch1, 1);
    ASSERT_FALSE(s.error);
    // Two lines of 264 values plus one trailing element give 529, and the channel not asked for
    // stays {0}.
    ASSERT_EQ(s.x.size(), 529u);
    EXPECT_EQ(s.y, std::vector<int16_t>{0});
    // Halves go to even, so 22.5 gives 22 and 67.5 gives 68.
    EXPECT_EQ(s.x[0], 22);
    EXPECT_EQ(s.x[1], 68);
    EXPECT_EQ(s.x[263], 180);
    EXPECT_EQ(s.x[264], -177);
    EXPECT_EQ(s.x[265], 0);
    EXPECT_EQ(s.x[528], 0); // the trailing element

    const QByteArray ch2 = DownloadText(1, 2, pages);
    s = ReadSingleChannel(ch2, 2);
    ASSERT_EQ(s.y.size(), 529u);
    EXPECT_EQ(s.x, std::vector<int16_t>{0});
    EXPECT_EQ(s.y[0], 11);
    EXPECT_EQ(s.y[1], 34);
    EXPECT_EQ(s.y[263], 90);
    EXPECT_EQ(s.y[264], -89);

    s = ReadSingleChannel(ch2, 4);
    EXPECT_EQ(s.x, std::vector<int16_t>{0});
    EXPECT_EQ(s.y, std::vector<int16_t>{0});
}

TEST(GraphLinear, SingleChannelFailures)
{
    const QByteArray good = FieldLine(1, {}, 264);
    // Header() and Header("1", "1") have lines of the same length, so the offset of "Page," in one
    // cuts the other to its first eleven lines.
    const struct { QByteArray bytes; bool tooShort; int error; size_t size; } cases[] = {
        {Header("1", "1").left(Header().indexOf("Page,")), true, 0, 1}, // 11 lines
        {Header("1", "1"), false, 0, 1},                                // no data line
        {Header("1", "1") + good + good, false, 0, 529},
        {Header("1", "1") + good + FieldLine(2, {}, 263), false, 5, 1},
        {Header("1", "1") + good + "no comma\r\n", false, 5, 1},
        {Header("1", "1") + FieldLine(1, {"32767.4"}, 264), false, 0, 265},
        {Header("1", "1") + FieldLine(1, {"32767.5"}, 264), false, 6, 1},
        {Header("1", "1") + FieldLine(1, {"-32768.5"}, 264), false, 0, 265},
        {Header("1", "1") + FieldLine(1, {"junk", "BP", ""}, 264), false, 0, 265},
        {Header("1", "1") + FieldLine(1, {}, 300), false, 0, 265}, // field 263 is the rest
    };
    // Rounding halves to even turns 32767.5 into 32768, past int16_t, hence error 6, but turns
    // -32768.5 into -32768, which fits. Text fields give no error here, and a 300-field line still
    // gives 265 elements.
    for (const auto &c : cases) {
        const LinearSamples s = ReadSingleChannel(c.bytes, 1);
        EXPECT_EQ(s.tooShort, c.tooShort);
        EXPECT_EQ(s.error ? s.error->number() : 0, c.error) << c.size;
        EXPECT_EQ(s.x.size(), c.size);
        EXPECT_EQ(s.x.back(), 0);
    }
}

TEST(GraphData, PushesOfAWrittenTwoChannelDownload)
{
    // Pairs 0 of page 1, and 5 and 6 of page 2, are pushes (127, 127).
    const std::vector<QByteArray> pages = {
        LinearPage(0, {{0, 127}, {1, 127}, {2, 16}, {3, 16}}),
        LinearPage(0, {{10, 127}, {11, 127}, {12, 127}, {13, 127}, {14, 127}, {15, 128}}),
    };
    // Pushes hold pair indexes counted across pages, 132 to a page, so pairs 5 and 6 of page 2 are
    // 137 and 138.
    const LinearSamples s = ReadDoubleChannel(DownloadText(1, 3, pages));
    ASSERT_FALSE(s.error);
    EXPECT_EQ(s.pushes, (std::vector<double>{0, 137, 138}));
    ASSERT_EQ(s.x.size(), 265u);
    ASSERT_EQ(s.y.size(), 265u);
    EXPECT_EQ(s.x[0], 0); // a push reads as 0 degrees
    EXPECT_EQ(s.x[1], 22);
    EXPECT_EQ(s.y[1], 11);
    EXPECT_EQ(s.x[139], 179); // 178.6
    EXPECT_EQ(s.y[139], 90);
    EXPECT_EQ(s.x[264], 0);
}

TEST(GraphLinear, PairFieldsAndPushMarks)
{
    // A pair counts as a push only when both of its fields are BP, and a BP field reads as 0.
    // pushes is {0} when no push is found. Halves round to even: 12.5 gives 12, 13.5 gives 14,
    // -2.5 gives -2.
    const struct { std::vector<QByteArray> fields; int count; std::vector<double> pushes; int16_t x0, y0, x1, y1; } cases[] = {
        {{"12.5", "13.5", "-2.5", "-.4"}, 264, {0}, 12, 14, -2, 0},
        {{"bp", "1", " BP", "2"}, 264, {0}, 0, 1, 0, 2},
        {{"1", "BP", "BP", "BP"}, 264, {1}, 1, 0, 0, 0},
        {{"BP", "BP", "BP", "BP"}, 264, {0, 1}, 0, 0, 0, 0},
        {{"5", "6"}, 300, {0}, 5, 6, 0, 0}, // more than 132 pairs: read to the 132nd
    };
    for (const auto &c : cases) {
        const LinearSamples s = ReadDoubleChannel(Header() + FieldLine(1, c.fields, c.count));
        ASSERT_FALSE(s.error);
        EXPECT_EQ(s.pushes, c.pushes) << c.fields[0].constData();
        ASSERT_EQ(s.x.size(), 133u);
        EXPECT_EQ(s.x[0], c.x0);
        EXPECT_EQ(s.y[0], c.y0);
        EXPECT_EQ(s.x[1], c.x1);
        EXPECT_EQ(s.y[1], c.y1);
    }
}

TEST(GraphLinear, AFailedPairReadKeepsThePushesFoundBeforeIt)
{
    // Pair 1 of this line is a push, so a failure on a later line must still leave pushes at {1}.
    const QByteArray good = FieldLine(1, {"1", "1", "BP", "BP"}, 264);
    const struct { QByteArray bytes; int error; std::vector<double> pushes; } cases[] = {
        {Header() + good + FieldLine(2, {}, 262), 5, {1}},
        {Header() + good + FieldLine(2, {"40000"}, 264), 6, {1}},
        {Header() + FieldLine(1, {"40000", "1", "BP"}, 264), 6, {0}},
        {Header() + good + "\r\n", 5, {1}},
    };
    for (const auto &c : cases) {
        const LinearSamples s = ReadDoubleChannel(c.bytes);
        // On failure both sample vectors fall back to {0}, while pushes keeps what was found
        // before the failing line.
        ASSERT_TRUE(s.error);
        EXPECT_EQ(s.error->number(), c.error);
        EXPECT_EQ(s.pushes, c.pushes);
        EXPECT_EQ(s.x, std::vector<int16_t>{0});
        EXPECT_EQ(s.y, std::vector<int16_t>{0});
    }
    // Forty bytes hold less than the twelve head lines, so the reader sets tooShort.
    EXPECT_TRUE(ReadDoubleChannel(Header().left(40)).tooShort);
    const LinearSamples none = ReadDoubleChannel(Header());
    EXPECT_EQ(none.pushes, std::vector<double>{0});
    EXPECT_EQ(none.x, std::vector<int16_t>{0});
}
