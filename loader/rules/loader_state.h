// Pintra's global settings state, one instance for the whole program,
// changed by the settings file, the command line and the File and View
// menus; and the port and rate that a number selects.
#pragma once

#include <QString>
#include <cstdint>

namespace pintra {

inline const QString LoaderTitle = QStringLiteral("Vendrik Loader");

struct LoaderState {
    QString ProgramDir;              // folder of the program file, ending in a separator
    int32_t PortIndex = 0;           // 0..5 = COM1..COM6
    int32_t BaudRate = 19200;        // 19200 or 115200
    uint8_t StayOnTop = 1;
    int32_t WaitTime = 100;          // wake-up wait in ms
    uint8_t SilentMode = 0;
    uint8_t ExitAfterProgramming = 0;
    uint8_t InfoOption = 0;
    uint8_t ProgramOption = 0;
    uint8_t FirstActivation = 1;
};

// The port index a number selects (/Cn, Port=): 0..5 as given, anything
// else COM1.
int32_t PortIndexFor(int32_t n);
// The rate a number selects (Baud=): 115200 as given, anything else 19200.
int32_t BaudRateFor(int32_t rate);

// The one instance.
LoaderState &state();

// Back to the defaults above (tests start each case from here).
void resetState();

} // namespace pintra
