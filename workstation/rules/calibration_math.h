// The arithmetic of the calibration: per channel the smallest and largest
// count seen, the offset (midpoint of that span) and the gain (its
// half-width), all kept as the texts the window's boxes show; and the bytes
// of the calibration write into the EEPROM cells 2 to 13.
#pragma once

#include <QString>
#include <array>

namespace ws {

// The texts a fresh run starts a row with: the minimum above and the maximum
// below every count the device can send.
inline const QString CalibrationMinStart = QStringLiteral("1024");
inline const QString CalibrationMaxStart = QStringLiteral("0");

// One row of the calibration table (the current count is passed in).
struct CalibrationRow {
    QString min, max, offset, gain;
};

// A new current count on a row: a value strictly below the minimum (or above
// the maximum) replaces it as text; then offset = (max + min) / 2 and gain =
// (max - min) / 2, unrounded, in the "." number form. Boxes are read with
// the point as separator; an empty box reads 0.
void UpdateCalibrationRow(const QString &current, CalibrationRow &row);

// The six values a write stores, in address order: offsets X, Y, Z (cells
// 2/3, 4/5, 6/7) then gains X, Y, Z (8/9, 10/11, 12/13).
using CalibrationValues = std::array<double, 6>;

inline constexpr int FirstCalibrationAddress = 2;
inline constexpr int CalibrationWriteEnd = 14; // the step after the last cell (13)

// The value of the calibration byte at an address from 2 to 13: the window
// value of its word rounded to a whole number (halves to even), then the
// whole part of w / 256 at an even address and w modulo 256 at an odd one.
// Rounding a value beyond the 32-bit range raises Overflow.
double CalibrationByte(int address, const CalibrationValues &values);

} // namespace ws
