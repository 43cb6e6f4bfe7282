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
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using common::InstanceLock;
using Outcome = common::InstanceLock::Outcome;

namespace {

constexpr uid_t Nobody = 65534;

bool canMakeAnotherUsersFiles() { return ::geteuid() == 0; }

class InstanceLockCases : public ::testing::Test {
protected:
    void fresh() { m_dir = std::make_unique<QTemporaryDir>(); ASSERT_TRUE(m_dir->isValid()); }

    QString path() const { return m_dir->filePath(QStringLiteral("program.lock")); }
    // The per-user name beside it, where another user's file must not count as ours.
    QString perUserName() const { return m_dir->filePath(QStringLiteral("program-%1.lock").arg(::getuid())); }
    // Our own folder beside it, and our lock there.
    QString ownFolder() const { return m_dir->filePath(QStringLiteral("program")); }
    QString inOwnFolder() const { return ownFolder() + QStringLiteral("/program.lock"); }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    // Dates the file the given seconds back (ahead when negative).
    static void age(const QString &path, int seconds)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    }
    // Hands what stands at path (a link itself, not what it names) to
    // another user; only root can.
    static void giveAway(const QString &path)
    {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
    }
    static void anotherUsersFile(const QString &path)
    {
        write(path, "1\nsomeone\nelsewhere\n");
        giveAway(path);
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
               st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
    }
    // True when a regular file (never what a link names) stands there and
    // names this process as its owner.
    static bool heldByUs(const QString &path)
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        QLockFile reader(path);
        qint64 pid = 0;
        QString host, app;
        return reader.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

enum class Where { Here, InOwnFolder };

struct LockCase {
    const char *what;
    bool anotherUser; // needs files of another user
    std::function<void()> leave; // what previous runs and other users left
    Outcome outcome;
    Where where;                    // of the lock held, or of the one that could not be made
    const char *reason = nullptr;   // NotMade: the system's words
    std::function<void()> after = {}; // what must still stand, or be gone
};

} // namespace

// Only a live lock of our own refuses the start; whatever else stands at the
// lock's name is never followed and never taken for a running instance, and
// a start let through always holds a lock that refuses the next one.
TEST_F(InstanceLockCases, OnlyALiveOrStillBeingWrittenLockRefuses)
{
    const QByteArray deadOwner = "4194305\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                                 QSysInfo::machineHostName().toUtf8() + "\n"; // a pid above any the system hands out
    std::unique_ptr<QLockFile> live;
    const auto linkTo = [](const QString &target, const QString &link) { ASSERT_TRUE(QFile::link(target, link)); };
    const auto gone = [](const QString &name) { EXPECT_FALSE(QFileInfo(name).isSymLink() || QFileInfo::exists(name)); };
    const LockCase cases[] = {
        {"nothing there", false, [] {}, Outcome::Held, Where::Here},
        {"empty file, old: killed between making and writing it", false, [&] { write(path(), {}); age(path(), 60); },
         Outcome::Held, Where::Here},
        {"empty file just made: another instance may be writing it", false, [&] { write(path(), {}); },
         Outcome::Running, Where::Here},
        {"empty file dated an hour ahead: the clock was set back since", false,
         [&] { write(path(), {}); age(path(), -3600); }, Outcome::Held, Where::Here},
        {"unreadable owner, old", false, [&] { write(path(), "not a pid\n"); age(path(), 60); }, Outcome::Held,
         Where::Here},
        {"owner's process gone", false, [&] { write(path(), deadOwner); }, Outcome::Held, Where::Here},
        {"live lock of our own, old", false, [&] {
             live = std::make_unique<QLockFile>(path());
             ASSERT_TRUE(live->tryLock(0));
             age(path(), 600);
         }, Outcome::Running, Where::Here},
        {"our own link at the name, to a file of ours: the link goes, the file stays", false,
         [&] { write(m_dir->filePath(QStringLiteral("precious")), deadOwner); linkTo(m_dir->filePath(QStringLiteral("precious")), path()); },
         Outcome::Held, Where::Here, nullptr, [&] { EXPECT_EQ(read(m_dir->filePath(QStringLiteral("precious"))), deadOwner); }},
        {"a pipe of ours at the name: never opened", false,
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); }, Outcome::Held, Where::Here},
        {"a folder of ours at the name", false, [&] { folderOfOurs(path(), 0700); }, Outcome::NotMade, Where::Here,
         "Is a directory"},
        {"another user's file there and at the per-user name beside it", true,
         [&] { anotherUsersFile(path()); anotherUsersFile(perUserName()); }, Outcome::Held, Where::InOwnFolder,
         nullptr, [&] { EXPECT_EQ(QFileInfo(path()).ownerId(), Nobody); }},
        {"our live lock in our folder, where it went while another user's file stood at the name", false, [&] {
             folderOfOurs(ownFolder(), 0700);
             live = std::make_unique<QLockFile>(inOwnFolder());
             ASSERT_TRUE(live->tryLock(0));
         }, Outcome::Running, Where::InOwnFolder, nullptr, [&] { gone(path()); }},
        {"our live lock in our folder beside another user's file", true, [&] {
             anotherUsersFile(path());
             folderOfOurs(ownFolder(), 0700);
             live = std::make_unique<QLockFile>(inOwnFolder());
             ASSERT_TRUE(live->tryLock(0));
         }, Outcome::Running, Where::InOwnFolder},
        {"our folder left open to everyone, another user's link in it", true, [&] {
             anotherUsersFile(path());
             folderOfOurs(ownFolder(), 0777);
             linkTo(QStringLiteral("/dev/zero"), inOwnFolder());
             giveAway(inOwnFolder());
         }, Outcome::Held, Where::InOwnFolder},
        {"another user's folder at our folder's name", true, [&] {
             anotherUsersFile(path());
             folderOfOurs(ownFolder(), 0700);
             giveAway(ownFolder());
         }, Outcome::NotMade, Where::InOwnFolder, "Permission denied"},
        {"another user's link at our folder's name, to a folder of ours", true, [&] {
             anotherUsersFile(path());
             folderOfOurs(m_dir->filePath(QStringLiteral("elsewhere")), 0700);
             linkTo(m_dir->filePath(QStringLiteral("elsewhere")), ownFolder());
             giveAway(ownFolder());
         }, Outcome::NotMade, Where::InOwnFolder, "Permission denied",
         [&] { gone(m_dir->filePath(QStringLiteral("elsewhere/program.lock"))); }},
    };
    int skipped = 0;
    for (const LockCase &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUser && !canMakeAnotherUsersFiles()) {
            ++skipped;
            continue;
        }
        live.reset();
        fresh();
        c.leave();
        const QString where = c.where == Where::Here ? path() : inOwnFolder();
        {
            InstanceLock lock(path());
            EXPECT_EQ(lock.acquire(), c.outcome);
            EXPECT_EQ(lock.lockPath(), path());
            if (c.outcome == Outcome::NotMade) {
                EXPECT_EQ(lock.failureText(),
                          QStringLiteral("The lock file %1 could not be made: %2.").arg(where, QLatin1String(c.reason)));
            }
            if (c.outcome == Outcome::Held) {
                EXPECT_TRUE(heldByUs(where));
                if (c.where == Where::InOwnFolder) {
                    EXPECT_TRUE(closedFolderOfOurs(ownFolder()));
                }
                EXPECT_EQ(lock.acquire(), Outcome::Held); // held already
                EXPECT_EQ(InstanceLock(path()).acquire(), Outcome::Running); // and it refuses the next one
            }
            if (c.after)
                c.after();
        }
        if (c.outcome == Outcome::Held) {
            gone(where); // given back as the program ends
        }
    }
    if (skipped > 0)
        GTEST_SKIP() << skipped << " cases need files of another user, which only root can make";
}

namespace {

class RestoredEnvironment {
public:
    explicit RestoredEnvironment(const char *name) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_value = qgetenv(name);
    }
    ~RestoredEnvironment() { m_value ? qputenv(m_name, *m_value) : qunsetenv(m_name); }

private:
    const char *m_name;
    std::optional<QByteArray> m_value;
};

} // namespace

// The lock lies in the user's runtime folder when $XDG_RUNTIME_DIR names a
// folder of the user's own closed to others (made so when missing); otherwise
// under a per-user name in the temporary folder, never in a folder some
// library would make up in a shared place.
TEST(InstanceLockPlace, RuntimeFolderOfOurOwnElseAPerUserNameInTheTemporaryFolder)
{
    const RestoredEnvironment runtimeVariable("XDG_RUNTIME_DIR"), tempVariable("TMPDIR");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString inTemp = temp + QStringLiteral("/program-%1.lock").arg(::getuid());
    const QString run = dir.filePath(QStringLiteral("run"));
    const QString run0500 = dir.filePath(QStringLiteral("run0500")), run0750 = dir.filePath(QStringLiteral("run0750"));
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    for (const auto &[folder, mode] :
         {std::pair{run, 0700}, std::pair{run0500, 0500}, std::pair{run0750, 0750}, std::pair{theirs, 0700}}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
    }
    const QString missing = dir.filePath(QStringLiteral("missing/run"));
    const QString file = dir.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    const bool root = canMakeAnotherUsersFiles();
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), Nobody, Nobody), 0);
    }

    const struct {
        const char *what;
        std::optional<QString> runtime;
        QString lock;
        bool anotherUser = false;
    } cases[] = {
        {"a folder of ours", run, run + QStringLiteral("/program.lock")},
        {"missing: made", missing, missing + QStringLiteral("/program.lock")},
        {"unset", std::nullopt, inTemp},
        {"relative", QStringLiteral("run"), inTemp},
        {"a file", file, inTemp},
        {"a folder of ours that nobody may write to (0500)", run0500, inTemp},
        {"a folder of ours that others may read (0750)", run0750, inTemp},
        {"another user's folder", theirs, inTemp, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUser && !root)
            continue; // the folder is ours: another user's cannot be made
        c.runtime ? qputenv("XDG_RUNTIME_DIR", QFile::encodeName(*c.runtime)) : qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(InstanceLock::defaultPath(QStringLiteral("program")), c.lock);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(missing).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
