/*
 * Reads the whole HEX file into memory, clears both images and parses the text into CodeImage and
 * DataImage. A checksum error goes to Report, and the parse goes on only on an OK answer. The
 * caller's hooks run after a rejection or a success.
 */
#include "hex_reader.h"

#include "loader_report.h"

#include <QFile>

namespace pintra {

bool ReadHexFile(const QString &fileName, const HexFileHooks &hooks)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Report(LoaderMessage::UnableToOpenFile);
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();

    ClearImages();
    const bool read = ReadHexText(std::string_view(text.constData(), size_t(text.size())), CodeImage, DataImage,
                                  [] { return Report(LoaderMessage::FileChecksumError) == ReportAnswer::Ok; });
    if (!read) {
        if (hooks.ResetFile) hooks.ResetFile();
        else ClearImages();
        return false;
    }
    if (hooks.UpdateViews) hooks.UpdateViews();
    return true;
}

} // namespace pintra
