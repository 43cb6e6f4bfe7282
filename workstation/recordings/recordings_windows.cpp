#include "recordings_windows.h"

#include "window_openers.h"

#include <QtGlobal>

namespace ws::rec {

void RegisterRecordingsWindows(WindowOpeners &openers)
{
    Q_UNUSED(openers);
}

} // namespace ws::rec
