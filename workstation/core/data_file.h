// The data-file writer: the Save As dialog and header of a new data file, and
// the three appenders that add one record line each (open, write, close).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace ws {

// What a window's file dialog remembers: the name chosen at its last save,
// offered again next time (empty when nothing was chosen).
struct CommonDialog {
    QString FileName;
};

// Asks for a file name (Save As, start folder "Data Files", QDF filter
// preselected, overwrite prompt) and writes the header block and the column
// lines of the kind ("Download Pages", "Angles", "Accelerometers") from the
// shared header values. Cancel changes nothing and says nothing. When the file
// cannot be written after a name was chosen, one message says so, no file is
// left under that name and DataFileName is left empty; the dialog keeps the
// chosen name.
void CreateDataFile(CommonDialog &CommonDialog1, const QString &kind);

// Each appends one line to DataFileName; a failure goes to the error log
// (Source the procedure's name, Screen "General") and the record is lost.
// A record is written whole or not at all. The page appender also tells
// whether the line was written, names the file and the page in its report,
// and never makes a data file that has gone anew (its header would be lost).
bool WriteDownloadPagesToFile(int32_t page);      // page, PageDataLine
// The same into the file a download started with, which a live window's new
// recording (it moves DataFileName) must not take away from it.
bool WriteDownloadPagesToFile(int32_t page, const QString &path);
// A live sample into the file of the window's own recording (RecordingFile).
void WriteAccelerometersToFile(const QString &time, const QString &path); // time, AccX, AccY, AccZ
void WriteAnglesToFile(const QString &time, const QString &path);         // time, AngleX, AngleY

// File helpers shared with the other writers of text files. Lines are
// written as Latin-1, each followed by CR LF, whole or not at all (a failed
// append is cut back; a file that cannot be made whole is removed). Failures
// raise a RuntimeError: 76 "Path not found", 75 "Path/File access error",
// 61 "Disk full".
void WriteTextLines(const QString &path, const QStringList &lines); // creates or empties the file
void AppendTextLine(const QString &path, const QString &line);     // creates the file when missing
// Removes a file that a failed write left unfinished; a path that names no
// plain file (a device) is left alone. True when nothing is left under the
// path.
bool RemoveUnfinishedFile(const QString &path);
// The error for a file that would not open: 76 when its folder is missing, else 75.
[[noreturn]] void RaiseFileOpenFailure(const QString &path);

} // namespace ws
