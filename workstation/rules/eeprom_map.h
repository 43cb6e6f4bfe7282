// The Kestrava's EEPROM as this program uses it: one table of parameters
// (cells, encoding, label, edit limits, default, where the Configuration
// window shows it, whether its write sends it) from which the read sweep's
// cell order, the decode of the sweep into DeviceParameters, the Show
// operations and the write order of the configuration writer are all derived.
#pragma once

#include "workstation/rules/device_parameters.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace ws {

enum class CellCoding {
    Byte,          // one cell, 0..255
    Word,          // two cells, high byte first, 0..65535
    AngleWord,     // two cells holding a signed count, 32767 = fullScale degrees
    Uninterpreted, // two cells read by the sweep and never decoded or written
};

enum class CellView {
    Field,       // a numeric-edit field with its own limits
    HiddenField, // a numeric-edit field whose row is never shown
    ShownOnly,   // a read-only text box filled by the sweep
    RateOptions, // the two linear-update-rate option buttons
};

enum class CellGroup {
    Single,    // the frame that is always shown
    Addresses, // the offsets, gains and DAC set points (shown on request)
    Launch,    // serial number and launch time (shown on request)
};

enum class WriteRole {
    Written, // the configuration write sends it, one tick per cell
    Skipped, // the write spends one tick per cell on it and sends nothing
    None,    // not part of the configuration write
};

struct EepromParameter {
    int cell;             // first cell
    const char *control;  // "NumEdit2", "txtSerialNumber", "opt75Hz"
    const char *label;    // label shown beside the field
    CellCoding coding;
    double fullScale;     // degrees of 32767 counts (angle words), else 0
    CellView view;
    CellGroup group;
    double minimum, maximum, defaultValue; // fields; the rate's default is 15
    double DeviceParameterSet::*member;     // nullptr: not in the parameter set (the
                                            // bin angles' members are shown, never decoded)
    WriteRole write;

    int cellCount() const { return coding == CellCoding::Byte ? 1 : 2; }
    bool isField() const { return view == CellView::Field || view == CellView::HiddenField; }
    // "2/3" for a two-cell value, "30" for a byte.
    QString cellsText() const;
};

// The linear-update-rate cell: the byte of each option.
inline constexpr double Rate75HzValue = 75;
inline constexpr double Rate15HzValue = 15;
inline constexpr const char *Rate75HzLabel = "7.5 Hz Linear Update Rate";
inline constexpr const char *Rate15HzLabel = "15 Hz Linear Update Rate";

// The whole map, in cell order.
std::span<const EepromParameter> EepromMap();

// The entry that fills this member of the parameter set (nullptr: none).
const EepromParameter *MapEntryFor(double DeviceParameterSet::*member);
// The entry whose control has this name (nullptr: none).
const EepromParameter *MapEntryNamed(const QString &control);

// Read sweep: sweep index 2 holds the first cell read; every cell of the map
// is read once, in cell order.
inline constexpr int FirstSweepIndex = 2;
const std::vector<int> &SweepCells();      // cell of sweep index FirstSweepIndex + k
int SweepCell(int sweepIndex);             // -1 outside the sweep
int LastSweepIndex();                      // 54
int SweepIndexOfCell(int cell);            // -1 when the sweep does not read it
// A fresh read buffer: every sweep index addressable, all bytes 0.
QByteArray NewReadArray();

// Fills the parameter set from a completed sweep buffer, entry by entry in
// map order; shownText(entry, text) receives the text of every shown-only
// box. A buffer too short for an entry raises error 9 there, leaving the
// entries before it decoded.
void BreakOutReadArray(const QByteArray &readArray, DeviceParameterSet &parameters,
                       const std::function<void(const EepromParameter &, const QString &)> &shownText);

// Value of one entry decoded from its cell bytes (high byte first).
double DecodeCells(const EepromParameter &entry, int high, int low = 0);

// The longest text a value decoded for this entry is shown as: an angle with
// its 15 significant digits (-179.994506668294), a word (65535), a byte (255).
QString WidestValueText(const EepromParameter &entry);

// Configuration write order: step FirstWriteStep + k sends byte k of the
// written and skipped entries, in map order.
inline constexpr int FirstWriteStep = 2;
struct WriteStep {
    int step;                       // the ParamIndex of this tick
    int address;                    // cell sent, -1 for a skipped tick
    const EepromParameter *entry;
    int byteOfValue;                // 0 high (or only) byte, 1 low byte
};
const std::vector<WriteStep> &WriteSteps();
int LastWriteStep();                          // 45
const WriteStep *WriteStepAt(int step);       // nullptr outside the order

// The value a tick hands to the one-byte write for a step, from the current
// value of its field (or, for the rate, the byte of the selected option).
// Bytes pass unchanged (the write rounds and checks them); words and angle
// words are rounded to a whole number, halves to even, and split.
double EncodeWriteStep(const WriteStep &step, double fieldValue);

// The 16-bit word stored for an angle: the stored-angle encoding rounded,
// halves to even, and kept within 16 bits, so that an angle a hair below
// zero is stored as 0 rather than a word that does not fit two cells.
double StoredAngleWord(double degrees, double fullScale);

// The rate byte of the option buttons' state.
double RateByte(bool opt75Selected, bool opt15Selected);

} // namespace ws
