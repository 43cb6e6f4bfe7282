#include "workstation/core/request_after_reply.h"

#include "workstation/core/device_link.h"
#include "workstation/platform/mscomm.h"

namespace ws {

bool SendRequestAfterReply(MSComm &control, std::initializer_list<double> bytes, int gapMs)
{
    const QByteArray request = CommandBytes(bytes);
    if (request.isEmpty())
        return control.InBufferCount() == 0;
    SendBytes(control, request.first(request.size() - 1), gapMs);
    if (request.size() > 1)
        Delay(gapMs); // the request's own wait: the time in which the rest of a reply shows
    const bool quiet = control.InBufferCount() == 0;
    SendBytes(control, request.last(1), gapMs);
    return quiet;
}

} // namespace ws
