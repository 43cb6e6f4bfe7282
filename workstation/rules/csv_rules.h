// The CSV file made beside the data file of a linear download: its name, and
// after the header lines of the data file a column line for the channel,
// then one sample (channels 1 and 2) or one X,Y pair (channel 3) per line.
// Writing the file is linear_csv.h.
#pragma once

#include <QString>
#include <QStringList>

namespace ws::rec {

// The CSV file's path: the data file's extension replaced by ".csv", or
// ".csv" appended when the name has none (or when the data file itself ends
// in ".csv", so that the data file is never written over).
QString CsvFileName(const QString &dataFileName);

// The column line for the channel character of line 11 ("1", "2", "3"); an
// empty result means the channel has no samples to export.
QString CsvColumnLine(const QString &channel);

// The sample lines of one page line (page number, comma, fields) for the
// channel: one field per line for "1" and "2", pairs for "3", none otherwise.
QStringList CsvSampleLines(const QString &pageLine, const QString &channel);

} // namespace ws::rec
