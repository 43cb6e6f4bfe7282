// The text of a data file: header block, column lines, record lines and the
// text of a downloaded page. Pure functions: the writer (data_file.h) puts
// these lines into files, the readers rely on exactly this form.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ws {

// Every line of a data file ends with CR LF, the last one included.
inline constexpr char DataFileLineEnd[] = "\r\n";

// The kind words of line 2.
inline QString KindDownloadPages() { return QStringLiteral("Download Pages"); }
inline QString KindAngles() { return QStringLiteral("Angles"); }
inline QString KindAccelerometers() { return QStringLiteral("Accelerometers"); }

// The values lines 1 to 9 print.
struct DataFileHeader {
    QString appVersion;
    QString firmwareVersion;
    double serialNumber = 0;
    QString launchTime;
    QString samplingFrequency;
    QString channelGains;
    QString channelOffsets;
    QString tares;
};

// Lines 1 to 9 (without line ends).
QStringList HeaderLines(const DataFileHeader &header, const QString &kind);

// The lines after the header: three for a page download ("Bin/Linear Mode = …",
// "Linear Channel = …", the column line), one for the live kinds, none for an
// unknown kind.
QStringList ColumnLines(const QString &kind, double binLinearMode, double linearChannels);

// Line 12 of a page download, chosen by mode and channel; empty when the pair
// names no layout.
QString DownloadColumnLine(double binLinearMode, double linearChannels);

// One recorded byte as an angle in degrees (full scale 180 for X, 90 for Y),
// rounded to one decimal, halves to even.
double LinearByteAngle(uint8_t b, double fullScale);

// The text of one downloaded page (264 bytes) by mode and channel: 132 words in
// bin mode, 264 angles in linear mode ("BP,BP" for a 0x7F 0x7F pair in channel
// 3), empty for any other mode or channel.
QString PageText(const QByteArray &page, double binLinearMode, double linearChannels);

// A page that begins with six 0xFF bytes marks the end of the recorded data.
bool IsEndOfDataPage(const QByteArray &page);

// Record lines (without line ends).
QString PageRecordLine(int32_t page, const QString &pageText);
QString AnglesRecordLine(const QString &time, double angleX, double angleY);
QString AccelerometersRecordLine(const QString &time, double accX, double accY, double accZ);

} // namespace ws
