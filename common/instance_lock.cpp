#include "common/instance_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace common {

namespace {

// Ownership is the file system's: the user a file belongs to, whatever that
// user may be allowed to do to it (root may do anything, and still owns no
// other user's file).
bool ours(const struct stat &st) { return st.st_uid == ::geteuid(); }

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// What taking the lock at one name came to. Gone is a look's own: what stood
// there is gone now (removed, or gone by itself), so try again.
struct Take {
    enum Kind { Held, Live, Theirs, Failed, Gone } kind;
    int value = 0; // Held: the lock's descriptor; Failed: the system's error number
};

// Where the name lies: in the folder the caller chose, which others may
// share, or in our own folder, where nothing of anyone else belongs.
enum class Place { Given, Own };

QByteArray lockContents()
{
    // The owner's lines, as QLockFile writes them, so either can read the other's.
    return (QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
            QCoreApplication::applicationName().toUtf8().left(255) + '\n' +
            QSysInfo::machineHostName().toUtf8().left(255) + '\n');
}

bool ownerWritten(int fd)
{
    char bytes[InstanceLock::MaxLockBytes];
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
    if (n <= 0)
        return false;
    const QByteArray text(bytes, n);
    const qsizetype end = text.indexOf('\n');
    bool number = false;
    return end > 0 && text.left(end).toLongLong(&number) > 0 && number;
}

bool youngerThanGrace(const struct stat &st)
{
    return qAbs(qint64(std::time(nullptr)) - qint64(st.st_mtim.tv_sec)) < InstanceLock::UnwrittenGraceSeconds;
}

// Something at the name that is not a regular file of ours, or no longer the
// one looked at. Another user's, in the given folder, makes the name theirs;
// anything else is no lock of ours and goes (a folder excepted).
Take::Kind settle(int dir, const char *name, const struct stat &st, Place place, int &error)
{
    if (place == Place::Given && !ours(st))
        return Take::Theirs;
    if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return Take::Failed;
    }
    if (::unlinkat(dir, name, 0) != 0 && errno != ENOENT) {
        error = errno;
        return Take::Failed;
    }
    return Take::Gone;
}

// Holds the lock file just made. Only the user's own processes may open it,
// and of those only an instance starting right now, looking at it, holds it
// meanwhile, for as long as it takes to look: a second at most is waited.
bool holdMade(int fd)
{
    for (int tries = 0; tries < 1000; ++tries) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const timespec millisecond{0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
    return false;
}

// Makes the lock file at the name, which was free: held from the moment it
// exists, then its owner written. A lock that cannot be written whole is
// removed again.
Take makeAt(int dir, const char *name, int fd)
{
    const auto fail = [&](int error) {
        ::unlinkat(dir, name, 0);
        ::close(fd);
        return Take{Take::Failed, error};
    };
    if (!holdMade(fd))
        return fail(errno);
    const QByteArray contents = lockContents();
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        done += n;
    }
    return {Take::Held, fd};
}

// Opens the regular file of ours that st describes (never following) and
// tells whether a live instance holds it: Live, also while a lock's worth of
// bytes without an owner written yet was just made (an instance may be
// writing it right now); Gone when it is no longer the file looked at; Held
// when nobody holds it, file then holding it for us, so that nobody else
// takes it for left over meanwhile.
Take holdLeftOver(int dir, const char *name, const struct stat &st, Fd &file)
{
    file.reset(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT || errno == ELOOP ? Take{Take::Gone} : Take{Take::Failed, errno};
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return {Take::Failed, errno};
    if (!sameFile(st, opened))
        return {Take::Gone};
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Take{Take::Live} : Take{Take::Failed, errno};
    if (opened.st_size <= InstanceLock::MaxLockBytes && !ownerWritten(file.get()) && youngerThanGrace(opened))
        return {Take::Live};
    return {Take::Held};
}

// One look at what stands at the name: a left-over lock goes.
Take lookAt(int dir, const char *name, Place place)
{
    int error = 0;
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Take{Take::Gone} : Take{Take::Failed, errno};
    if (!S_ISREG(st.st_mode) || !ours(st))
        return {settle(dir, name, st, place, error), error};
    Fd file;
    const Take look = holdLeftOver(dir, name, st, file);
    if (look.kind != Take::Held)
        return look;
    // Removed while still held by us, and only while it is still the file
    // looked at.
    struct stat now {};
    if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st) &&
        ::unlinkat(dir, name, 0) != 0 && errno != ENOENT)
        return {Take::Failed, errno};
    return {Take::Gone};
}

// Whether a live instance holds a lock at the name: Live, Gone (none does)
// or Failed. Nothing there is made, changed or removed.
Take liveAt(int dir, const char *name)
{
    for (int round = 0; round < 16; ++round) {
        struct stat st {};
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? Take{Take::Gone} : Take{Take::Failed, errno};
        if (!S_ISREG(st.st_mode) || !ours(st))
            return {Take::Gone}; // no lock of ours
        Fd file;
        const Take look = holdLeftOver(dir, name, st, file);
        if (look.kind == Take::Held)
            return {Take::Gone}; // left over
        if (look.kind != Take::Gone)
            return look;
    }
    return {Take::Failed, EBUSY};
}

Take takeAt(int dir, const QString &fileName, Place place)
{
    const QByteArray name = QFile::encodeName(fileName);
    // Each round removes what stood there; only a race with other processes
    // brings something back, and not for ever.
    for (int round = 0; round < 16; ++round) {
        const int fd = ::openat(dir, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return makeAt(dir, name.constData(), fd);
        if (errno != EEXIST)
            return {Take::Failed, errno};
        const Take look = lookAt(dir, name.constData(), place);
        if (look.kind != Take::Gone)
            return look;
    }
    return {Take::Failed, EBUSY};
}

// Sets a folder of ours back to closed to everyone else (mode 0700), from
// whatever mode it was found at, one that shuts us out too included. The
// folder is held by a descriptor opened for its path only (no permission on
// it is needed for that), and changed through it: whatever may have come to
// stand at its name meanwhile is left as it is.
bool closeToOthers(int folder, const struct stat &st)
{
    if ((st.st_mode & 07777) == 0700)
        return true;
    const QByteArray held = "/proc/self/fd/" + QByteArray::number(folder);
    return ::chmod(held.constData(), 0700) == 0;
}

// Our own folder beside the lock's name: made closed to everyone else, or
// closed again when found at any other mode; never a link, never another
// user's. -1 with error set when it cannot be had.
int ownFolder(int dir, const QString &folderName, int &error)
{
    const QByteArray name = QFile::encodeName(folderName);
    for (int round = 0; round < 4; ++round) {
        if (::mkdirat(dir, name.constData(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return -1;
        }
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // gone meanwhile
            error = errno;
            return -1;
        }
        if (!ours(st)) {
            error = EACCES; // the name is another user's
            return -1;
        }
        if (!S_ISDIR(st.st_mode)) {
            // A link or a file of ours: no folder, and nothing anyone else made.
            if (::unlinkat(dir, name.constData(), 0) != 0 && errno != ENOENT) {
                error = errno;
                return -1;
            }
            continue;
        }
        Fd folder(::openat(dir, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (folder.get() < 0 || ::fstat(folder.get(), &opened) != 0) {
            if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
                continue; // changed meanwhile
            error = errno;
            return -1;
        }
        if (!sameFile(st, opened))
            continue;
        if (!closeToOthers(folder.get(), opened)) {
            error = errno;
            return -1;
        }
        return folder.release();
    }
    error = EBUSY;
    return -1;
}

// Whether a live lock of ours lies in our own folder beside the name: Live,
// Gone (none does) or Failed. Nothing is made; the folder is only set back
// to closed to others when found at another mode (a copy may run in there
// while the folder's mode shuts us out).
Take liveInOwnFolder(int dir, const QString &folderName, const char *name)
{
    Fd own(::openat(dir, QFile::encodeName(folderName).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (own.get() < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Take{Take::Gone} : Take{Take::Failed, errno};
    struct stat st {};
    if (::fstat(own.get(), &st) != 0)
        return {Take::Failed, errno};
    if (!ours(st))
        return {Take::Gone}; // no folder of ours: none of our locks lies there
    if (!closeToOthers(own.get(), st))
        return {Take::Failed, errno};
    return liveAt(own.get(), name);
}

// $XDG_RUNTIME_DIR when it names a folder of the user's own that nobody else
// may enter (mode 0700 exactly, as the base-directory rules ask; made so when
// missing). Empty when unset or unfit: the caller then falls back to the
// temporary folder, whatever folder some library would pick instead.
QString runtimeFolder()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT || !QDir().mkpath(folder) || ::chmod(name.constData(), 0700) != 0 ||
            ::stat(name.constData(), &st) != 0)
            return {};
    }
    return S_ISDIR(st.st_mode) && ours(st) && (st.st_mode & 07777) == 0700 ? folder : QString();
}

} // namespace

InstanceLock::InstanceLock(const QString &path) : m_path(path) {}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    // Removed only while it is still ours at that name.
    const QByteArray held = QFile::encodeName(m_held);
    struct stat mine {}, there {};
    if (::fstat(m_fd, &mine) == 0 && ::lstat(held.constData(), &there) == 0 && sameFile(mine, there))
        ::unlink(held.constData());
    ::close(m_fd);
    m_fd = -1;
    m_held.clear();
}

InstanceLock::Outcome InstanceLock::acquire()
{
    if (m_fd >= 0)
        return Outcome::Held;
    const QFileInfo asked(m_path);
    const QString fileName = asked.fileName();
    const QString folderPath = asked.absolutePath();
    const QString ownName = asked.completeBaseName();
    const QString inOwn = QDir(folderPath).filePath(ownName + QLatin1Char('/') + fileName);
    const auto notMade = [this](const QString &path, int error) {
        m_failedPath = path;
        m_failedError = error;
        return Outcome::NotMade;
    };
    const auto outcome = [&](const Take &take, const QString &path) {
        switch (take.kind) {
        case Take::Held:
            m_fd = take.value;
            m_held = path;
            return Outcome::Held;
        case Take::Live:
            return Outcome::Running;
        case Take::Failed:
        case Take::Theirs: // never in a folder of our own
        case Take::Gone:
            break;
        }
        return notMade(path, take.kind == Take::Failed ? take.value : EACCES);
    };
    const QByteArray name = QFile::encodeName(fileName);

    Fd folder(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return notMade(m_path, errno);
    Take take = takeAt(folder.get(), fileName, Place::Given);
    const bool inOwnFolder = take.kind == Take::Theirs;
    Fd own;
    if (inOwnFolder) {
        int error = 0;
        own.reset(ownFolder(folder.get(), ownName, error));
        if (own.get() < 0)
            return notMade(inOwn, error);
        take = takeAt(own.get(), fileName, Place::Own);
    }
    const Outcome taken = outcome(take, inOwnFolder ? inOwn : m_path);
    if (taken != Outcome::Held)
        return taken;

    // Held in one place, the lock is ours only while no live lock lies in
    // the other one (a copy may have started in our folder while another
    // user's file stood at the name, gone since). Two starting at once each
    // look at the other's place after holding their own, so at least one
    // sees the other: both may refuse, never both run.
    const Take other = inOwnFolder ? liveAt(folder.get(), name.constData())
                                   : liveInOwnFolder(folder.get(), ownName, name.constData());
    if (other.kind == Take::Gone)
        return Outcome::Held;
    release();
    return outcome(other, inOwnFolder ? m_path : inOwn);
}

QString InstanceLock::lockPath() const { return m_path; }

QString InstanceLock::failureText() const
{
    return QStringLiteral("The lock file %1 could not be made: %2.")
        .arg(m_failedPath, QString::fromLocal8Bit(std::strerror(m_failedError)));
}

QString InstanceLock::defaultPath(const QString &name)
{
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name + QStringLiteral(".lock"));
    return QDir::temp().filePath(name + QStringLiteral("-%1.lock").arg(::getuid()));
}

} // namespace common
