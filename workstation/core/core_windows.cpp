/*
 * Connects each window of this subsystem to the program's WindowOpeners table as a lambda that
 * opens it. A caller can then open any of these windows through the table without including the
 * window's own header.
 */
#include "workstation/core/core_windows.h"

#include "workstation/core/configuration_window.h"
#include "workstation/core/connect_form.h"
#include "workstation/core/remote_session.h"
#include "workstation/core/window_openers.h"

#include "workstation/core/accelerometers_window.h"
#include "workstation/core/angles_window.h"
#include "workstation/core/calibrate_window.h"

namespace ws {

void RegisterCoreWindows(WindowOpeners &openers)
{
    (void)openers;
    openers.RemoteSession = [] { OpenRemoteSession(); };
    openers.Connect = [] { ShowConnect(); };
    openers.Configuration = [] { ShowConfiguration(); };
    openers.Accelerometers = [] { ShowAccelerometers(); };
    openers.Angles = [] { ShowAngles(); };
    openers.Calibrate = [] { ShowCalibrate(); };
}

} // namespace ws
