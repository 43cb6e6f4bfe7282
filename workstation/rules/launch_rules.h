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

// What the launch knows of the erase between ticks.
struct EraseWatch {
    QByteArray pending;      // the start of a page report not yet whole
    int page = -1;           // the last page reported, -1 before the first
    int64_t lastReportMs = 0; // when it came, in ms since the erase command (0: none yet)
};

struct EraseTickOutcome {
    enum class Step {
        Progress,     // the erase reached page
        Waiting,      // no new page this tick, still within the limit
        Over,         // the last page was reported and the line is quiet: logging has begun
        NotConfirmed, // no page report within the limit: the erase was not seen to its end
        LineLost,     // the port went away: nothing more can be seen
    };
    Step step = Step::Waiting;
    int page = 0; // Progress only

    bool operator==(const EraseTickOutcome &) const = default;
};

// One tick of the erase: bytes is everything that was waiting, msSinceErase
// the time since the erase command went out, lineLost: the port was lost.
// The bytes are read as page reports (page high, page low, ErasedPageMark);
// a report whose page is no further than the last one, or beyond LastPage,
// and any byte that does not begin a report, is no progress and is passed
// over, and the start of a report is kept for the next tick. The erase is
// over on the first quiet tick (no byte at all) after LastPage has been
// reported; with no new page for EraseProgressLimitMs it is not confirmed.
EraseTickOutcome EraseTick(EraseWatch &watch, const QByteArray &bytes, int64_t msSinceErase, bool lineLost);

} // namespace ws::rec
