/*
 * Runs a header-read plan on the serial control: the line is cleared, then ReplyWatch repeats the
 * plan's whole run until it proves a result.
 */
#include "workstation/recordings/header_reads.h"

#include "workstation/core/device_link.h"
#include "workstation/core/reply_watch.h"

namespace ws::rec {

std::optional<QByteArray> RunHeaderRead(MSComm &control, const HeaderReadPlan &plan)
{
    ClearLine(control);
    ReplyWatch replies(control);
    // Each run sends every request, with its address when the plan gives one, between the plan's
    // waits, so the runs readProven compares are alike.
    return replies.readProven([&plan](ReplyWatch &run) {
        run.wait(plan.waitBeforeMs);
        for (const HeaderRequest &r : plan.requests) {
            if (r.address)
                run.ask({r.command, *r.address}, r.replyBytes);
            else
                run.ask({r.command}, r.replyBytes);
            run.wait(r.waitAfterMs);
        }
    });
}

} // namespace ws::rec
