// What the live windows compute from a sample reply and for their EEPROM
// writes: accelerometer counts, angle words and degrees, tare and DAC bytes.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace ws {

inline constexpr int AccelerometerReplyLength = 6;
inline constexpr int AngleReplyLength = 4;

// The three counts of a 6-byte reply, each a word high byte first taken as a
// signed 16-bit whole number: a high byte of 128 or more does not fit and
// raises Overflow (the device's counts lie between 0 and 1024).
struct AccelerometerCounts {
    int16_t x = 0, y = 0, z = 0;
};
AccelerometerCounts AccelerometerCountsFrom(const QByteArray &reply);

// The two axes of a 4-byte reply: the unsigned words as the device sent them,
// the words after the live reduction (above 32767 less 65535), and degrees
// rounded to one decimal (180 full scale for X, 90 for Y).
struct AngleSample {
    int wordX = 0, wordY = 0;
    double reducedX = 0, reducedY = 0;
    double degreesX = 0, degreesY = 0;
};
AngleSample AngleSampleFrom(const QByteArray &reply);

// The tare word sent for a raw word shown: a negative number gains 65536.
// Its two bytes: the whole part of w / 256 and w modulo 256.
double TareWord(double shownWord);
double TareHighByte(double word);
double TareLowByte(double word);

// EEPROM address of an axis's tare word (14 for X, 16 for Y).
inline int TareAddress(char axis) { return axis == 'X' ? 14 : 16; }

// EEPROM address of the high byte of DAC set point 1 to 3 (62, 64, 66).
inline int DacAddress(int dac) { return 60 + 2 * dac; }

// A value typed for a DAC slider, held to the slider's scale of 0 to 1024.
double DacSliderValue(double typed);

} // namespace ws
