// The PIC devices the bootloader runs on, by the device code it reports.
// Plain C++, header only: the bootloader emulator uses the same table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pintra {

struct DeviceModel {
    int code;              // device code D (high byte of the user-code status word)
    std::string_view name;
    int wordMode;          // 14 or 18
    int codeSize;          // words; 0: derived from the status address
    int dataSize;          // bytes; 0: derived from the status address
    int blockSize;         // words per write block: 1 or 4
    bool canErase;
};

inline constexpr std::array<DeviceModel, 31> DeviceTable{{
    {1, "PIC16F870", 14, 0, 0, 1, false},     {2, "PIC16F871", 14, 0, 0, 1, false},
    {3, "PIC16F872", 14, 0, 0, 1, false},     {4, "PIC16F873", 14, 0, 0, 1, false},
    {5, "PIC16F874", 14, 0, 0, 1, false},     {6, "PIC16F876", 14, 0, 0, 1, false},
    {7, "PIC16F877", 14, 0, 0, 1, false},
    {12, "PIC16F873A", 14, 0, 0, 4, false},   {13, "PIC16F874A", 14, 0, 0, 4, false},
    {14, "PIC16F876A", 14, 0, 0, 4, false},   {15, "PIC16F877A", 14, 0, 0, 4, false},
    {24, "PIC16F818", 14, 1024, 128, 4, true}, {25, "PIC16F819", 14, 2048, 256, 4, true},
    {64, "PIC18F242", 18, 8192, 256, 4, true},  {66, "PIC18F442", 18, 8192, 256, 4, true},
    {80, "PIC18F248", 18, 8192, 256, 4, true},  {82, "PIC18F448", 18, 8192, 256, 4, true},
    {65, "PIC18F252", 18, 16384, 256, 4, true}, {67, "PIC18F452", 18, 16384, 256, 4, true},
    {81, "PIC18F258", 18, 16384, 256, 4, true}, {83, "PIC18F458", 18, 16384, 256, 4, true},
    {68, "PIC18F6520", 18, 16384, 1024, 4, true}, {71, "PIC18F8520", 18, 16384, 1024, 4, true},
    {69, "PIC18F6620", 18, 32768, 1024, 4, true}, {72, "PIC18F8620", 18, 32768, 1024, 4, true},
    {96, "PIC18F1220", 18, 2048, 256, 4, true}, {98, "PIC18F2220", 18, 2048, 256, 4, true},
    {100, "PIC18F4220", 18, 2048, 256, 4, true},
    {97, "PIC18F1320", 18, 4096, 256, 4, true}, {99, "PIC18F2320", 18, 4096, 256, 4, true},
    {101, "PIC18F4320", 18, 4096, 256, 4, true},
}};

// A bootloader of this version can't report its device code; it runs on a PIC16F87x.
inline constexpr int LegacyBootloaderVersion = 0x10;
inline constexpr DeviceModel LegacyModel{0, "PIC16F87x", 14, 0, 0, 1, false};

inline constexpr const DeviceModel *findDevice(int code)
{
    for (const DeviceModel &m : DeviceTable)
        if (m.code == code)
            return &m;
    return nullptr;
}

inline constexpr const DeviceModel *findDevice(std::string_view name)
{
    for (const DeviceModel &m : DeviceTable)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Sizes of a PIC16F87x(A) told by its status address: the bootloader sits in
// the top 256 words, so the memory ends at the next 256-word boundary.
inline constexpr int codeSizeFromStatusAddress(long a) { return int((a & 0x1F00) + 0x100); }
inline constexpr int dataSizeFromStatusAddress(long a) { return codeSizeFromStatusAddress(a) / 32; }

struct DeviceGeometry {
    int wordMode, codeSize, dataSize, blockSize;
    bool canErase;
};

inline constexpr DeviceGeometry geometryOf(const DeviceModel &m, long statusAddress)
{
    return {m.wordMode, m.codeSize ? m.codeSize : codeSizeFromStatusAddress(statusAddress),
            m.dataSize ? m.dataSize : dataSizeFromStatusAddress(statusAddress), m.blockSize, m.canErase};
}

} // namespace pintra
