/*
 * Holds the fixed table of devices the emulator knows and looks an entry up either by its reported
 * code or by its name. Both lookups share one linear search and return a pointer into the table,
 * or nullptr when nothing matches.
 */
#include "device_models.h"

#include <algorithm>
#include <iterator>

namespace bootemu {

namespace {

// Each entry lists its fields in DeviceModel's order: name, code, word bits, program words, EEPROM
// bytes, write block words and erase. The PIC16F87x and 87xA rows hold 0 sizes, so their memory
// comes from programWordsBelow and eepromBytesBelow.
constexpr DeviceModel Models[] = {
    // PIC16F87x: one word a write, no erase, sizes from the status address.
    {"PIC16F870", 1, 14, 0, 0, 1, false},
    {"PIC16F871", 2, 14, 0, 0, 1, false},
    {"PIC16F872", 3, 14, 0, 0, 1, false},
    {"PIC16F873", 4, 14, 0, 0, 1, false},
    {"PIC16F874", 5, 14, 0, 0, 1, false},
    {"PIC16F876", 6, 14, 0, 0, 1, false},
    {"PIC16F877", 7, 14, 0, 0, 1, false},
    // PIC16F87xA: four words a write.
    {"PIC16F873A", 12, 14, 0, 0, 4, false},
    {"PIC16F874A", 13, 14, 0, 0, 4, false},
    {"PIC16F876A", 14, 14, 0, 0, 4, false},
    {"PIC16F877A", 15, 14, 0, 0, 4, false},
    // PIC16F81x: small parts with an erase.
    {"PIC16F818", 24, 14, 1024, 128, 4, true},
    {"PIC16F819", 25, 14, 2048, 256, 4, true},
    // PIC18: sizes in words of program memory, bytes of EEPROM.
    {"PIC18F242", 64, 18, 8192, 256, 4, true},
    {"PIC18F252", 65, 18, 16384, 256, 4, true},
    {"PIC18F442", 66, 18, 8192, 256, 4, true},
    {"PIC18F452", 67, 18, 16384, 256, 4, true},
    {"PIC18F6520", 68, 18, 16384, 1024, 4, true},
    {"PIC18F6620", 69, 18, 32768, 1024, 4, true},
    {"PIC18F8520", 71, 18, 16384, 1024, 4, true},
    {"PIC18F8620", 72, 18, 32768, 1024, 4, true},
    {"PIC18F248", 80, 18, 8192, 256, 4, true},
    {"PIC18F258", 81, 18, 16384, 256, 4, true},
    {"PIC18F448", 82, 18, 8192, 256, 4, true},
    {"PIC18F458", 83, 18, 16384, 256, 4, true},
    {"PIC18F1220", 96, 18, 2048, 256, 4, true},
    {"PIC18F1320", 97, 18, 4096, 256, 4, true},
    {"PIC18F2220", 98, 18, 2048, 256, 4, true},
    {"PIC18F2320", 99, 18, 4096, 256, 4, true},
    {"PIC18F4220", 100, 18, 2048, 256, 4, true},
    {"PIC18F4320", 101, 18, 4096, 256, 4, true},
};

// The search stops at the first match, so a repeated code or name would hide every later row. The
// pointer it returns points into the static table and stays valid for the whole run.
template <typename Match>
const DeviceModel *findBy(Match match)
{
    const auto it = std::find_if(std::begin(Models), std::end(Models), match);
    return it == std::end(Models) ? nullptr : it;
}

} // namespace

const DeviceModel *findModel(int code)
{
    return findBy([code](const DeviceModel &m) { return m.code == code; });
}

const DeviceModel *findModel(std::string_view name)
{
    // The whole name must match exactly, so "PIC16F877" does not find PIC16F877A.
    return findBy([name](const DeviceModel &m) { return m.name == name; });
}

} // namespace bootemu
