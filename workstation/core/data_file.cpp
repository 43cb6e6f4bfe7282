#include "workstation/core/data_file.h"

#include "common/runtime_error.h"
#include "workstation/core/shared_state.h"
#include "workstation/platform/error_log.h"
#include "workstation/platform/program_folders.h"
#include "workstation/platform/ui.h"
#include "workstation/rules/build_info.h"
#include "workstation/rules/data_file_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ws {

namespace {

enum class FailedWrite {
    CutBack, // the file keeps what it held before
    Remove,  // the file goes
};

// Writes the lines whole or not at all: a write that fails part way (a full
// disk, a file size limit) is cut back to the size the file had before, or
// the file is removed.
void writeLines(const QString &path, const QStringList &lines, QIODevice::OpenMode mode,
                FailedWrite failed = FailedWrite::CutBack)
{
    if (path.isEmpty())
        RaiseError(err::PathFileAccess);
    QFile file(path);
    // Unbuffered: nothing of a failed write is kept back to reach the file later.
    if (!file.open(mode | QIODevice::Unbuffered)) {
        if (mode.testFlag(QIODevice::ExistingOnly) && QFileInfo(path).absoluteDir().exists()
            && !QFileInfo::exists(path))
            RaiseError(err::FileNotFound);
        RaiseFileOpenFailure(path);
    }
    const qint64 before = file.size();
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toLatin1();
        bytes += DataFileLineEnd;
    }
    bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written && failed == FailedWrite::CutBack)
        file.resize(before);
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        if (failed == FailedWrite::Remove)
            RemoveUnfinishedFile(path);
        RaiseError(err::DiskFull);
    }
}

DataFileHeader currentHeader()
{
    return {AppVersion, FirmwareVersion, SerialNumber, LaunchTime, SamplingFrequency,
            ChannelGains, ChannelOffsets, Tares};
}

void appendRecord(const QString &source, const QString &path, const QString &line)
{
    Trap(source, [] { return QStringLiteral("General"); }, [&] { AppendTextLine(path, line); });
}

} // namespace

void RaiseFileOpenFailure(const QString &path)
{
    if (!QFileInfo(path).absoluteDir().exists())
        RaiseError(err::PathNotFound);
    RaiseError(err::PathFileAccess);
}

bool RemoveUnfinishedFile(const QString &path)
{
    // Only a file of its own: a path such as /dev/full is no file to remove.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    const QFileInfo left(path);
    return !left.exists() && !left.isSymLink();
}

void WriteTextLines(const QString &path, const QStringList &lines)
{
    writeLines(path, lines, QIODevice::WriteOnly | QIODevice::Truncate, FailedWrite::Remove);
}

void AppendTextLine(const QString &path, const QString &line)
{
    writeLines(path, {line}, QIODevice::WriteOnly | QIODevice::Append);
}

void CreateDataFile(CommonDialog &CommonDialog1, const QString &kind)
{
    FileDialogRequest request;
    request.filter = QStringLiteral("All Files (*.*);;Text Files(*.txt);;QDF Files (*.qdf)");
    request.filterIndex = 3;
    request.initialDir = DataFilesFolder();
    request.fileName = CommonDialog1.FileName;
    request.overwritePrompt = true;
    const std::optional<QString> chosen = ui().saveFileName(request);
    if (!chosen || chosen->isEmpty())
        return;
    CommonDialog1.FileName = *chosen;
    DataFileName = *chosen;

    QStringList lines = HeaderLines(currentHeader(), kind);
    lines += ColumnLines(kind, DeviceParameters.BinLinearMode, DeviceParameters.LinearChannels);
    try {
        WriteTextLines(DataFileName, lines);
    } catch (const RuntimeError &e) {
        // A file that holds no header is no data file: none is left behind,
        // nothing may be appended to its path, and the user is told why.
        const QString path = DataFileName;
        DataFileName.clear();
        MsgBox(QStringLiteral("The data file could not be written (%1):\n%2")
                   .arg(e.description(), QDir::toNativeSeparators(path)),
               Icon::Exclamation);
    }
}

bool WriteDownloadPagesToFile(int32_t page) { return WriteDownloadPagesToFile(page, DataFileName); }

bool WriteDownloadPagesToFile(int32_t page, const QString &path)
{
    // The page lines belong under the header CreateDataFile wrote: a file
    // that has gone is not made anew without it.
    return Trap(QStringLiteral("WriteDownloadPagesToFile"), [] { return QStringLiteral("General"); }, [&] {
        try {
            writeLines(path, {PageRecordLine(page, PageDataLine)},
                       QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
        } catch (const RuntimeError &e) {
            RaiseError(e.number(), {QStringLiteral("page %1 could not be written to %2")
                                        .arg(page)
                                        .arg(QDir::toNativeSeparators(path))});
        }
    });
}

void WriteAccelerometersToFile(const QString &time, const QString &path)
{
    appendRecord(QStringLiteral("WriteAccelerometersToFile"), path, AccelerometersRecordLine(time, AccX, AccY, AccZ));
}

void WriteAnglesToFile(const QString &time, const QString &path)
{
    appendRecord(QStringLiteral("WriteAnglesToFile"), path, AnglesRecordLine(time, AngleX, AngleY));
}

} // namespace ws
