// The shell subsystem's own windows, as the program opens them.
#pragma once

namespace ws {
struct WindowOpeners;

// Fills in the openers of the windows of this subsystem.
void RegisterCoreWindows(WindowOpeners &openers);
} // namespace ws
