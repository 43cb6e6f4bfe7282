#include "recordings_windows.h"

#include "download_window.h"
#include "graph_bp_window.h"
#include "graph_window.h"
#include "launch.h"
#include "window_openers.h"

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
