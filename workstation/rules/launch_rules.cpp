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

std::optional<int> EraseTick(double &byteCount, int n)
{
    if (n < 4)
        return std::nullopt;
    byteCount += n - 2;
    return int(std::min(RoundHalfEven(byteCount / 3), double(LastPage)));
}

} // namespace ws::rec
