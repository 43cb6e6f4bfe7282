#include "common/instance_lock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using common::InstanceLock;

namespace {

constexpr uid_t Nobody = 65534;

class InstanceLockCases : public ::testing::Test {
protected:
    void fresh() { m_dir = std::make_unique<QTemporaryDir>(); ASSERT_TRUE(m_dir->isValid()); }

    QString path() const { return m_dir->filePath(QStringLiteral("program.lock")); }
    // The per-user name beside it, where another user's file must not count as ours.
    QString perUserName() const { return m_dir->filePath(QStringLiteral("program-%1.lock").arg(::getuid())); }
    // Our own folder beside it, and our lock there.
    QString ownFolder() const { return m_dir->filePath(QStringLiteral("program-%1").arg(::getuid())); }
    QString inOwnFolder() const { return ownFolder() + QStringLiteral("/program.lock"); }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Dates the file the given seconds back (ahead when negative).
    static void age(const QString &path, int seconds)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    }
    // Leaves at path a file, or a folder, that another user owns. Root hands
    // one over to nobody; any other user stands a link there to the root
    // folder, which belongs to root: to the lock it is as much another
    // user's.
    static void anotherUsers(const QString &path, bool folder = false)
    {
        if (::geteuid() != 0) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/"), path));
            return;
        }
        if (folder) {
            ASSERT_TRUE(QDir().mkdir(path));
        } else {
            write(path, "1\nsomeone\nelsewhere\n");
        }
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
    }
    static void folderOfOurs(const QString &path, mode_t mode)
    {
        ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); // whatever the umask
    }
    // A real folder (no link) of ours that nobody else may enter.
    static bool closedFolderOfOurs(const QString &path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
               st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700;
    }
    // True when the file names this process as its owner.
    static bool heldByUs(const QString &path)
    {
        QLockFile reader(path);
        qint64 pid = 0;
        QString host, app;
        return reader.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

enum class Held { No, Here, InOwnFolder };

struct LockCase {
    const char *what;
    std::function<void()> leave; // what previous runs and other users left
    Held held;
};

} // namespace

// Only a live lock of our own refuses the start, and a start let through
// always holds a lock that refuses the next one.
TEST_F(InstanceLockCases, OnlyALiveOrStillBeingWrittenLockRefuses)
{
    const QByteArray deadOwner = "4194305\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                                 QSysInfo::machineHostName().toUtf8() + "\n"; // a pid above any the system hands out
    std::unique_ptr<QLockFile> live;
    const LockCase cases[] = {
        {"nothing there", [] {}, Held::Here},
        {"empty file, old: killed between making and writing it", [&] { write(path(), {}); age(path(), 60); },
         Held::Here},
        {"empty file just made: another instance may be writing it", [&] { write(path(), {}); }, Held::No},
        {"empty file dated an hour ahead: the clock was set back since",
         [&] { write(path(), {}); age(path(), -3600); }, Held::Here},
        {"unreadable owner, old", [&] { write(path(), "not a pid\n"); age(path(), 60); }, Held::Here},
        {"owner's process gone", [&] { write(path(), deadOwner); }, Held::Here},
        {"live lock of our own, old", [&] {
             live = std::make_unique<QLockFile>(path());
             ASSERT_TRUE(live->tryLock(0));
             age(path(), 600);
         }, Held::No},
        {"another user's file there and at the per-user name beside it",
         [&] { anotherUsers(path()); anotherUsers(perUserName()); }, Held::InOwnFolder},
        {"our live lock in our folder beside another user's file", [&] {
             anotherUsers(path());
             folderOfOurs(ownFolder(), 0700);
             live = std::make_unique<QLockFile>(inOwnFolder());
             ASSERT_TRUE(live->tryLock(0));
         }, Held::No},
        {"our folder left open to everyone", [&] { anotherUsers(path()); folderOfOurs(ownFolder(), 0777); },
         Held::InOwnFolder},
        {"another user's folder at our folder's name",
         [&] { anotherUsers(path()); anotherUsers(ownFolder(), true); }, Held::No},
        {"a link at our folder's name, to a folder of ours", [&] {
             anotherUsers(path());
             folderOfOurs(m_dir->filePath(QStringLiteral("elsewhere")), 0700);
             ASSERT_TRUE(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), ownFolder()));
         }, Held::No},
    };
    for (const LockCase &c : cases) {
        SCOPED_TRACE(c.what);
        live.reset();
        fresh();
        c.leave();
        InstanceLock lock(path());
        EXPECT_EQ(lock.acquire(), c.held != Held::No);
        EXPECT_EQ(lock.lockPath(), path());
        if (c.held == Held::No)
            continue;
        EXPECT_TRUE(heldByUs(c.held == Held::Here ? path() : inOwnFolder()));
        if (c.held == Held::InOwnFolder) {
            EXPECT_TRUE(closedFolderOfOurs(ownFolder()));
        }
        EXPECT_TRUE(lock.acquire()); // held already
        EXPECT_FALSE(InstanceLock(path()).acquire()); // and now refuses the next one
    }
}
