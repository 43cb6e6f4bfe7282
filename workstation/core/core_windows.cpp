#include "core_windows.h"

#include "window_openers.h"

namespace ws {

void RegisterCoreWindows(WindowOpeners &openers)
{
    (void)openers;
}

} // namespace ws
