/*
 * Tests the EEPROM map: which cells a read sweep visits and at which indices, the 44-step write
 * order and the addresses it writes, the limits and defaults of the fields, and how cell bytes
 * decode into a DeviceParameterSet and encode back for writing. The entry helper looks up a map
 * entry by control name, and sentFor collects, in write order, the bytes each write step of that
 * entry would send for one value. Most tests are tables, and each case row is checked on its own.
 */
#include "common/runtime_error.h"
#include "workstation/rules/device_protocol.h"
#include "workstation/rules/eeprom_map.h"
#include "workstation/rules/number_text.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>

using namespace ws;

namespace {
// Throws instead of returning a bad reference when no entry has that control name, so a mistyped
// name fails the test.
const EepromParameter &entry(const char *control)
{
    const EepromParameter *p = MapEntryNamed(QString::fromLatin1(control));
    if (!p)
        throw std::runtime_error(control);
    return *p;
}

// The bytes one word or byte field sends, step by step, for a field value.
std::vector<double> sentFor(const char *control, double value)
{
    // Compares entries by address, so only the steps whose entry is that exact map entry count, in
    // the order WriteSteps lists them.
    std::vector<double> out;
    for (const WriteStep &s : WriteSteps())
        if (s.entry == &entry(control))
            out.push_back(EncodeWriteStep(s, value));
    return out;
}
} // namespace

TEST(EepromMap, SweepReadsEveryMappedCellInCellOrder)
{
    // The 53 cells from 2 to 34, then 42 and 43, then 62 to 69, then 100 to 109. Sweep indices run
    // 2 to 54, and NewReadArray holds indices 0 to 54.
    std::vector<int> expected;
    for (int c = 2; c <= 34; ++c)
        expected.push_back(c);
    expected.push_back(42);
    expected.push_back(43);
    for (int c = 62; c <= 69; ++c)
        expected.push_back(c);
    for (int c = 100; c <= 109; ++c)
        expected.push_back(c);
    EXPECT_EQ(SweepCells(), expected);
    EXPECT_EQ(LastSweepIndex(), 54);
    // Up to index 34 the index equals the cell. After that, the indices pack the remaining cells
    // with no gaps, so index 35 is cell 42 and index 45 is cell 100.
    const std::map<int, int> layout = {{2, 2}, {34, 34}, {35, 42}, {36, 43}, {37, 62}, {44, 69}, {45, 100}, {54, 109}};
    for (auto [index, cell] : layout)
        EXPECT_EQ(SweepCell(index), cell) << index;
    EXPECT_EQ(SweepCell(1), -1);
    EXPECT_EQ(SweepCell(55), -1);
    EXPECT_EQ(NewReadArray().size(), 55);
}

TEST(EepromMap, WriteOrderHas44StepsOf40BytesAndSkips26To29)
{
    const auto &steps = WriteSteps();
    ASSERT_EQ(steps.size(), 44u);
    EXPECT_EQ(steps.front().step, 2);
    EXPECT_EQ(LastWriteStep(), 45);
    // Steps 2 to 45 make 44 steps. Steps 26 to 29 have address -1 and write nothing, which leaves
    // 40 written. Up to step 34 each step writes its own address number.
    int written = 0;
    std::vector<int> addresses;
    for (const WriteStep &s : steps) {
        if (s.address >= 0) {
            ++written;
            addresses.push_back(s.address);
        }
        if (s.step <= 34) {
            EXPECT_EQ(s.address, s.step >= 26 && s.step <= 29 ? -1 : s.step) << s.step;
        }
    }
    EXPECT_EQ(written, 40);
    // After step 34 the addresses jump to the cells listed here. The last step, 45, writes address
    // 102 through the RateOptions view.
    const std::map<int, int> fixed = {{35, 42}, {36, 43}, {37, 62}, {38, 63}, {43, 68}, {44, 69}, {45, 102}};
    for (auto [step, address] : fixed)
        EXPECT_EQ(WriteStepAt(step)->address, address) << step;
    EXPECT_EQ(WriteStepAt(45)->entry->view, CellView::RateOptions);
    EXPECT_EQ(WriteStepAt(1), nullptr);
    EXPECT_EQ(WriteStepAt(46), nullptr);
}

TEST(EepromMap, TwentyFiveFieldsWithTheirLimitsAndDefaults)
{
    int fields = 0;
    for (const EepromParameter &p : EepromMap())
        if (p.isField())
            ++fields;
    EXPECT_EQ(fields, 25);
    struct Case { const char *control; const char *label; double min, max, def; };
    const Case cases[] = {
        {"NumEdit2", "X Offset", 0, 1024, 323},       {"NumEdit4", "Y Offset", 0, 1024, 408},
        {"NumEdit10", "Y Gain", 0, 1024, 324},        {"NumEdit14", "X Tare", -180, 180, 0},
        {"NumEdit16", "Y Tare", -90, 90, 0},          {"NumEdit18", "X Low Alarm", -180, 180, -180},
        {"NumEdit24", "Y High Alarm", -90, 90, 90},   {"NumEdit28", "Max Bin Angle", -90, 90, 65535},
        {"NumEdit30", "Update Time Increment", 1, 255, 3}, {"NumEdit31", "Averages", 0, 16, 1},
        {"NumEdit33", "Filter Level", 0, 5, 1},       {"NumEdit42", "Bin(0)/Linear(1) Mode", 0, 1, 1},
        {"NumEdit43", "Linear Channels", 1, 3, 3},    {"NumEdit68", "DAC4", 0, 1024, 512},
    };
    for (const Case &c : cases) {
        const EepromParameter &p = entry(c.control);
        EXPECT_EQ(QString::fromLatin1(p.label), QString::fromLatin1(c.label));
        EXPECT_EQ(p.minimum, c.min) << c.control;
        EXPECT_EQ(p.maximum, c.max) << c.control;
        EXPECT_EQ(p.defaultValue, c.def) << c.control;
    }
    // A word field names its two cells, high then low ("2/3"), and a byte field names its one
    // cell.
    EXPECT_EQ(entry("NumEdit2").cellsText(), QStringLiteral("2/3"));
    EXPECT_EQ(entry("NumEdit30").cellsText(), QStringLiteral("30"));
    EXPECT_EQ(MapEntryFor(&DeviceParameterSet::XTare)->cell, 14);
    EXPECT_EQ(MapEntryFor(&DeviceParameterSet::UpdateTimeIncrement)->cell, 30);
    EXPECT_EQ(MapEntryFor(&DeviceParameterSet::MaxBinAngle)->cell, 28);
}

TEST(EepromMap, AngleAndWordDecoding)
{
    struct Case { const char *control; int high, low; double value; };
    // Angle fields read their word as a signed count scaled to 180 or 90 degrees, so 0x7FFF is
    // full scale, 0x8001 is negative full scale, and 0x8000 and 0xFFFF fall just beyond it. Word
    // fields such as NumEdit2 give the raw 65535. The byte field NumEdit31 gives the high cell, 7.
    // The 5e-7 tolerance allows for the rounded decimals in the table.
    const Case cases[] = {
        {"NumEdit14", 0x7F, 0xFF, 180},        {"NumEdit16", 0x7F, 0xFF, 90},
        {"NumEdit14", 0x80, 0x01, -180},       {"NumEdit16", 0x80, 0x01, -90},
        {"NumEdit14", 0x80, 0x00, -180.00549333}, {"NumEdit16", 0x80, 0x00, -90.00274667},
        {"NumEdit14", 0x00, 0x01, 0.00549333}, {"NumEdit14", 0, 0, 0},
        {"NumEdit14", 0xFF, 0xFF, -0.0054933}, {"NumEdit16", 0xFF, 0xFF, -0.0027467},
        {"NumEdit2", 0xFF, 0xFF, 65535},       {"NumEdit62", 0xFF, 0xFF, 65535},
        {"txtSerialNumber", 0xFF, 0xFF, 65535}, {"NumEdit31", 7, 0, 7},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(DecodeCells(entry(c.control), c.high, c.low), c.value, 5e-7) << c.control << " " << c.high;
}

TEST(EepromMap, BreakOutFillsTheSetAndTheShownOnlyTexts)
{
    // An image where every cell holds its own number, then a few set apart.
    std::map<int, int> cells;
    for (int c : SweepCells())
        cells[c] = c;
    cells[100] = 0x01; cells[101] = 0x2C; // serial number 300
    cells[104] = 0x07; cells[105] = 0xD6; // year 2006
    cells[109] = 7;
    cells[102] = 0;
    // Cells 26 to 29 are set to 0xFF. Yet MinBinAngle keeps the 7 set before the break-out, and
    // MaxBinAngle reads 0.
    cells[26] = cells[27] = cells[28] = cells[29] = 0xFF;
    QByteArray read = NewReadArray();
    for (auto [c, v] : cells)
        read[SweepIndexOfCell(c)] = char(v);

    DeviceParameterSet set;
    set.MinBinAngle = 7; // never touched by a sweep
    std::map<QString, QString> texts;
    // The callback receives the text of each shown-only control, keyed here by control name. For
    // example, the serial number comes from cells 100 and 101: 0x01 x 256 + 0x2C = 300. The month
    // comes from cell 109.
    BreakOutReadArray(read, set, [&](const EepromParameter &p, const QString &t) { texts[p.control] = t; });

    EXPECT_EQ(set.XOffset, 2 * 256 + 3);
    EXPECT_EQ(set.ZGain, 12 * 256 + 13);
    EXPECT_DOUBLE_EQ(set.XTare, StoredAngleDegrees(14 * 256 + 15, 180));
    EXPECT_DOUBLE_EQ(set.YHighAlarm, StoredAngleDegrees(24 * 256 + 25, 90));
    EXPECT_EQ(set.MinBinAngle, 7);
    EXPECT_EQ(set.MaxBinAngle, 0);
    EXPECT_EQ(set.UpdateTimeIncrement, 30);
    EXPECT_EQ(set.TareEnable, 34);
    EXPECT_EQ(set.BinLinearMode, 42);
    EXPECT_EQ(set.LinearChannels, 43);
    EXPECT_EQ(set.DAC1, 62 * 256 + 63);
    EXPECT_EQ(set.DAC4, 68 * 256 + 69);
    EXPECT_EQ(set.LinearUpdateRate, 0);
    const std::map<QString, QString> expected = {
        {"txtSerialNumber", "300"}, {"txtDay", "103"}, {"txtYear", "2006"}, {"txtHour", "106"},
        {"txtMinute", "107"},       {"txtSecond", "108"}, {"txtMonth", "7"}};
    EXPECT_EQ(texts, expected);
}

TEST(EepromMap, ShortBufferStopsTheDecodeWhereItRunsOut)
{
    // Ten bytes hold only sweep indices 0 to 9, so the break-out throws RuntimeError with number
    // 9. Fields decoded before that point keep their values: XOffset from two 0x01 bytes is 257,
    // while YGain is never reached and stays 0.
    QByteArray read(10, '\x01'); // up to sweep index 9
    DeviceParameterSet set;
    try {
        BreakOutReadArray(read, set, {});
        FAIL() << "no error";
    } catch (const RuntimeError &e) {
        EXPECT_EQ(e.number(), 9);
    }
    EXPECT_EQ(set.XOffset, 257);
    EXPECT_EQ(set.YGain, 0);
}

TEST(EepromMap, WriteEncodings)
{
    struct Case { const char *control; double value; std::vector<double> bytes; };
    // A count of an angle with scale 180 is 180 / 32767, about 0.0055 degrees. -0.002 is less than
    // half a count from zero, so it rounds to word 0. -0.003 rounds to -1, which is sent as 255,
    // 255. 90 degrees is half of full scale, so it becomes 16384, sent as 64, 0.
    const double tiny = -0.002; // closer to zero than half a count
    const Case cases[] = {
        {"NumEdit2", 1024, {4, 0}},     {"NumEdit2", 0, {0, 0}},
        {"NumEdit4", 322.5, {1, 66}},   {"NumEdit4", 323.5, {1, 68}},
        {"NumEdit62", 65535, {255, 255}},
        {"NumEdit14", 90, {64, 0}},     {"NumEdit16", 45, {64, 0}},
        {"NumEdit14", 180, {127, 255}}, {"NumEdit14", 0, {0, 0}},
        {"NumEdit18", -180, {128, 1}},  {"NumEdit22", -90, {128, 1}},
        {"NumEdit14", tiny, {0, 0}},    {"NumEdit16", -0.001, {0, 0}},
        {"NumEdit14", -0.003, {255, 255}}, // one count below zero
        {"NumEdit31", 2.5, {2.5}},      {"NumEdit30", 3, {3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sentFor(c.control, c.value), c.bytes) << c.control << " " << c.value;
    // The byte the write converts 2.5 and 3.5 to.
    EXPECT_EQ(ToByte(2.5), 2);
    // Byte fields send the value unrounded (2.5 stays 2.5). ToByte, by contrast, rounds halves to
    // even.
    EXPECT_EQ(ToByte(3.5), 4);
}

TEST(EepromMap, StoredAngleWordNeverLeavesSixteenBits)
{
    // Steps across the whole angle range and checks that each word stays within 0 to 65535 and
    // decodes back to within one count of the angle it came from.
    for (double deg = -180; deg <= 180; deg += 0.0101) {
        const double w = StoredAngleWord(deg, 180);
        ASSERT_GE(w, 0) << deg;
        ASSERT_LT(w, 65536) << deg;
        ASSERT_NEAR(StoredAngleDegrees(w, 180), deg, 180.0 / 32767) << deg;
    }
}

TEST(EepromMap, RateByteFromTheOptions)
{
    // The first option alone gives 75, the second alone gives 15, and neither gives 0.
    EXPECT_EQ(RateByte(true, false), 75);
    EXPECT_EQ(RateByte(false, true), 15);
    EXPECT_EQ(RateByte(false, false), 0);
}
