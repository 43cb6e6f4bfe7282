/*
 * Copies a linear data file into a CSV file beside it. The header and mode lines are copied
 * unchanged, the data file's own column line is replaced by the channel's column line, and each
 * page line is split into sample lines. CsvOut buffers the output and removes the file unless
 * finish() has flushed and closed it without error. MakeLinearCSV turns any error into a report
 * that names the CSV and says whether it was removed.
 */
#include "workstation/recordings/linear_csv.h"

#include "common/runtime_error.h"
#include "workstation/core/data_file.h"
#include "workstation/platform/error_log.h"
#include "workstation/rules/data_file_format.h"

#include <QDir>
#include <QFile>

namespace ws::rec {

namespace {

constexpr int HeaderAndModeLines = 11;

QString readLine(QFile &file)
{
    // A file that is too short raises an error instead of yielding empty lines.
    if (file.atEnd())
        RaiseError(err::InputPastEndOfFile);
    QByteArray line = file.readLine();
    // Trailing CR and LF are both stripped, so either line end reads the same way.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLatin1(line);
}

// The CSV file, whole or absent: unless finish() has seen every line to the
// disk, the file goes when this ends.
class CsvOut {
public:
    explicit CsvOut(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            RaiseFileOpenFailure(path);
    }
    void write(const QString &line)
    {
        m_buffer += line.toLatin1();
        m_buffer += DataFileLineEnd;
        // Data is written to disk in chunks of about 65536 bytes.
        if (m_buffer.size() >= 1 << 16)
            flush();
    }
    void finish()
    {
        flush();
        m_file.close();
        // An error still set after closing is reported as a full disk.
        if (m_file.error() != QFileDevice::NoError)
            RaiseError(err::DiskFull);
        m_finished = true;
    }
    // Gives up an unfinished file; true when none is left under its name.
    bool discard()
    {
        // Set first, so the destructor does not discard the file a second time.
        m_finished = true;
        m_file.close();
        return RemoveUnfinishedFile(m_file.fileName());
    }
    ~CsvOut()
    {
        if (!m_finished)
            discard();
    }

private:
    void flush()
    {
        if (m_file.write(m_buffer) != m_buffer.size() || !m_file.flush())
            RaiseError(err::DiskFull);
        m_buffer.clear();
    }

    QFile m_file;
    QByteArray m_buffer;
    bool m_finished = false;
};

void writeCsv(QFile &data, CsvOut &csv)
{
    QString channel;
    for (int line = 1; line <= HeaderAndModeLines; ++line) {
        const QString text = readLine(data);
        csv.write(text);
        if (line == HeaderAndModeLines)
            channel = text.right(1);
    }
    readLine(data); // the data file's own column line
    const QString column = CsvColumnLine(channel);
    // An empty column line (bin mode or an unknown channel) leaves a CSV with the header lines
    // only.
    if (!column.isEmpty()) {
        csv.write(column);
        while (!data.atEnd())
            for (const QString &sample : CsvSampleLines(readLine(data), channel))
                csv.write(sample);
    }
    csv.finish();
}

} // namespace

void MakeLinearCSV(QString &FileName)
{
    Trap(QStringLiteral("MakeLinearCSV"), [&] {
        QFile data(FileName);
        if (!data.open(QIODevice::ReadOnly))
            RaiseError(err::FileNotFound);
        const QString csvName = CsvFileName(FileName);
        // Made only after the data file has opened, so a missing data file leaves no CSV behind.
        CsvOut csv(csvName);
        try {
            writeCsv(data, csv);
        } catch (const RuntimeError &e) {
            // The partial file is discarded before the error is raised again with the same number
            // and a note on the CSV.
            const QString outcome = csv.discard() ? QStringLiteral("has been removed")
                                                  : QStringLiteral("could not be removed");
            RaiseError(e.number(), {QStringLiteral("the CSV file %1 was not finished and %2")
                                        .arg(QDir::toNativeSeparators(csvName), outcome)});
        }
    });
}

} // namespace ws::rec
