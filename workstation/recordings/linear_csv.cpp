#include "linear_csv.h"

#include "data_file.h"
#include "data_file_format.h"
#include "error_log.h"
#include "common/runtime_error.h"

#include <QFile>
#include <QFileInfo>

namespace ws::rec {

QString CsvFileName(const QString &dataFileName)
{
    const QFileInfo info(dataFileName);
    const QString name = info.fileName();
    const QString folder = dataFileName.left(dataFileName.size() - name.size());
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    if (dot > 0 && suffix.compare(QLatin1String(".csv"), Qt::CaseInsensitive) != 0)
        return folder + name.left(dot) + QStringLiteral(".csv");
    return folder + name + QStringLiteral(".csv");
}

QString CsvColumnLine(const QString &channel)
{
    if (channel == QLatin1String("1"))
        return QStringLiteral("X angle");
    if (channel == QLatin1String("2"))
        return QStringLiteral("Y angle");
    if (channel == QLatin1String("3"))
        return QStringLiteral("X angle,Y angle");
    return QString();
}

QStringList CsvSampleLines(const QString &pageLine, const QString &channel)
{
    QString rest = pageLine.mid(pageLine.indexOf(QLatin1Char(',')) + 1);
    if (channel == QLatin1String("1") || channel == QLatin1String("2"))
        return rest.split(QLatin1Char(','));
    QStringList out;
    if (channel != QLatin1String("3"))
        return out;
    for (;;) {
        const int first = rest.indexOf(QLatin1Char(','));
        if (first < 0)
            break;
        const QString x = rest.left(first);
        rest = rest.mid(first + 1);
        const int second = rest.indexOf(QLatin1Char(','));
        QString y = rest;
        if (second >= 0) {
            y = rest.left(second);
            rest = rest.mid(second + 1);
        }
        out << x + QLatin1Char(',') + y;
    }
    return out;
}

namespace {

constexpr int HeaderAndModeLines = 11;

QString readLine(QFile &file)
{
    if (file.atEnd())
        RaiseError(err::InputPastEndOfFile);
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLatin1(line);
}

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
        if (m_buffer.size() >= 1 << 16)
            flush();
    }
    void flush()
    {
        if (m_file.write(m_buffer) != m_buffer.size() || !m_file.flush())
            RaiseError(err::DiskFull);
        m_buffer.clear();
    }
    ~CsvOut()
    {
        // Lines converted before a failure are kept.
        m_file.write(m_buffer);
    }

private:
    QFile m_file;
    QByteArray m_buffer;
};

} // namespace

void MakeLinearCSV(QString &FileName)
{
    Trap(QStringLiteral("MakeLinearCSV"), [&] {
        QFile data(FileName);
        if (!data.open(QIODevice::ReadOnly))
            RaiseError(err::FileNotFound);
        CsvOut csv(CsvFileName(FileName));
        QString channel;
        for (int line = 1; line <= HeaderAndModeLines; ++line) {
            const QString text = readLine(data);
            csv.write(text);
            if (line == HeaderAndModeLines)
                channel = text.right(1);
        }
        readLine(data); // the data file's own column line
        const QString column = CsvColumnLine(channel);
        if (!column.isEmpty()) {
            csv.write(column);
            while (!data.atEnd())
                for (const QString &sample : CsvSampleLines(readLine(data), channel))
                    csv.write(sample);
        }
        csv.flush();
    });
}

} // namespace ws::rec
