/*
 * Keeps one table of the EEPROM parameters, in ascending cell order, and derives the rest from it.
 * The table yields the read sweep's cell order, the decode of a filled sweep buffer into a
 * DeviceParameterSet and shown-only texts, and the configuration write's ticks with the byte each
 * tick sends. SweepCells and WriteSteps are built once on first use, so their indexes stay fixed
 * for the run.
 */
#include "workstation/rules/eeprom_map.h"

#include "common/runtime_error.h"
#include "workstation/rules/device_protocol.h"
#include "workstation/rules/number_text.h"

#include <array>
#include <cmath>

namespace ws {

namespace {

using P = DeviceParameterSet;
using C = CellCoding;
using V = CellView;
using G = CellGroup;
using W = WriteRole;

// clang-format off
const std::array<EepromParameter, 33> Map = {{
    {2,   "NumEdit2",        "X Offset",              C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 323,   &P::XOffset,             W::Written},
    {4,   "NumEdit4",        "Y Offset",              C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 408,   &P::YOffset,             W::Written},
    {6,   "NumEdit6",        "Z Offset",              C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 322,   &P::ZOffset,             W::Written},
    {8,   "NumEdit8",        "X Gain",                C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 323,   &P::XGain,               W::Written},
    {10,  "NumEdit10",       "Y Gain",                C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 324,   &P::YGain,               W::Written},
    {12,  "NumEdit12",       "Z Gain",                C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 322,   &P::ZGain,               W::Written},
    {14,  "NumEdit14",       "X Tare",                C::AngleWord,     180, V::Field,       G::Single,    -180, 180,  0,     &P::XTare,               W::Written},
    {16,  "NumEdit16",       "Y Tare",                C::AngleWord,     90,  V::Field,       G::Single,    -90,  90,   0,     &P::YTare,               W::Written},
    {18,  "NumEdit18",       "X Low Alarm",           C::AngleWord,     180, V::Field,       G::Single,    -180, 180,  -180,  &P::XLowAlarm,           W::Written},
    {20,  "NumEdit20",       "X High Alarm",          C::AngleWord,     180, V::Field,       G::Single,    -180, 180,  180,   &P::XHighAlarm,          W::Written},
    {22,  "NumEdit22",       "Y Low Alarm",           C::AngleWord,     90,  V::Field,       G::Single,    -90,  90,   -90,   &P::YLowAlarm,           W::Written},
    {24,  "NumEdit24",       "Y High Alarm",          C::AngleWord,     90,  V::Field,       G::Single,    -90,  90,   90,    &P::YHighAlarm,          W::Written},
    {26,  "NumEdit26",       "Min Bin Angle",         C::Uninterpreted, 0,   V::HiddenField, G::Addresses, -90,  90,   0,     &P::MinBinAngle,         W::Skipped},
    {28,  "NumEdit28",       "Max Bin Angle",         C::Uninterpreted, 0,   V::HiddenField, G::Addresses, -90,  90,   65535, &P::MaxBinAngle,         W::Skipped},
    {30,  "NumEdit30",       "Update Time Increment", C::Byte,          0,   V::Field,       G::Single,    1,    255,  3,     &P::UpdateTimeIncrement, W::Written},
    {31,  "NumEdit31",       "Averages",              C::Byte,          0,   V::Field,       G::Single,    0,    16,   1,     &P::Averages,            W::Written},
    {32,  "NumEdit32",       "Shaker Enable",         C::Byte,          0,   V::Field,       G::Single,    0,    1,    0,     &P::ShakerEnable,        W::Written},
    {33,  "NumEdit33",       "Filter Level",          C::Byte,          0,   V::Field,       G::Single,    0,    5,    1,     &P::FilterLevel,         W::Written},
    {34,  "NumEdit34",       "Tare Enable",           C::Byte,          0,   V::Field,       G::Single,    0,    1,    1,     &P::TareEnable,          W::Written},
    {42,  "NumEdit42",       "Bin(0)/Linear(1) Mode", C::Byte,          0,   V::Field,       G::Single,    0,    1,    1,     &P::BinLinearMode,       W::Written},
    {43,  "NumEdit43",       "Linear Channels",       C::Byte,          0,   V::Field,       G::Single,    1,    3,    3,     &P::LinearChannels,      W::Written},
    {62,  "NumEdit62",       "DAC1",                  C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 512,   &P::DAC1,                W::Written},
    {64,  "NumEdit64",       "DAC2",                  C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 512,   &P::DAC2,                W::Written},
    {66,  "NumEdit66",       "DAC3",                  C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 512,   &P::DAC3,                W::Written},
    {68,  "NumEdit68",       "DAC4",                  C::Word,          0,   V::Field,       G::Addresses, 0,    1024, 512,   &P::DAC4,                W::Written},
    {100, "txtSerialNumber", "Serial Number",         C::Word,          0,   V::ShownOnly,   G::Launch,    0,    0,    0,     nullptr,                 W::None},
    {102, "opt75Hz",         "Linear Update Rate",    C::Byte,          0,   V::RateOptions, G::Single,    0,    0,    Rate15HzValue, &P::LinearUpdateRate, W::Written},
    {103, "txtDay",          "Launch Day",            C::Byte,          0,   V::ShownOnly,   G::Launch,    0,    0,    0,     nullptr,                 W::None},
    {104, "txtYear",         "Launch Year",           C::Word,          0,   V::ShownOnly,   G::Launch,    0,    0,    0,     nullptr,                 W::None},
    {106, "txtHour",         "Launch Hour",           C::Byte,          0,   V::ShownOnly,   G::Launch,    0,    0,    0,     nullptr,                 W::None},
    {107, "txtMinute",       "Launch Minute",         C::Byte,          0,   V::ShownOnly,   G::Launch,    0,    0,    0,     nullptr,                 W::None},
    {108, "txtSecond",       "Launch Second",         C::Byte,          0,   V::ShownOnly,   G::Launch,    0,    0,    0,     nullptr,                 W::None},
    {109, "txtMonth",        "Launch Month",          C::Byte,          0,   V::ShownOnly,   G::Launch,    0,    0,    0,     nullptr,                 W::None},
}};
// clang-format on

std::vector<int> buildSweep()
{
    // Each two-cell entry adds its first cell and then the next, so the 13 byte entries and 20
    // two-cell entries give 53 cells, at sweep indexes 2 to 54.
    std::vector<int> cells;
    for (const EepromParameter &p : Map)
        for (int k = 0; k < p.cellCount(); ++k)
            cells.push_back(p.cell + k);
    return cells;
}

std::vector<WriteStep> buildWriteSteps()
{
    std::vector<WriteStep> steps;
    // Steps are numbered in sequence across written and skipped entries. The 25 entries up to cell
    // 68 plus the rate byte give 44 ticks, steps 2 to 45.
    int step = FirstWriteStep;
    for (const EepromParameter &p : Map) {
        if (p.write == WriteRole::None)
            continue;
        for (int k = 0; k < p.cellCount(); ++k)
            steps.push_back({step++, p.write == WriteRole::Written ? p.cell + k : -1, &p, k});
    }
    return steps;
}

int byteAt(const QByteArray &a, int index)
{
    // The index is checked before QByteArray::at, so a short sweep buffer raises
    // SubscriptOutOfRange. BreakOutReadArray does not catch it, so it reaches that function's
    // caller.
    if (index < 0 || index >= a.size())
        RaiseError(err::SubscriptOutOfRange);
    return uint8_t(a.at(index));
}

} // namespace

// A two-cell entry shows its first cell and the next, e.g. "14/15" for X Tare.
QString EepromParameter::cellsText() const
{
    if (cellCount() == 1)
        return QString::number(cell);
    return QStringLiteral("%1/%2").arg(cell).arg(cell + 1);
}

std::span<const EepromParameter> EepromMap() { return Map; }

const EepromParameter *MapEntryFor(double DeviceParameterSet::*member)
{
    // A null member matches no entry, even though the serial-number and launch entries have a null
    // member.
    for (const EepromParameter &p : Map)
        if (member && p.member == member)
            return &p;
    return nullptr;
}

const EepromParameter *MapEntryNamed(const QString &control)
{
    // Compares the whole control name, case-sensitive, against each entry in table order.
    for (const EepromParameter &p : Map)
        if (control == QLatin1String(p.control))
            return &p;
    return nullptr;
}

const std::vector<int> &SweepCells()
{
    // Built on the first call and kept, so every later call returns the same vector.
    static const std::vector<int> cells = buildSweep();
    return cells;
}

int LastSweepIndex() { return FirstSweepIndex + int(SweepCells().size()) - 1; }

int SweepCell(int sweepIndex)
{
    // Sweep index 2 gives cell 2, and index 54 gives cell 109, the last cell read.
    const int k = sweepIndex - FirstSweepIndex;
    if (k < 0 || k >= int(SweepCells().size()))
        return -1;
    return SweepCells()[std::size_t(k)];
}

int SweepIndexOfCell(int cell)
{
    const std::vector<int> &cells = SweepCells();
    // A linear search over the 53 cells. A low cell such as 3 is found too, at index 3, because
    // the sweep lists both cells of a word.
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (cells[k] == cell)
            return FirstSweepIndex + int(k);
    return -1;
}

// Sized LastSweepIndex() + 1, which is 55 bytes, so indexes 0 and 1 exist but hold no cell.
QByteArray NewReadArray() { return QByteArray(LastSweepIndex() + 1, '\0'); }

double DecodeCells(const EepromParameter &entry, int high, int low)
{
    switch (entry.coding) {
    case CellCoding::Byte:
        // A byte entry uses only high; callers pass low as 0 for one-cell entries.
        return high;
    case CellCoding::Word:
    case CellCoding::Uninterpreted:
        return high * 256.0 + low;
    case CellCoding::AngleWord:
        // X Tare cells 0x80 0x02 form 32770, which ToSigned16 makes -32766, giving about -179.9945
        // degrees at full scale 180.
        return StoredAngleDegrees(high * 256.0 + low, entry.fullScale);
    }
    return 0;
}

QString WidestValueText(const EepromParameter &entry)
{
    // A count of -32766 has the most digits an angle word decodes to.
    const double widest = entry.coding == CellCoding::AngleWord ? DecodeCells(entry, 0x80, 0x02)
                          : entry.coding == CellCoding::Byte    ? 255
                                                                : 65535;
    // Format 'g' with 15 significant digits prints an angle to full precision and prints whole
    // numbers without a decimal point.
    return QString::number(widest, 'g', 15);
}

void BreakOutReadArray(const QByteArray &readArray, DeviceParameterSet &parameters,
                       const std::function<void(const EepromParameter &, const QString &)> &shownText)
{
    for (const EepromParameter &p : Map) {
        // Only the two bin-angle entries are uninterpreted, so their members keep whatever values
        // they held before the call.
        if (p.coding == CellCoding::Uninterpreted)
            continue; // read, never decoded
        // Every map cell is in the sweep, so this index is never -1. Only a buffer shorter than
        // the sweep makes byteAt raise, and by then the earlier entries are already written.
        const int at = SweepIndexOfCell(p.cell);
        const int high = byteAt(readArray, at);
        const int low = p.cellCount() == 2 ? byteAt(readArray, at + 1) : 0;
        const double value = DecodeCells(p, high, low);
        if (p.member)
            parameters.*p.member = value;
        // Shown-only entries are words or bytes, which decode to whole numbers, so the qint64 cast
        // loses nothing.
        if (p.view == CellView::ShownOnly && shownText)
            shownText(p, QString::number(qint64(value)));
    }
}

const std::vector<WriteStep> &WriteSteps()
{
    static const std::vector<WriteStep> steps = buildWriteSteps();
    return steps;
}

// The last step of the order, 45 with this table.
int LastWriteStep() { return WriteSteps().back().step; }

const WriteStep *WriteStepAt(int step)
{
    const int k = step - FirstWriteStep;
    if (k < 0 || k >= int(WriteSteps().size()))
        return nullptr;
    return &WriteSteps()[std::size_t(k)];
}

double StoredAngleWord(double degrees, double fullScale)
{
    // Any full scale other than 90 is encoded as 180. A tiny negative angle such as -0.00001 at
    // scale 90 gives about -0.0036, which wraps to 65535.9964 and rounds to 65536.
    const double raw = fullScale == 90 ? AngleToInteger90(degrees) : AngleToInteger180(degrees);
    double w = RoundHalfEven(raw);
    // That 65536 becomes 0, the word for zero degrees.
    if (w >= 65536)
        w -= 65536;
    return w;
}

// The 7.5 Hz option wins if both are set; with neither set the byte is 0.
double RateByte(bool opt75Selected, bool opt15Selected)
{
    if (opt75Selected)
        return Rate75HzValue;
    if (opt15Selected)
        return Rate15HzValue;
    return 0;
}

// Bytes and skipped entries return at once. Words and angle words first become a whole 16-bit
// word, then byteOfValue picks its half. X Offset 323 sends 1 on its high step and 67 on its low
// step. X Tare -90 becomes word 49152 and sends 192, then 0.
double EncodeWriteStep(const WriteStep &step, double fieldValue)
{
    const EepromParameter &p = *step.entry;
    double word = 0;
    switch (p.coding) {
    case CellCoding::Byte:
        return fieldValue;
    case CellCoding::Uninterpreted:
        return 0;
    case CellCoding::Word:
        word = RoundHalfEven(fieldValue);
        break;
    case CellCoding::AngleWord:
        word = StoredAngleWord(fieldValue, p.fullScale);
        break;
    }
    if (step.byteOfValue == 0)
        return std::trunc(word / 256);
    // fmod keeps the sign of a negative word, so the low byte is shifted into 0..255.
    return std::fmod(word, 256) < 0 ? std::fmod(word, 256) + 256 : std::fmod(word, 256);
}

} // namespace ws
