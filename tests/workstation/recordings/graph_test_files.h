// Data files for the graph tests, written by the program's own data-file
// writer: page bytes (download_text.h) in, the download's text lines out.
#pragma once

#include "download_text.h"
#include "fake_ui.h"
#include "workstation/core/data_file.h"
#include "workstation/core/shared_state.h"
#include "workstation/rules/data_file_format.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

namespace graphtest {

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
