/*
 * Updates a calibration row's min, max, offset and gain texts from a new count, and splits the
 * stored calibration words into EEPROM bytes.
 */
#include "workstation/rules/calibration_math.h"

#include "workstation/rules/number_text.h"

namespace ws {

void UpdateCalibrationRow(const QString &current, CalibrationRow &row)
{
    const double count = LeadingNumber(current);
    if (count < LeadingNumber(row.min))
        row.min = current;
    if (count > LeadingNumber(row.max))
        row.max = current;
    const double min = LeadingNumber(row.min);
    const double max = LeadingNumber(row.max);
    row.offset = NumberText((max + min) / 2);
    row.gain = NumberText((max - min) / 2);
}

double CalibrationByte(int address, const CalibrationValues &values)
{
    // Addresses 2 and 3 read value 0, 4 and 5 read value 1, and so on.
    const int32_t w = ToLong(values.at(std::size_t(address - FirstCalibrationAddress) / 2));
    // For example, w = 600 gives 600 / 256 = 2 at the even address and 600 % 256 = 88 at the odd
    // one.
    return address % 2 == 0 ? double(w / 256) : double(w % 256);
}

} // namespace ws
