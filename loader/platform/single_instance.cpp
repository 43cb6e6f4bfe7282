#include "single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace pintra {

SingleInstance::SingleInstance(const QString &folder)
{
    QString dir = folder;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath(); // no usable runtime folder
    path_ = QDir(dir).filePath(QStringLiteral("%1.lock").arg(QLatin1String(InstanceName)));
    lock_ = std::make_unique<QLockFile>(path_);
    // Only a lock whose owner has ended counts as stale, never an old one.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    return lock_->isLocked() || lock_->tryLock(0);
}

QString SingleInstance::lockPath() const { return path_; }

} // namespace pintra
