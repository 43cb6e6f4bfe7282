// Data files for the graph tests, written by the program's own data-file
// writer: page bytes in, the download's text lines out.
#pragma once

#include "data_file.h"
#include "data_file_format.h"
#include "fake_ui.h"
#include "shared_state.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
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

// Writes a "Download Pages" file through the Save As dialog of the writer,
// then appends pages 1, 2, … as the Download window does.
inline QString WriteDownload(testsupport::FakeUi &ui, const QString &path, double mode, double channel,
                             const std::vector<QByteArray> &pages)
{
    ws::DeviceParameters.BinLinearMode = mode;
    ws::DeviceParameters.LinearChannels = channel;
    ws::CommonDialog dialog;
    ui.queueFile(path);
    ws::CreateDataFile(dialog, ws::KindDownloadPages());
    for (size_t k = 0; k < pages.size(); ++k) {
        ws::PageDataLine = ws::PageText(pages[k], mode, channel);
        ws::WriteDownloadPagesToFile(int32_t(k + 1));
    }
    return path;
}

// A file of the given bytes, as it stands (for damaged files).
inline QString WriteRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first `count` lines of a file, each with its CR LF.
inline QByteArray FirstLines(const QString &path, int count)
{
    const QByteArray all = ReadAll(path);
    qsizetype at = 0;
    for (int k = 0; k < count && at >= 0; ++k) {
        at = all.indexOf("\r\n", at);
        if (at >= 0)
            at += 2;
    }
    return at < 0 ? all : all.left(at);
}

} // namespace graphtest
