/*
 * Turns an image of int32 entries into view text: BuildViewText walks the image, skips empty (-1)
 * entries and, for each run of filled entries, writes an index header, then up to eight entries
 * through appendEntry, which formats each as hex or characters by kind and mode using ViewChar.
 */
#include "loader/rules/view_text.h"

#include <cstdio>

namespace pintra {

char ViewChar(uint32_t byte)
{
    // Only the low byte counts, so a code word's high half and any sign bits are cut off: 0x1241
    // gives 'A'.
    byte &= 0xFF;
    return (byte >= 0x20 && byte < 0x7F) ? static_cast<char>(byte) : '.';
}

namespace {

void appendEntry(std::string &line, int32_t value, ViewKind kind, ViewMode mode)
{
    const auto v = static_cast<uint32_t>(value);
    char buf[8];
    if (kind == ViewKind::Code) {
        if (mode == ViewMode::Hex)
            std::snprintf(buf, sizeof buf, "%04x ", v & 0xFFFF);
        else
            std::snprintf(buf, sizeof buf, "%c%c ", ViewChar(v >> 8), ViewChar(v));
    } else {
        if (mode == ViewMode::Hex)
            std::snprintf(buf, sizeof buf, "%02x ", v & 0xFF);
        else
            std::snprintf(buf, sizeof buf, "%c ", ViewChar(v));
    }
    line += buf;
}

} // namespace

std::string BuildViewText(std::span<const int32_t> image, ViewKind kind, ViewMode mode)
{
    std::string text;
    std::size_t i = 0;
    while (i < image.size()) {
        if (image[i] == -1) {
            ++i;
            continue;
        }
        char head[32];
        std::snprintf(head, sizeof head, "%04zx- ", i);
        text += head;
        // A line ends after the entry whose index is 7 modulo 8, or at the
        // first empty entry.
        do {
            appendEntry(text, image[i], kind, mode);
            ++i;
        } while (i < image.size() && image[i] != -1 && i % 8 != 0);
        text += '\n';
    }
    return text;
}

} // namespace pintra
