#include "common/instance_lock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include <unistd.h>

using common::InstanceLock;

namespace {

constexpr uid_t Nobody = 65534;

class InstanceLockCases : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("program.lock")); }
    QString besidePath() const { return m_dir.filePath(QStringLiteral("program-%1.lock").arg(::getuid())); }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static void age(const QString &path, int seconds)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    }
    // True when the file names this process as its owner.
    static bool heldByUs(const QString &path)
    {
        QLockFile reader(path);
        qint64 pid = 0;
        QString host, app;
        return reader.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid();
    }

    QTemporaryDir m_dir;
};

struct LockCase {
    const char *what;
    std::function<void(const QString &path)> leave; // what a previous run left at the path
    bool acquired;
};

} // namespace

TEST_F(InstanceLockCases, OnlyALiveOrStillBeingWrittenLockRefuses)
{
    const QByteArray deadOwner = "4194305\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                                 QSysInfo::machineHostName().toUtf8() + "\n"; // a pid above any the system hands out
    std::unique_ptr<QLockFile> live;
    const LockCase cases[] = {
        {"nothing there", [](const QString &) {}, true},
        {"empty file, old: killed between making and writing it",
         [](const QString &p) { write(p, {}); age(p, 60); }, true},
        {"empty file just made: another instance may be writing it", [](const QString &p) { write(p, {}); }, false},
        {"unreadable owner, old", [](const QString &p) { write(p, "not a pid\n"); age(p, 60); }, true},
        {"owner's process gone", [&](const QString &p) { write(p, deadOwner); }, true},
        {"live lock of our own, old", [&](const QString &p) {
             live = std::make_unique<QLockFile>(p);
             ASSERT_TRUE(live->tryLock(0));
             age(p, 600);
         }, false},
    };
    for (const LockCase &c : cases) {
        SCOPED_TRACE(c.what);
        live.reset();
        QFile::remove(path());
        c.leave(path());
        InstanceLock lock(path());
        EXPECT_EQ(lock.acquire(), c.acquired);
        EXPECT_EQ(lock.lockPath(), path());
        if (c.acquired) {
            EXPECT_TRUE(heldByUs(path()));
            EXPECT_TRUE(lock.acquire()); // held already
            EXPECT_FALSE(InstanceLock(path()).acquire()); // and now refuses the next one
        }
    }
}

// A file there that another user owns is no instance of ours: our lock goes
// beside it, and only a live lock of ours beside it refuses.
TEST_F(InstanceLockCases, AnotherUsersFileLeavesOursBesideIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user cannot be made here (not root)";
    const struct {
        const char *what;
        bool ourLiveLockBeside;
        bool acquired;
    } cases[] = {
        {"another user's live lock", false, true},
        {"our live lock beside another user's", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path());
        QFile::remove(besidePath());
        QLockFile theirs(path());
        ASSERT_TRUE(theirs.tryLock(0));
        ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), Nobody, Nobody), 0);
        QLockFile oursBeside(besidePath());
        if (c.ourLiveLockBeside) {
            ASSERT_TRUE(oursBeside.tryLock(0));
        }
        InstanceLock lock(path());
        EXPECT_EQ(lock.acquire(), c.acquired);
        if (c.acquired) {
            EXPECT_TRUE(heldByUs(besidePath()));
        }
        theirs.unlock();
    }
}
