// What the logger understands and answers: its one-byte command set, the page
// size, the gap between the bytes of a command, device words and how values
// split into bytes, and the angle codecs (stored in the EEPROM, sampled live).
#pragma once

#include <QByteArray>
#include <cstdint>

namespace ws {

// The device's one-byte commands.
namespace Cmd {
inline constexpr uint8_t Ping = 'f';                 // reply: one byte 'f'
inline constexpr uint8_t ReadByte = 'r';             // + address; reply: the cell
inline constexpr uint8_t WriteByte = 'p';            // + address + value; no reply
inline constexpr uint8_t SampleAccelerometers = 'a'; // reply: 6 bytes
inline constexpr uint8_t SampleAngles = 'A';         // reply: 4 bytes
inline constexpr uint8_t EraseMemory = 'e';          // progress bytes while erasing
inline constexpr uint8_t StartLogging = 'X';
inline constexpr uint8_t ReadPage = 'd';             // + page high + page low; reply: 264 bytes
inline constexpr uint8_t GetFirmwareVersion = 'l';   // reply: word, version x 1000
inline constexpr uint8_t GetSamplingFrequency = 'm'; // reply: word, Hz x 10
} // namespace Cmd

inline constexpr int PageSize = 264;
inline constexpr int StandardByteGapMs = 12;

// High and low byte of a word; ValueToMSB reports a quotient that does not
// fit 16 bits through the error trap (error_trap.h) and then gives 0.
int16_t ValueToMSB(int32_t value);
int16_t ValueToLSB(int32_t value);

// Stored-angle codec of the EEPROM (the AngleToInteger functions report an
// error through the error trap and then give 0).
double ToSigned16(double x);
double AngleToInteger90(double angle);
double AngleToInteger180(double angle);
double StoredAngleDegrees(double word, double fullScale); // word -> degrees, not rounded

// Live angle-word rule: a word above 32767 loses 65535 (not 65536).
double LiveAngleWord(int high, int low);
double LiveAngleX(double reducedWord); // degrees, 1 decimal
double LiveAngleY(double reducedWord);

// A device word from two bytes, high byte first.
inline int DeviceWord(const QByteArray &bytes, int at)
{
    return uint8_t(bytes.at(at)) * 256 + uint8_t(bytes.at(at + 1));
}

} // namespace ws
