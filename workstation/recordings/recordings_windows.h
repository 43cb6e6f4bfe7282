// The recordings subsystem's windows and the launch, as the shell opens them.
#pragma once

namespace ws {
struct WindowOpeners;
}

namespace ws::rec {

// Fills in the openers of the windows this subsystem provides.
void RegisterRecordingsWindows(WindowOpeners &openers);

} // namespace ws::rec
