// The arithmetic of a launch: the seven launch-time cells taken from one
// clock reading, and the erase-progress rule that turns the bytes the device
// sends while erasing into the page it has reached.
#pragma once

#include <QDateTime>
#include <array>
#include <cstdint>
#include <optional>

namespace ws::rec {

struct CellWrite {
    int address;
    int value;
};

// Cells 103 to 109: day, year high byte, year low byte, hour, minute,
// second, month, all from the one reading given.
std::array<CellWrite, 7> LaunchTimeCells(const QDateTime &now);

inline constexpr int LastPage = 2047;

// One tick of the erase: n bytes were waiting. Below 4 the erase is over
// (nullopt); otherwise byteCount grows by n - 2 and the page reached is
// byteCount / 3, rounded, at most 2047.
std::optional<int> EraseTick(double &byteCount, int n);

} // namespace ws::rec
