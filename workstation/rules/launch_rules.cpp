#include "workstation/rules/launch_rules.h"

#include "workstation/rules/device_protocol.h"

namespace ws::rec {

namespace {

// Takes the whole page reports out of watch.pending, sliding past any byte
// that does not begin one; true when a page further than the last came.
bool takePageReports(EraseWatch &watch)
{
    constexpr int ReportSize = 3;
    bool progressed = false;
    int at = 0;
    for (; int(watch.pending.size()) - at >= ReportSize; ++at) {
        if (uint8_t(watch.pending.at(at + 2)) != ErasedPageMark)
            continue;
        const int page = DeviceWord(watch.pending, at);
        if (page > LastPage || page <= watch.page)
            continue;
        watch.page = page;
        progressed = true;
        at += ReportSize - 1;
    }
    watch.pending.remove(0, at);
    return progressed;
}

} // namespace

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

EraseTickOutcome EraseTick(EraseWatch &watch, const QByteArray &bytes, int64_t msSinceErase, bool lineLost)
{
    using Step = EraseTickOutcome::Step;
    if (lineLost)
        return {Step::LineLost};
    if (bytes.isEmpty() && watch.page == LastPage)
        return {Step::Over};
    watch.pending += bytes;
    if (takePageReports(watch)) {
        watch.lastReportMs = msSinceErase;
        return {Step::Progress, watch.page};
    }
    return {msSinceErase - watch.lastReportMs < EraseProgressLimitMs ? Step::Waiting : Step::NotConfirmed};
}

} // namespace ws::rec
