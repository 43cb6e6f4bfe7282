#include "loader/engine/hex_file.h"

#include "loader/platform/loader_report.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace pintra {

namespace {

// Only a regular file of a size a HEX image can have is opened: a FIFO would
// wait for a writer, a device or a giant would never end.
bool mayOpen(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() && info.size() <= MaxHexFileSize;
}

} // namespace

bool ReadHexFile(const QString &fileName, const HexFileHooks &hooks)
{
    QFile file(fileName);
    if (!mayOpen(fileName) || !file.open(QIODevice::ReadOnly) || file.isSequential()) {
        Report(LoaderMessage::UnableToOpenFile);
        return false;
    }

    ClearImages();
    HexTextReader reader(CodeImage, DataImage,
                         [] { return Report(LoaderMessage::FileChecksumError) == ReportAnswer::Ok; });
    std::array<char, 64 * 1024> piece;
    qint64 total = 0;
    bool read = true, whole = true;
    for (;;) {
        const qint64 n = file.read(piece.data(), qint64(piece.size()));
        total += n;
        // A read error, or a file that grew past any HEX image while read,
        // was not read whole.
        if (n < 0 || total > MaxHexFileSize) {
            whole = false;
            break;
        }
        if (n == 0) break;
        if (!reader.feed(std::string_view(piece.data(), size_t(n)))) {
            read = false;
            break;
        }
    }
    file.close();
    if (!whole) Report(LoaderMessage::UnableToOpenFile);
    if (!whole || !read || !reader.finish()) {
        if (hooks.ResetFile) hooks.ResetFile();
        else ClearImages();
        return false;
    }
    if (hooks.UpdateViews) hooks.UpdateViews();
    return true;
}

} // namespace pintra
