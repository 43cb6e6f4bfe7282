#include "single_instance.h"

#include <QDir>
#include <QLockFile>

namespace pintra {

SingleInstance::SingleInstance(const QString &folder)
{
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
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
