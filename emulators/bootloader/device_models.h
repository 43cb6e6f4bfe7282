// The PIC devices this emulator can play: their codes, word widths, memory
// sizes and write blocks, written out here on their own rather than taken
// from the loader's table, so that a wrong table in the loader cannot agree
// with itself.
#pragma once

#include <string_view>

namespace bootemu {

struct DeviceModel {
    std::string_view name;
    int code;            // the device code the bootloader reports (high byte of the status word)
    int wordBits;        // 14: PIC16, 18: PIC18
    int programWords;    // 0: told by the status address (PIC16F87x and 87xA)
    int eepromBytes;     // 0: told by the status address
    int writeBlockWords; // words written together
    bool erases;         // has the erase command
};

// nullptr when the emulator does not know the device.
const DeviceModel *findModel(int code);
const DeviceModel *findModel(std::string_view name);

// Version 1.0 of the bootloader does not tell its device code; it runs on a
// PIC16F87x.
inline constexpr int LegacyVersion = 0x10;

// A PIC16F87x(A) bootloader sits in the top 256 words of program memory and
// keeps its status word in the last of them: the memory ends at the next
// 256-word boundary above the status address, and the EEPROM holds one byte
// for every 32 words of it.
inline constexpr int programWordsBelow(long statusAddress) { return int((statusAddress & 0x1F00) + 0x100); }
inline constexpr int eepromBytesBelow(long statusAddress) { return programWordsBelow(statusAddress) / 32; }

} // namespace bootemu
