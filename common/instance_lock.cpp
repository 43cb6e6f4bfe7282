#include "common/instance_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

QString userNumberSuffix() { return QStringLiteral("-%1.lock").arg(::getuid()); }

bool ownedByAnother(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.ownerId() != ::getuid();
}

// The folder of our own beside path: made with no access for anyone else,
// and used only when what stands at its name is a real folder (no symbolic
// link) of ours, closed to everyone else. Empty when another user has taken
// the name first.
QString ownFolderBeside(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.dir().filePath(info.completeBaseName() + QStringLiteral("-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid()
                      && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ours ? folder : QString();
}

// A lock file without a readable owner, old enough that nobody is still
// writing it: what a run killed between making and writing it leaves. Its
// age is the distance of its time stamp from now either way, so a clock set
// back does not keep it young.
bool leftUnwritten(const QLockFile &lock, const QString &path)
{
    qint64 pid = 0;
    QString host, app;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid()
           && qAbs(modified.secsTo(QDateTime::currentDateTime())) >= InstanceLock::UnwrittenGraceSeconds;
}

} // namespace

InstanceLock::InstanceLock(const QString &path) : m_path(path) {}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::acquire()
{
    if (m_lock && m_lock->isLocked())
        return true;
    QString ours = m_path;
    if (ownedByAnother(m_path)) {
        const QString folder = ownFolderBeside(m_path);
        if (folder.isEmpty())
            return false; // no name of our own to be had: nothing could be held
        ours = QDir(folder).filePath(QFileInfo(m_path).fileName());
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
