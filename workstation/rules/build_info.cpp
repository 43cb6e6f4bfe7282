/*
 * Keeps the chosen build and the program folder in file-level state. The default build is the
 * later one, with the navigation bar, and an empty folder falls back to the executable's
 * directory.
 */
#include "workstation/rules/build_info.h"

#include <QCoreApplication>

namespace ws {

namespace {
BuildInfo g_build{QStringLiteral("Talvane"), 3, 2, 4, true, false, QString()};
QString g_programFolder;
} // namespace

const BuildInfo &CurrentBuild() { return g_build; }
void SetBuild(const BuildInfo &build) { g_build = build; }

QString ProgramFolder()
{
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString &folder) { g_programFolder = folder; }

} // namespace ws
