/*
 * Builds the lock file path: the instance lock's default path for the instance name, or that name
 * plus ".lock" in a given folder.
 */
#include "loader/platform/single_instance.h"

#include <QDir>

namespace pintra {

namespace {
QString lockPathIn(const QString &folder)
{
    const QString name = QLatin1String(InstanceName);
    if (folder.isEmpty())
        return common::InstanceLock::defaultPath(name);
    return QDir(folder).filePath(name + QStringLiteral(".lock"));
}
} // namespace

SingleInstance::SingleInstance(const QString &folder) : common::InstanceLock(lockPathIn(folder)) {}

} // namespace pintra
