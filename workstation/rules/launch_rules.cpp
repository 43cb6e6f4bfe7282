/*
 * Fills the launch-time cells from one clock reading and follows the erase one tick at a time.
 * EraseTick appends each tick's bytes to the watch's pending buffer. takePageReports then takes
 * the three-byte page reports that count and keeps any incomplete tail for the next tick. The
 * outcome depends on whether a page counted, how long ago the last one came, and how far the watch
 * got.
 */
#include "workstation/rules/launch_rules.h"

#include "workstation/rules/device_protocol.h"

namespace ws::rec {

namespace {

// Whether a report of page counts after the page last counted (-1: none).
bool counts(int page, int last)
{
    // With last at -1 the first page counted must be 0 to 3; after page 10, pages 11 to 14 count.
    if (page == LastPage)
        return last == PageBeforeLast;
    return page > last && page <= last + EraseReportWindow && page < LastPage;
}

// Takes the page reports that count out of watch.pending, sliding one byte
// on past any three that do not; true when one counted.
bool takePageReports(EraseWatch &watch)
{
    constexpr int ReportSize = 3;
    bool progressed = false;
    int at = 0;
    // A counted report moves at past its other two bytes, and ++at steps over the third; a report
    // that does not count slides the scan on by one byte.
    for (; int(watch.pending.size()) - at >= ReportSize; ++at) {
        if (uint8_t(watch.pending.at(at + 2)) != ErasedPageMark)
            continue;
        const int page = DeviceWord(watch.pending, at);
        if (!counts(page, watch.page))
            continue;
        watch.page = page;
        progressed = true;
        at += ReportSize - 1;
    }
    // Every byte before at is dropped, used or skipped, so only a partial report at the end stays
    // pending.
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
    // Any byte after the last page keeps the tick from ending the erase; once the limit passes,
    // the outcome is NeverQuiet.
    if (bytes.isEmpty() && watch.page == LastPage)
        return {Step::Over};
    watch.pending += bytes;
    if (takePageReports(watch)) {
        watch.lastReportMs = msSinceErase;
        return {Step::Progress, watch.page};
    }
    // lastReportMs is 0 before the first report, so the limit is first measured from the erase
    // command.
    if (msSinceErase - watch.lastReportMs < EraseProgressLimitMs)
        return {Step::Waiting};
    if (watch.page < 0)
        return {Step::NoProgress};
    if (watch.page < LastPage)
        return {Step::ProgressStopped, watch.page};
    return {Step::NeverQuiet};
}

} // namespace ws::rec
