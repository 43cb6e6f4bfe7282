#include "core_windows.h"

#include "configuration_window.h"
#include "connect_form.h"
#include "window_openers.h"

namespace ws {

void RegisterCoreWindows(WindowOpeners &openers)
{
    (void)openers;
    openers.Connect = [] { ShowConnect(); };
    openers.Configuration = [] { ShowConfiguration(); };
}

} // namespace ws
