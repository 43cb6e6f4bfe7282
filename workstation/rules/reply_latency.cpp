/*
 * Turns the slowest reply seen into the quiet wait and the answer due time, and keeps a short
 * window of per-read slowest times.
 */
#include "workstation/rules/reply_latency.h"

#include <algorithm>

namespace ws {

int QuietMsFor(qint64 slowestMs)
{
    // For example, 16 ms doubles to 32 ms and rises to 100 ms, while 1500 ms doubles to 3000 ms
    // and is cut to 2000 ms.
    return int(std::clamp<qint64>(2 * slowestMs, ReplyLatency::QuietFloorMs, ReplyLatency::QuietCeilingMs));
}

int AnswerDueMs(std::optional<qint64> slowestMs)
{
    // With nothing seen, slowest is 2000, so the answer is due after max(2000, 2100) = 2100 ms.
    const qint64 slowest = std::max<qint64>(slowestMs.value_or(ReplyLatency::QuietCeilingMs), 0);
    return int(std::max<qint64>(QuietMsFor(slowest), slowest + ReplyLatency::QuietFloorMs));
}

void ReplyLatency::readEnded(qint64 slowestMs)
{
    m_reads.push_back(std::max<qint64>(slowestMs, 0));
    while (m_reads.size() > std::size_t(ReadsKept))
        m_reads.pop_front();
}

qint64 ReplyLatency::slowestMs() const
{
    return m_reads.empty() ? 0 : *std::ranges::max_element(m_reads);
}

void ReadLatency::seen(qint64 ms) { m_seenMs = std::max(m_seenMs, ms); }

} // namespace ws
