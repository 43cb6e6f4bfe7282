// What every device exchange has in common: the command set, opening and
// closing a window's port, splitting words into bytes, waits and elapsed
// time, and the two angle conversions.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>

class QWidget;

namespace ws {

class MSComm;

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

// Opens the control on CommPortNumber (read returns everything waiting) if it
// is closed; errors go to the error log with Source "OpenCommPort".
void OpenCommPort(MSComm &control, QWidget *window);
void CloseCommPort(MSComm &control, QWidget *window);

// High and low byte of a word; ValueToMSB reports a quotient that does not
// fit 16 bits and then gives 0.
int16_t ValueToMSB(int32_t value);
int16_t ValueToLSB(int32_t value);

// Blocks the thread for ms milliseconds without processing any event.
void Delay(int32_t ms);

// Performance counter (nanoseconds of the steady clock).
int64_t PerformanceCounter();
inline constexpr int64_t PerformanceFrequency = 1000000000;

// Seconds since PerfStart, rounded to 2 decimals (halves to even); sets PerfCount.
double GetElapsedSeconds();

// Stored-angle codec of the EEPROM.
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

// Sends a command: each value converted to a byte (Overflow when outside
// 0..255), put alone into CommBuffer and written, with a Delay of gapMs
// between the bytes.
void SendCommand(MSComm &control, std::initializer_list<double> bytes, int gapMs = StandardByteGapMs);

// A text that names a window in the error log (its caption, else its class).
QString WindowText(QWidget *window);

} // namespace ws
