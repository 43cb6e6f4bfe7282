/*
 * Builds the text lines of a data file. HeaderLines gives the nine header lines. ColumnLines gives
 * the lines that follow them for each kind of file; for downloaded pages these are the mode,
 * channel and column lines. PageText turns one page of bytes into comma-separated fields, with
 * mode 0 as 16-bit bin counts and mode 1 as angles for channels 1, 2 and 3, and the record-line
 * builders put a page number or time in front of the fields.
 */
#include "workstation/rules/data_file_format.h"

#include "workstation/rules/number_text.h"

namespace ws {

QStringList HeaderLines(const DataFileHeader &h, const QString &kind)
{
    return {
        QStringLiteral("Brelton Kestrava Data File Version ") + h.appVersion,
        kind,
        QStringLiteral("Firmware Version: ") + h.firmwareVersion,
        QStringLiteral("Serial Number: ") + NumberText(h.serialNumber),
        QStringLiteral("Launch Time: ") + h.launchTime,
        QStringLiteral("Firmware Sampling Frequency: ") + h.samplingFrequency,
        QStringLiteral("Channel Gains: ") + h.channelGains,
        QStringLiteral("Channel Offsets: ") + h.channelOffsets,
        QStringLiteral("Tares: ") + h.tares,
    };
}

QString DownloadColumnLine(double mode, double channels)
{
    // Mode 0 is bin; mode 1 is linear with channel 1, 2 or 3; any other pair gives an empty column
    // line.
    if (mode == 0)
        return QStringLiteral("Page,Data-->");
    if (mode == 1) {
        if (channels == 1)
            return QStringLiteral("Page,X Data-->");
        if (channels == 2)
            return QStringLiteral("Page,Y Data-->");
        if (channels == 3)
            return QStringLiteral("Page,X Data-->,Y Data-->");
    }
    return QString();
}

QStringList ColumnLines(const QString &kind, double mode, double channels)
{
    if (kind == KindDownloadPages())
        return {QStringLiteral("Bin/Linear Mode = ") + NumberText(mode),
                QStringLiteral("Linear Channel = ") + NumberText(channels), DownloadColumnLine(mode, channels)};
    if (kind == KindAngles())
        return {QStringLiteral("Time(seconds),Angle X,Angle Y")};
    if (kind == KindAccelerometers())
        return {QStringLiteral("Time(seconds),Acc X,Acc Y,Acc Z")};
    return {};
}

// Bytes from 0 to 128 scale up to full scale, and bytes above 128 count down from 255 as
// negatives. With full scale 180, 64 gives 90.0, 128 gives 180.0 and 129 gives 126 / 128 × -180 =
// -177.1875, rounded to -177.2.
double LinearByteAngle(uint8_t b, double fullScale)
{
    if (b <= 128)
        return RoundHalfEven(b / 128.0 * fullScale, 1);
    return RoundHalfEven((255 - b) / 128.0 * -fullScale, 1);
}

namespace {

constexpr double FullScaleX = 180;
constexpr double FullScaleY = 90;
constexpr uint8_t ButtonPushByte = 0x7F;

uint8_t byteAt(const QByteArray &page, int k) { return uint8_t(page.at(k)); }

QString binText(const QByteArray &page)
{
    QStringList fields;
    fields.reserve(page.size() / 2);
    // Each byte pair is a big-endian count (0x01 then 0x2C gives 300); an odd last byte is
    // dropped.
    for (int k = 0; k + 1 < page.size(); k += 2)
        fields << NumberText(byteAt(page, k) * 256 + byteAt(page, k + 1));
    return fields.join(QLatin1Char(','));
}

QString singleChannelText(const QByteArray &page, double fullScale)
{
    QStringList fields;
    fields.reserve(page.size());
    for (int k = 0; k < page.size(); ++k)
        fields << NumberText(LinearByteAngle(byteAt(page, k), fullScale));
    return fields.join(QLatin1Char(','));
}

QString pairText(const QByteArray &page)
{
    QStringList fields;
    fields.reserve(page.size());
    for (int k = 0; k + 1 < page.size(); k += 2) {
        const uint8_t x = byteAt(page, k), y = byteAt(page, k + 1);
        // A pair of button-push bytes is written as "BP" in both columns instead of as angles.
        if (x == ButtonPushByte && y == ButtonPushByte) {
            fields << QStringLiteral("BP") << QStringLiteral("BP");
        } else {
            fields << NumberText(LinearByteAngle(x, FullScaleX)) << NumberText(LinearByteAngle(y, FullScaleY));
        }
    }
    return fields.join(QLatin1Char(','));
}

} // namespace

QString PageText(const QByteArray &page, double mode, double channels)
{
    if (mode == 1) {
        // Channel 1 uses the X full scale of 180 and channel 2 the Y full scale of 90.
        if (channels == 1)
            return singleChannelText(page, FullScaleX);
        if (channels == 2)
            return singleChannelText(page, FullScaleY);
        if (channels == 3)
            return pairText(page);
        // A linear page with an unknown channel gives empty text.
        return QString();
    }
    if (mode == 0)
        return binText(page);
    return QString();
}

bool IsEndOfDataPage(const QByteArray &page)
{
    // A page marks the end of data when its first six bytes are all 0xFF; a shorter page never
    // does.
    if (page.size() < 6)
        return false;
    for (int k = 0; k < 6; ++k)
        if (uint8_t(page.at(k)) != 0xFF)
            return false;
    return true;
}

QString PageRecordLine(int32_t page, const QString &pageText)
{
    // For example, page 12 gives "12," followed by the page's fields.
    return NumberText(page) + QLatin1Char(',') + pageText;
}

QString AnglesRecordLine(const QString &time, double angleX, double angleY)
{
    return QStringList{time, NumberText(angleX), NumberText(angleY)}.join(QLatin1Char(','));
}

QString AccelerometersRecordLine(const QString &time, double accX, double accY, double accZ)
{
    return QStringList{time, NumberText(accX), NumberText(accY), NumberText(accZ)}.join(QLatin1Char(','));
}

} // namespace ws
