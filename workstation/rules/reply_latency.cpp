#include "workstation/rules/reply_latency.h"

#include <algorithm>

namespace ws {

void ReplyLatency::seen(qint64 ms) { m_slowestMs = std::max(m_slowestMs, ms); }

int ReplyLatency::quietMs() const
{
    return int(std::clamp<qint64>(2 * m_slowestMs, QuietFloorMs, QuietCeilingMs));
}

} // namespace ws
