#include "workstation/recordings/header_reads.h"

#include "workstation/core/device_link.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/mscomm.h"

namespace ws::rec {

QByteArray RunHeaderRead(MSComm &control, const HeaderReadPlan &plan)
{
    // Bytes waiting mean the line is still carrying an earlier reply: they
    // go, together with whatever of it is still to come.
    if (control.InBufferCount() > 0)
        control.DropUntilQuiet();
    Delay(plan.waitBeforeMs);
    for (const HeaderRequest &r : plan.requests) {
        if (r.address)
            SendCommand(control, {r.command, *r.address});
        else
            SendCommand(control, {r.command});
        Delay(r.waitAfterMs);
    }
    CommBuffer = control.Input();
    return CommBuffer;
}

} // namespace ws::rec
