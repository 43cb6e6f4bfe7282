// The arithmetic and the decisions of a launch: the seven launch-time cells
// taken from one clock reading, and the erase rule that turns the bytes the
// device sends while erasing into the page it has reached, and tells when
// the erase is over, was never confirmed, or can no longer be followed.
#pragma once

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

// How long after the erase command the first progress may take. A device
// that has taken the command starts erasing at once and reports the pages
// as it goes, so its first bytes are due long before the launch first looks:
// after the one-second wait before the start command and the first timer
// tick, some 1.25 s after the erase command. Five seconds leave a slow
// adapter or a late start several times that margin, and keep short the
// wait of a user whose device ignored the command.
inline constexpr int FirstEraseProgressLimitMs = 5000;

// What the launch knows of the erase between ticks.
struct EraseWatch {
    double byteCount = 0; // bytes counted so far, less 2 for every counted tick
    bool begun = false;   // a tick has counted progress
};

struct EraseTickOutcome {
    enum class Step {
        Progress,     // the erase reached page
        Waiting,      // no progress yet, still within the limit
        Over,         // progress had begun and the device fell silent: logging has begun
        NotConfirmed, // no progress came within the limit
        LineLost,     // the port went away: nothing more can be seen
    };
    Step step = Step::Waiting;
    int page = 0; // Progress only

    bool operator==(const EraseTickOutcome &) const = default;
};

// One tick of the erase. n bytes were waiting, msSinceErase have passed
// since the erase command went out, lineLost: the port was lost. A tick of
// 4 bytes or more counts: byteCount grows by n - 2 and the page reached is
// byteCount / 3, rounded, at most 2047. A tick of fewer bytes ends the
// erase once progress has begun; before that the launch waits for it up to
// FirstEraseProgressLimitMs.
EraseTickOutcome EraseTick(EraseWatch &watch, int n, int64_t msSinceErase, bool lineLost);

} // namespace ws::rec
