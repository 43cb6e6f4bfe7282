// Reading a HEX file into the loader's images, with the loader's reports.
#pragma once

#include "hex_parser.h"

#include <QString>
#include <functional>

namespace pintra {

// What the main window does around a read.
struct HexFileHooks {
    std::function<void()> ResetFile;    // after a rejection: no current file, images cleared, views rebuilt
    std::function<void()> UpdateViews;  // after a successful read: rebuild both views
};

// Reads fileName into CodeImage and DataImage. A file that can't be opened is
// reported ("Unable to open file.") and leaves the images as they were; a
// checksum error is asked about (printed and rejected in silent mode). Result
// true when the file was read.
bool ReadHexFile(const QString &fileName, const HexFileHooks &hooks = {});

} // namespace pintra
