// Reading a HEX file into the loader's images, with the loader's reports.
#pragma once

#include "loader/rules/hex_records.h"

#include <QString>
#include <functional>

namespace pintra {

// What the main window does around a read.
struct HexFileHooks {
    std::function<void()> ResetFile;    // after a rejection: no current file, images cleared, views rebuilt
    std::function<void()> UpdateViews;  // after a successful read: rebuild both views
};

// Largest file taken for a HEX image (a full PIC18 image is well under 1 MiB).
inline constexpr qint64 MaxHexFileSize = qint64(64) << 20;

// Reads fileName into CodeImage and DataImage, piece by piece. A file that
// can't be opened, or is no regular file (a folder, a FIFO, a device), or is
// larger than MaxHexFileSize is reported ("Unable to open file.") and leaves
// the images as they were; a file that can't be read to its end is reported
// the same way and rejected; a checksum error is asked about (printed and
// rejected in silent mode). Result true when the file was read whole.
bool ReadHexFile(const QString &fileName, const HexFileHooks &hooks = {});

} // namespace pintra
