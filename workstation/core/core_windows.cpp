#include "core_windows.h"

#include "configuration_window.h"
#include "connect_form.h"
#include "remote_session.h"
#include "window_openers.h"

#include "accelerometers_window.h"
#include "angles_window.h"
#include "calibrate_window.h"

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
