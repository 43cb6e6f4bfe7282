#include "workstation/recordings/header_reads.h"

#include "workstation/core/device_link.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/mscomm.h"

namespace ws::rec {

QByteArray RunHeaderRead(MSComm &control, const HeaderReadPlan &plan)
{
    ClearLine(control);
    Delay(plan.waitBeforeMs);
    for (const HeaderRequest &r : plan.requests) {
        if (r.address)
            SendCommand(control, {r.command, *r.address});
        else
            SendCommand(control, {r.command});
        Delay(r.waitAfterMs);
    }
    // One reply per request, however late: the count is made only once
    // the line has stayed quiet for longer than any reply is held back.
    CommBuffer = control.InputUntilQuiet();
    return CommBuffer;
}

} // namespace ws::rec
