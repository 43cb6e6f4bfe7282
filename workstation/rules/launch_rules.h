// The arithmetic and the decisions of a launch: the seven launch-time cells
// taken from one clock reading, and the erase rule that reads the device's
// page reports while it erases, shows the page it has reached, and tells
// when the erase is over, was never confirmed, or can no longer be followed.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <array>
#include <cstdint>

namespace ws::rec {

struct CellWrite {
    int address;
    int value;
};

// Cells 103 to 109: day, year high byte, year low byte, hour, minute,
// second, month, all from the one reading given.
std::array<CellWrite, 7> LaunchTimeCells(const QDateTime &now);

inline constexpr int LastPage = 2047;

// While it erases, the device reports every page it has erased with three
// bytes: the page number, high byte first, then this mark.
inline constexpr uint8_t ErasedPageMark = 0x65;

// How long the erase may go without a page report: from the erase command to
// the first report, and between two reports. A device that has taken the
// command starts erasing at once and reports the pages as it goes, so its
// first report is due long before the launch first looks: after the
// one-second wait before the start command and the first timer tick, some
// 1.25 s after the erase command. Five seconds leave a slow adapter, a late
// start or a pause in the erase several times that margin, and keep short the
// wait of a user whose device ignored the command.
inline constexpr int EraseProgressLimitMs = 5000;

// How far on from the last page counted a page report may be and still
// count: the next page, or up to this many pages on, so that up to three
// reports lost on the line in a row are ridden over. A report further on is
// taken for stray bytes that look like one: a lone byte before a report whose
// page's low byte is 0x65 (07 00 65 65 holds 07 00 65, page 1792, before the
// true report 00 65 65 of page 101) is never within the window, since any
// such misreading lies at least 94 pages from the true page.
inline constexpr int EraseReportWindow = 4;

// The last page is the one report the window does not serve: it ends the
// erase, so it counts only right after the page before it (2046) has counted.
// Near the end, stray bytes 07 FF 65, or the report of page 2043, 2045 or
// 2046 with one bit flipped, read as the last page within the window of the
// pages counted before them; taken that way, the launch would tell the user
// to unplug while the device still erases, or after it has reset and never
// finished. Passed over, the true reports that follow end the erase, and a
// device that sends nothing more is told as stopped at the page it last
// reported. The cost: when the report of page 2046 is lost on the line, the
// erase is not confirmed (stopped at page 2045), although the device may
// have finished it. Reports lost before page 2046 are ridden over as anywhere.
inline constexpr int PageBeforeLast = LastPage - 1;

// What the launch knows of the erase between ticks.
struct EraseWatch {
    QByteArray pending;      // the start of a page report not yet whole
    int page = -1;           // the last page reported, -1 before the first
    int64_t lastReportMs = 0; // when it came, in ms since the erase command (0: none yet)
};

struct EraseTickOutcome {
    enum class Step {
        Progress, // the erase reached page
        Waiting,  // no new page this tick, still within the limit
        Over,     // the last page was reported and the line is quiet: logging has begun
        // Not confirmed: nothing came within the limit that ends the erase.
        NoProgress,      // no page report at all
        ProgressStopped, // the reports stopped at page, before the last page
        NeverQuiet,      // the last page was reported, but the line did not fall quiet after it
        LineLost,        // the port went away: nothing more can be seen
    };
    Step step = Step::Waiting;
    int page = 0; // Progress and ProgressStopped only

    bool operator==(const EraseTickOutcome &) const = default;
};

// One tick of the erase: bytes is everything that was waiting, msSinceErase
// the time since the erase command went out, lineLost: the port was lost.
// The bytes are read as page reports (page high, page low, ErasedPageMark).
// A report counts only for a page from the one after the last counted (page
// 0 first) to EraseReportWindow pages on, never beyond LastPage, and for
// LastPage only right after PageBeforeLast; three bytes that do not count are
// not taken as a report: the reading slides on by one byte and looks again,
// so that the true reports among stray bytes are found. The start of a
// report is kept for the next tick. The erase is over on the first quiet tick
// (no byte at all) after LastPage has been counted; with no new page for
// EraseProgressLimitMs it is not confirmed, and the outcome says how far it
// was seen.
EraseTickOutcome EraseTick(EraseWatch &watch, const QByteArray &bytes, int64_t msSinceErase, bool lineLost);

} // namespace ws::rec
