// The text of the code and data views: runs of filled image entries, at most
// eight per line and never across a boundary of eight, each line headed by
// the index of its first entry.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pintra {

enum class ViewKind {
    Code, // 16-bit words: "%04x " or two characters, high byte first
    Data, // bytes: "%02x " or one character
};

enum class ViewMode { Hex, Ascii };

// Builds the whole text, one line per run, each line ending in "\n". Empty
// entries (-1) are skipped. In Ascii mode a byte that is not a printable
// character shows as '.'.
std::string BuildViewText(std::span<const int32_t> image, ViewKind kind, ViewMode mode);

// The character shown for one byte in Ascii mode.
char ViewChar(uint32_t byte);

} // namespace pintra
