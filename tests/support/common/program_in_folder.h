// A built program put into a folder of a test's own, so that the folder
// beside it (its "Data Files", its pintra.ini) is that test's alone: a hard
// link where the file system allows it, else a copy.
#pragma once

#include <QString>

namespace testsupport {

// The program's path in folder; empty (with a test failure) when it could
// not be put there.
QString ProgramInFolder(const QString &name, const QString &folder);

} // namespace testsupport
