#include "common/instance_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace common {

namespace {

QString userNumberSuffix() { return QStringLiteral("-%1.lock").arg(::getuid()); }

bool ownedByAnother(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.ownerId() != ::getuid();
}

// A lock file without a readable owner, old enough that nobody is still
// writing it: what a run killed between making and writing it leaves.
bool leftUnwritten(const QLockFile &lock, const QString &path)
{
    qint64 pid = 0;
    QString host, app;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid()
           && modified.secsTo(QDateTime::currentDateTime()) >= InstanceLock::UnwrittenGraceSeconds;
}

} // namespace

InstanceLock::InstanceLock(const QString &path) : m_path(path) {}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::acquire()
{
    if (m_lock && m_lock->isLocked())
        return true;
    QString ours = m_path;
    if (ownedByAnother(ours)) {
        const QFileInfo info(m_path);
        ours = info.dir().filePath(info.completeBaseName() + userNumberSuffix());
        if (ownedByAnother(ours))
            return true;
    }
    m_lock = std::make_unique<QLockFile>(ours);
    m_lock->setStaleLockTime(0); // never by age alone: a live instance may run for weeks
    if (m_lock->tryLock(0))
        return true;
    return m_lock->error() == QLockFile::LockFailedError && leftUnwritten(*m_lock, ours)
           && m_lock->removeStaleLockFile() && m_lock->tryLock(0);
}

QString InstanceLock::lockPath() const { return m_path; }

QString InstanceLock::defaultPath(const QString &name)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QDir().mkpath(runtime))
        return QDir(runtime).filePath(name + QStringLiteral(".lock"));
    return QDir::temp().filePath(name + userNumberSuffix());
}

} // namespace common
