// The loader's two memory images and what the last connection learned about
// the target. One instance each for the whole program.
#pragma once

#include <array>
#include <cstdint>

namespace pintra {

constexpr int CodeImageSize = 32768;  // program words
constexpr int DataImageSize = 1024;   // data EEPROM bytes
constexpr int32_t EmptyEntry = -1;

using CodeImageArray = std::array<int32_t, CodeImageSize>;
using DataImageArray = std::array<int32_t, DataImageSize>;

// Program memory by word address: a word 0..0xFFFF, or -1 when empty.
extern CodeImageArray CodeImage;
// Data EEPROM by byte address: a byte 0..255, or -1 when empty.
extern DataImageArray DataImage;

// Empties every entry of both images.
void ClearImages();

struct TargetInfoRecord {
    int32_t WordMode = 14;     // 14: PIC16 (14-bit words), 18: PIC18 (16-bit words)
    int32_t CodeSize = 32768;  // program memory in words
    int32_t DataSize = 1024;   // data EEPROM in bytes
    int32_t BlockSize = 1;     // program words written per block: 1 or 4
    uint8_t CanErase = 0;      // the bootloader erases rows of program memory
    uint8_t Cancelled = 0;     // set by the progress dialog's Cancel
    uint8_t TimedOut = 0;      // set by the time-out tick
};

extern TargetInfoRecord TargetInfo;

} // namespace pintra
