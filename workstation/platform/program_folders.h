// Where the workstation keeps its files: the folders "Data Files" and "Logs"
// beside the executable, or, where the user cannot make or write them there
// (a system-wide install), the same folders under the user's data location.
#pragma once

#include <QString>

namespace ws {

// The folder of that name, made when it is missing; the one beside the
// executable when it is (or can be made) a writable folder, else the one
// under the user's data location. Empty when neither can be made.
QString DataFilesFolder();
QString LogsFolder();

} // namespace ws
