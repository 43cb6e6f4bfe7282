// Downloaded pages for the tests, and the text a download of them gives:
// page bytes in, the data file's lines out, made by the data-file format's
// own rules (header block, column lines, page record lines, CR LF ends).
#pragma once

#include "workstation/rules/data_file_format.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace graphtest {

// A bin page of 264 bytes: word k of the page is words[k] (0 beyond them).
inline QByteArray BinPage(const std::vector<uint16_t> &words)
{
    QByteArray page(264, '\0');
    for (size_t k = 0; k < words.size() && k < 132; ++k) {
        page[qsizetype(2 * k)] = char(words[k] >> 8);
        page[qsizetype(2 * k + 1)] = char(words[k] & 0xFF);
    }
    return page;
}

// A bin page whose counts tell the page apart: word k = 1000 x marker + k.
inline QByteArray MarkedBinPage(int marker)
{
    std::vector<uint16_t> words(132);
    for (size_t k = 0; k < 132; ++k)
        words[k] = uint16_t(1000 * marker + int(k));
    return BinPage(words);
}

// A linear page of 264 bytes, all `fill` except the bytes given.
inline QByteArray LinearPage(uint8_t fill = 0, const std::vector<std::pair<int, uint8_t>> &bytes = {})
{
    QByteArray page(264, char(fill));
    for (const auto &[at, value] : bytes)
        page[at] = char(value);
    return page;
}

// The text of a "Download Pages" file of pages 1, 2, … in this mode and channel.
inline QByteArray DownloadText(double mode, double channel, const std::vector<QByteArray> &pages)
{
    QStringList lines = ws::HeaderLines(ws::DataFileHeader{}, ws::KindDownloadPages());
    lines += ws::ColumnLines(ws::KindDownloadPages(), mode, channel);
    for (size_t k = 0; k < pages.size(); ++k)
        lines << ws::PageRecordLine(int32_t(k + 1), ws::PageText(pages[k], mode, channel));
    QByteArray text;
    for (const QString &line : lines)
        text += line.toLatin1() + ws::DataFileLineEnd;
    return text;
}

} // namespace graphtest
