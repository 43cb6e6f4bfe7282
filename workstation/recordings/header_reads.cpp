#include "workstation/recordings/header_reads.h"

#include "workstation/core/device_link.h"
#include "workstation/core/reply_watch.h"
#include "workstation/core/shared_state.h"
#include "workstation/rules/read_agreement.h"

namespace ws::rec {

namespace {

QByteArray runOnce(ReplyWatch &replies, const HeaderReadPlan &plan)
{
    replies.restart();
    replies.wait(plan.waitBeforeMs);
    for (const HeaderRequest &r : plan.requests) {
        if (r.address)
            replies.ask({r.command, *r.address}, r.replyBytes);
        else
            replies.ask({r.command}, r.replyBytes);
        replies.wait(r.waitAfterMs);
    }
    return replies.takeReplies();
}

} // namespace

std::optional<QByteArray> RunHeaderRead(MSComm &control, const HeaderReadPlan &plan)
{
    ClearLine(control);
    ReplyWatch replies(control);
    ReadAgreement agreement;
    agreement.begin();
    for (;;) {
        CommBuffer = runOnce(replies, plan);
        const bool balanced = CommBuffer.size() == plan.expectedBytes();
        switch (agreement.ended(balanced, CommBuffer)) {
        case ReadVerdict::Take:
            return CommBuffer;
        case ReadVerdict::GiveUp:
            return std::nullopt;
        case ReadVerdict::ReadAgain:
            if (!balanced)
                replies.dropUntilQuiet(); // what is still on its way belongs to the void read
            break;
        }
    }
}

} // namespace ws::rec
