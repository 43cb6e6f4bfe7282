/*
 * Fills the shell's opener slots with this subsystem's show and start functions, so the shell can
 * open the download, launch and graph windows through them.
 */
#include "workstation/recordings/recordings_windows.h"

#include "workstation/core/window_openers.h"
#include "workstation/recordings/download_window.h"
#include "workstation/recordings/graph_bp_window.h"
#include "workstation/recordings/graph_window.h"
#include "workstation/recordings/launch.h"

#include <QtGlobal>

namespace ws::rec {

void RegisterRecordingsWindows(WindowOpeners &openers)
{
    Q_UNUSED(openers);
    openers.DownloadErase = [] { ShowDownloadErase(); };
    openers.Launch = [] { StartLaunch(); };
    openers.Graph = ShowGraph;
    openers.GraphBP = ShowGraphBP;
}

} // namespace ws::rec
