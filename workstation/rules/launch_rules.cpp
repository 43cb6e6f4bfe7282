#include "workstation/rules/launch_rules.h"

#include "workstation/rules/device_protocol.h"
#include "workstation/rules/number_text.h"

#include <algorithm>

namespace ws::rec {

std::array<CellWrite, 7> LaunchTimeCells(const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    return {{{103, d.day()},
             {104, ValueToMSB(d.year())},
             {105, ValueToLSB(d.year())},
             {106, t.hour()},
             {107, t.minute()},
             {108, t.second()},
             {109, d.month()}}};
}

EraseTickOutcome EraseTick(EraseWatch &watch, int n, int64_t msSinceErase, bool lineLost)
{
    using Step = EraseTickOutcome::Step;
    if (lineLost)
        return {Step::LineLost};
    if (n >= 4) {
        watch.begun = true;
        watch.byteCount += n - 2;
        return {Step::Progress, int(std::min(RoundHalfEven(watch.byteCount / 3), double(LastPage)))};
    }
    if (watch.begun)
        return {Step::Over};
    return {msSinceErase < FirstEraseProgressLimitMs ? Step::Waiting : Step::NotConfirmed};
}

} // namespace ws::rec
