/*
 * Derives the CSV file's path from the data file's path and turns the data file's page lines into
 * CSV lines for channels 1, 2 and 3.
 */
#include "workstation/rules/csv_rules.h"

#include <QFileInfo>

namespace ws::rec {

QString CsvFileName(const QString &dataFileName)
{
    const QFileInfo info(dataFileName);
    const QString name = info.fileName();
    // The folder is the path before the file name, with its separators kept as given.
    const QString folder = dataFileName.left(dataFileName.size() - name.size());
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A name with no dot, or one whose only dot comes first (".log"), counts as having no
    // extension, so it becomes ".log.csv".
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    // For example "run.dat" becomes "run.csv", while "run.csv" becomes "run.csv.csv".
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
    // With no comma, indexOf gives -1 and the whole line counts as fields.
    QString rest = pageLine.mid(pageLine.indexOf(QLatin1Char(',')) + 1);
    if (channel == QLatin1String("1") || channel == QLatin1String("2"))
        return rest.split(QLatin1Char(','));
    QStringList out;
    if (channel != QLatin1String("3"))
        return out;
    // Fields are taken two at a time: "1,2,3,4" gives "1,2" and "3,4", while a last unpaired
    // field, as in "1,2,3", is dropped.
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

} // namespace ws::rec
