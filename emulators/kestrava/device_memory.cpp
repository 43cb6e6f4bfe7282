/*
 * Reads and writes high-byte-first words in the EEPROM image and turns angles into device counts.
 * It also builds the default image and the erased page that the device model starts from.
 */
#include "device_memory.h"

#include <algorithm>
#include <cmath>

namespace kestrava {

std::uint16_t wordAt(const EepromImage &image, int addr)
{
    // at() throws std::out_of_range once addr + 1 passes 255, so the last word that can be used
    // starts at cell 254.
    return static_cast<std::uint16_t>(image.at(addr) << 8 | image.at(addr + 1));
}

void setWordAt(EepromImage &image, int addr, std::uint16_t value)
{
    image.at(addr) = static_cast<std::uint8_t>(value >> 8);
    image.at(addr + 1) = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t angleWord(double degrees, double fullScale)
{
    // For example, 90 degrees of a 180 full scale gives 16383.5, which rounds away from zero to
    // 16384. -180 of 180 gives -32767, so -32768 never appears.
    const double counts = std::clamp(std::round(degrees / fullScale * 32767.0), -32767.0, 32767.0);
    const int signedCount = static_cast<int>(counts);
    // A negative count is stored as its two's complement: -32767 becomes 32769.
    return static_cast<std::uint16_t>(signedCount < 0 ? signedCount + 65536 : signedCount);
}

EepromImage defaultEepromImage()
{
    EepromImage image;
    // Filling first means every cell not set below reads 0xFF.
    image.fill(0xFF);
    setWordAt(image, cell::XOffset, 323);
    setWordAt(image, cell::YOffset, 408);
    setWordAt(image, cell::ZOffset, 322);
    setWordAt(image, cell::XGain, 323);
    setWordAt(image, cell::YGain, 324);
    setWordAt(image, cell::ZGain, 322);
    setWordAt(image, cell::XTare, 0);
    setWordAt(image, cell::YTare, 0);
    setWordAt(image, cell::XLowAlarm, angleWord(-180, 180));
    setWordAt(image, cell::XHighAlarm, angleWord(180, 180));
    setWordAt(image, cell::YLowAlarm, angleWord(-90, 90));
    setWordAt(image, cell::YHighAlarm, angleWord(90, 90));
    setWordAt(image, cell::MinBinAngle, 0);
    setWordAt(image, cell::MaxBinAngle, 65535);
    image[cell::UpdateTimeIncrement] = 3;
    image[cell::Averages] = 1;
    image[cell::ShakerEnable] = 0;
    image[cell::FilterLevel] = 1;
    image[cell::TareEnable] = 1;
    image[cell::BinLinearMode] = 1;
    image[cell::LinearChannels] = 3;
    for (int dac : {cell::DAC1, cell::DAC2, cell::DAC3, cell::DAC4})
        setWordAt(image, dac, 512);
    setWordAt(image, cell::SerialNumber, 1234);
    image[cell::LinearUpdateRate] = 15;
    image[cell::LaunchDay] = 7;
    // The year takes two cells, 104 and 105, as a word.
    setWordAt(image, cell::LaunchYear, 2006);
    image[cell::LaunchHour] = 9;
    image[cell::LaunchMinute] = 5;
    image[cell::LaunchSecond] = 30;
    image[cell::LaunchMonth] = 3;
    return image;
}

Page erasedPage()
{
    Page page;
    page.fill(0xFF);
    return page;
}

bool isEndOfDataPage(const Page &page)
{
    // Only the first six bytes are checked; the remaining 258 may hold anything.
    return std::all_of(page.begin(), page.begin() + 6, [](std::uint8_t b) { return b == 0xFF; });
}

} // namespace kestrava
