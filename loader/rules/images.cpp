/*
 * Defines the single code and data images, both empty from program start, and the target
 * information record.
 */
#include "loader/rules/images.h"

namespace pintra {

CodeImageArray CodeImage = [] { CodeImageArray a; a.fill(EmptyEntry); return a; }();
DataImageArray DataImage = [] { DataImageArray a; a.fill(EmptyEntry); return a; }();
TargetInfoRecord TargetInfo;

void ClearImages()
{
    CodeImage.fill(EmptyEntry);
    DataImage.fill(EmptyEntry);
}

} // namespace pintra
