#include "workstation/rules/page_step.h"

#include "workstation/rules/data_file_format.h"
#include "workstation/rules/device_protocol.h"

namespace ws::rec {

PageStep NextPageStep(const QByteArray &reply, bool replyInVain, int32_t page, int32_t pageCount)
{
    PageStep step;
    step.nextPage = page;
    if (reply.size() != PageSize || replyInVain)
        return step;
    step.endReached = page != 0 && IsEndOfDataPage(reply);
    step.writePage = page != 0 && !step.endReached;
    if (!step.endReached)
        step.nextPage = page + 1;
    step.action = step.endReached || step.nextPage > pageCount - 1 ? PageStep::Action::Finish
                                                                     : PageStep::Action::AskNext;
    return step;
}

bool SilentTooLong(const QDateTime &lastReceive, const QDateTime &now)
{
    if (!lastReceive.isValid())
        return true;
    return now.toSecsSinceEpoch() - lastReceive.toSecsSinceEpoch() > 1;
}

} // namespace ws::rec
