// What the logger does with each command: its memories, its sample
// generators and the reply bytes it sends. No I/O here; the emulator feeds it
// parsed commands and puts the replies on the line.
#pragma once

#include "command_parser.h"
#include "device_memory.h"

#include <cstdint>
#include <vector>

namespace kestrava {

// Counts of the three accelerometer channels, as the 'a' reply carries them.
struct AccelerometerCounts {
    std::uint16_t x = 0, y = 0, z = 0;
};

// Angle words of the two tilt axes, as the 'A' reply carries them.
struct AngleWords {
    std::uint16_t x = 0, y = 0;
};

struct DeviceModel {
    DeviceModel();

    // The result of one command: the reply bytes to send at once, and whether
    // the command began an erase (whose progress bytes the emulator sends
    // over the following time).
    struct Outcome {
        std::vector<std::uint8_t> reply;
        bool eraseStarted = false;
    };

    // Runs one command. secondsRunning drives the sweeping sample generator.
    Outcome execute(const CommandRecord &command, double secondsRunning);

    // The samples the generators give at a moment (fixed values, or the
    // sweep when it is on).
    AccelerometerCounts accelerometersAt(double secondsRunning) const;
    AngleWords anglesAt(double secondsRunning) const;

    EepromImage eeprom;
    std::vector<Page> pages; // kPageCount pages
    std::uint16_t firmwareWord = 2100;  // firmware version x 1000 (2.1)
    std::uint16_t samplingWord = 150;   // sampling frequency in Hz x 10 (15 Hz)
    AccelerometerCounts accelerometers; // a level unit: offsets, Z one gain above
    AngleWords angles;                  // level: both 0
    bool sweep = false;                 // slow sine sweep instead of the fixed samples
    int eraseCount = 0;                 // erases begun
    bool ignoresErase = false;          // 'e' does nothing
    int startLoggingCount = 0;          // 'X' commands received
};

} // namespace kestrava
