#include "workstation/platform/program_folders.h"

#include "workstation/rules/build_info.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ws {

namespace {

bool writableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

QString programSubfolder(const QString &name)
{
    // Only the folder itself is made beside the executable: a program
    // folder that is not there is no place for it.
    const QString beside = QDir(ProgramFolder()).filePath(name);
    if (writableFolder(beside) || (QDir(ProgramFolder()).mkdir(name) && writableFolder(beside)))
        return beside;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dataHome.isEmpty())
        return QString();
    const QString user = QDir(dataHome).filePath(name);
    if (QDir().mkpath(user) && writableFolder(user))
        return user;
    return QString();
}

} // namespace

QString DataFilesFolder() { return programSubfolder(QStringLiteral("Data Files")); }
QString LogsFolder() { return programSubfolder(QStringLiteral("Logs")); }

} // namespace ws
