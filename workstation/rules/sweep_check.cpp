/*
 * Takes a balanced sweep whose values lie within limits, or one that repeats the last held-back
 * bytes; otherwise counts it void.
 */
#include "workstation/rules/sweep_check.h"

namespace ws {

void SweepCheck::begin()
{
    m_void = 0;
    m_outsideLimits.reset();
}

SweepVerdict SweepCheck::ended(bool balanced, const QByteArray &bytes, bool withinLimits)
{
    if (balanced && (withinLimits || m_outsideLimits == bytes))
        return SweepVerdict::Take;
    if (balanced)
        m_outsideLimits = bytes;
    return ++m_void >= VoidSweepLimit ? SweepVerdict::GiveUp : SweepVerdict::ReadAgain;
}

} // namespace ws
