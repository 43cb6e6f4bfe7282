// The logger's two memories: the EEPROM of 256 byte cells (settings,
// calibration, serial number, launch time) and the 2048 recording pages of
// 264 bytes. Also the word and angle encodings the device uses on the line.
#pragma once

#include <array>
#include <cstdint>

namespace kestrava {

constexpr int kEepromSize = 256;
constexpr int kPageCount = 2048;
constexpr int kPageSize = 264;

using EepromImage = std::array<std::uint8_t, kEepromSize>;
using Page = std::array<std::uint8_t, kPageSize>;

// EEPROM cells the workstation gives a meaning to (words are high byte first).
namespace cell {
constexpr int XOffset = 2, YOffset = 4, ZOffset = 6;
constexpr int XGain = 8, YGain = 10, ZGain = 12;
constexpr int XTare = 14, YTare = 16;
constexpr int XLowAlarm = 18, XHighAlarm = 20, YLowAlarm = 22, YHighAlarm = 24;
constexpr int MinBinAngle = 26, MaxBinAngle = 28;
constexpr int UpdateTimeIncrement = 30, Averages = 31, ShakerEnable = 32, FilterLevel = 33,
              TareEnable = 34;
constexpr int BinLinearMode = 42, LinearChannels = 43;
constexpr int DAC1 = 62, DAC2 = 64, DAC3 = 66, DAC4 = 68;
constexpr int SerialNumber = 100, LinearUpdateRate = 102;
constexpr int LaunchDay = 103, LaunchYear = 104, LaunchHour = 106, LaunchMinute = 107,
              LaunchSecond = 108, LaunchMonth = 109;
} // namespace cell

// Settings of a device fresh from calibration: the offsets and gains of a
// typical unit, no tares, alarms at full scale, linear mode on both channels
// at 15 Hz, DACs at mid scale, serial number 1234, launched 7 March 2006
// 09:05:30. Cells without a meaning hold 0xFF, as an unwritten EEPROM does.
EepromImage defaultEepromImage();

// Word helpers on an image (high byte at addr, low byte at addr + 1).
std::uint16_t wordAt(const EepromImage &image, int addr);
void setWordAt(EepromImage &image, int addr, std::uint16_t value);

// Angle word of the device: a signed 16-bit count in two's complement where
// 32767 stands for fullScale degrees (180 for X, 90 for Y). Rounded to the
// nearest count and clamped to +-32767.
std::uint16_t angleWord(double degrees, double fullScale);

// A page of an erased memory: every byte 0xFF.
Page erasedPage();

// True when the page begins with the end-of-data marker (six 0xFF bytes).
bool isEndOfDataPage(const Page &page);

} // namespace kestrava
