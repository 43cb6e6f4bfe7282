// The single-instance lock through the real programs, started as child
// processes the way a user or a batch file starts them: talvane (driven by
// the test plugin of tests/support/workstation/driver, which says "started"
// once the Main window shows and "box: <text>" for every box it closes) and
// pintra's batch runs /S and /I (standard output). Each case leaves at the
// lock's name, or in the folder of the user's own beside it, what earlier
// runs, other users, a file-size limit or a full disk leave there. Every
// child must end within a bounded wait and say exactly one thing: that it
// started, that another instance runs, or that the lock could not be made,
// where and why.
//
// The lock lies where a user without a fit runtime folder has it: under a
// per-user name in a temporary folder that everyone may write to (mode 1777,
// as /tmp), whose links are followed by nothing but the lock itself.
#include "child_file_size_limit.h"
#include "program_in_folder.h"
#include "wait.h"

#include "common/instance_lock.h"
#include "loader/platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using Outcome = common::InstanceLock::Outcome;

namespace {

constexpr uid_t Nobody = 65534;
// Where a case needs the user's permissions to hold and the tests run as
// root, the program runs as this user (no account needed): neither root nor
// Nobody, whose files stand for another user's.
constexpr uid_t Unprivileged = 65533;
// The exit status of a child that could not be given a full disk.
constexpr int NoFullDisk = 77;
// The exit status of a child that could not become the unprivileged user.
constexpr int NoUser = 78;

struct Program {
    const char *id;
    const char *executable;
    QString lockName;
    QStringList arguments;
};

const Program Programs[] = {
    {"talvane", "talvane", QStringLiteral("talvane-instance"), {}},
    {"pintraS", "pintra", QLatin1String(pintra::InstanceName), {QStringLiteral("/S")}},
    {"pintraI", "pintra", QLatin1String(pintra::InstanceName), {QStringLiteral("/I")}},
};

// Hands what stands at path (a link itself, not what it names) to another user.
void giveAway(const QString &path) { ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), Nobody, Nobody), 0); }

// One case's folders and what it holds: the shared temporary folder, the
// runtime folder (only where the case gives one), the lock's name there and
// the folder of the user's own beside it.
class Scene {
public:
    explicit Scene(const QString &lockName) : m_lockName(lockName)
    {
        EXPECT_TRUE(m_dir.isValid());
        EXPECT_TRUE(QDir().mkpath(temp()));
        EXPECT_EQ(::chmod(QFile::encodeName(temp()).constData(), 01777), 0);
        EXPECT_TRUE(QDir().mkpath(runtime()));
        EXPECT_EQ(::chmod(QFile::encodeName(runtime()).constData(), 0700), 0);
        // Where a library would make up a runtime folder for a user without
        // one, another user has been first (as root can arrange): whatever
        // the program's rule, its lock has only the per-user name left.
        if (::geteuid() == 0) {
            const QString taken = temp() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
            EXPECT_TRUE(QDir().mkdir(taken));
            giveAway(taken);
        }
    }

    // A start that failed may leave the user's own folder shut, which would
    // keep the case's folder from being removed.
    ~Scene() { ::fchmodat(AT_FDCWD, QFile::encodeName(ownFolder()).constData(), 0700, AT_SYMLINK_NOFOLLOW); }

    // The user the program runs as.
    uid_t user() const { return runAs ? runAs : ::getuid(); }
    QString folder() const { return m_dir.path(); }
    QString temp() const { return m_dir.filePath(QStringLiteral("tmp")); }
    QString runtime() const { return m_dir.filePath(QStringLiteral("run")); }
    QString lock() const
    {
        return useRuntime && runtimeFit ? runtime() + QLatin1Char('/') + m_lockName + QStringLiteral(".lock")
                                        : temp() + QStringLiteral("/%1-%2.lock").arg(m_lockName).arg(user());
    }
    QString ownFolder() const { return temp() + QStringLiteral("/%1-%2").arg(m_lockName).arg(user()); }
    QString inOwnFolder() const { return ownFolder() + QLatin1Char('/') + QFileInfo(lock()).fileName(); }
    QString elsewhere(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    bool useRuntime = false;   // XDG_RUNTIME_DIR names runtime(); unset otherwise
    bool runtimeFit = true;    // runtime() may hold the lock; when not, it lies in temp()
    bool fullRuntime = false;  // runtime() is a full disk for the child
    qint64 fileSizeLimit = 0;  // bytes, for the child
    uid_t runAs = 0;           // the child's user, when not this process's
    std::unique_ptr<common::InstanceLock> live; // an instance of ours that runs

private:
    QTemporaryDir m_dir;
    QString m_lockName;
};

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

void link(const QString &target, const QString &name) { ASSERT_TRUE(QFile::link(target, name)); }

// Another user's file at the lock's name.
void anotherUsersFile(const Scene &s)
{
    write(s.lock(), "1\nsomeone\nelsewhere\n");
    giveAway(s.lock());
}

// A copy of ours that runs (in this process), wherever its lock went.
void liveCopy(Scene &s)
{
    s.live = std::make_unique<common::InstanceLock>(s.lock());
    ASSERT_EQ(s.live->acquire(), Outcome::Held);
}

// The user's permissions hold for the program: as root, it runs as an
// unprivileged user, who owns the case's folder (the program's folder and
// the folders of its settings), and the case's files of the user's own are
// handed to that user.
void permissionsHold(Scene &s)
{
    if (::geteuid() != 0)
        return;
    s.runAs = Unprivileged;
    ASSERT_EQ(::chown(QFile::encodeName(s.folder()).constData(), Unprivileged, Unprivileged), 0);
}

// What stands at path (a link itself, not what it names) becomes the user's.
void theUsers(const Scene &s, const QString &path)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), s.user(), gid_t(-1)), 0);
}

// The user's own folder beside the lock's name, at the mode given, which may
// shut out even the user.
void ownFolderAt(const Scene &s, mode_t mode)
{
    const QByteArray folder = QFile::encodeName(s.ownFolder());
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    theUsers(s, s.ownFolder());
    ASSERT_EQ(::chmod(folder.constData(), mode), 0);
}

// XDG_RUNTIME_DIR names a folder of the user's own that not even the user
// may write to (mode 0500; Qt warns about it too).
void runtimeFolderAt0500(Scene &s)
{
    s.useRuntime = true;
    s.runtimeFit = false;
    ASSERT_EQ(::chmod(QFile::encodeName(s.runtime()).constData(), 0500), 0);
}

struct Stat {
    bool exists = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

Stat at(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_uid, st.st_mode};
}

// Another user's thing at the lock's name, still there as it was left.
void stillTheirs(const QString &path, mode_t type)
{
    const Stat s = at(path);
    EXPECT_TRUE(s.exists);
    EXPECT_EQ(s.owner, Nobody);
    EXPECT_EQ(s.mode & S_IFMT, type);
}

// The folder of the user's own, closed to everyone else, with nothing left
// in it once the program has ended.
void ownFolderClosedAndEmpty(const Scene &s)
{
    const Stat folder = at(s.ownFolder());
    EXPECT_TRUE(folder.exists && S_ISDIR(folder.mode));
    EXPECT_EQ(folder.owner, s.user());
    EXPECT_EQ(folder.mode & 07777, 0700u);
    EXPECT_TRUE(QDir(s.ownFolder()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
}

enum class Told { Started, Running, NotMade };

struct LockCase {
    const char *id;
    bool rootOnly; // another user's files, or a disk mounted for the child
    std::function<void(Scene &)> leave;
    Told told;
    const char *reason = nullptr; // NotMade: the system's words for it
    std::function<void(const Scene &)> after = {};
};

const LockCase Cases[] = {
    {"NothingThere", false, [](Scene &) {}, Told::Started, nullptr,
     [](const Scene &s) { EXPECT_FALSE(at(s.lock()).exists); }},
    {"OurOwnDanglingLink", false, [](Scene &s) { link(s.elsewhere("nowhere"), s.lock()); }, Told::Started, nullptr,
     [](const Scene &s) { EXPECT_FALSE(at(s.lock()).exists); }},
    {"AnotherUsersFile", true, anotherUsersFile,
     Told::Started, nullptr, [](const Scene &s) {
         stillTheirs(s.lock(), S_IFREG);
         EXPECT_EQ(read(s.lock()), "1\nsomeone\nelsewhere\n");
         ownFolderClosedAndEmpty(s);
     }},
    {"AnotherUsersLinkToDevZero", true, [](Scene &s) { link(QStringLiteral("/dev/zero"), s.lock()); giveAway(s.lock()); },
     Told::Started, nullptr, [](const Scene &s) {
         stillTheirs(s.lock(), S_IFLNK);
         ownFolderClosedAndEmpty(s);
     }},
    {"AnotherUsersDanglingLink", true, [](Scene &s) { link(s.elsewhere("nowhere"), s.lock()); giveAway(s.lock()); },
     Told::Started, nullptr, [](const Scene &s) {
         stillTheirs(s.lock(), S_IFLNK);
         ownFolderClosedAndEmpty(s);
     }},
    {"DanglingLinkInOwnFolder", true, [](Scene &s) {
         link(s.elsewhere("nowhere"), s.lock());
         giveAway(s.lock());
         ASSERT_TRUE(QDir().mkdir(s.ownFolder()));
         link(s.elsewhere("nowhere"), s.inOwnFolder());
     }, Told::Started, nullptr, ownFolderClosedAndEmpty},
    {"LinkInOwnFolderToOurFile", true, [](Scene &s) {
         link(s.elsewhere("nowhere"), s.lock());
         giveAway(s.lock());
         ASSERT_TRUE(QDir().mkdir(s.ownFolder()));
         write(s.elsewhere("precious"), "kept as it is");
         link(s.elsewhere("precious"), s.inOwnFolder());
     }, Told::Started, nullptr, [](const Scene &s) {
         EXPECT_EQ(read(s.elsewhere("precious")), "kept as it is");
         ownFolderClosedAndEmpty(s);
     }},
    {"AnotherUsersFileInOwnFolder", true, [](Scene &s) {
         link(s.elsewhere("nowhere"), s.lock());
         giveAway(s.lock());
         ASSERT_TRUE(QDir().mkdir(s.ownFolder()));
         write(s.inOwnFolder(), "1\nsomeone\nelsewhere\n");
         giveAway(s.inOwnFolder());
     }, Told::Started, nullptr, ownFolderClosedAndEmpty},
    {"OwnFolderOpenToEveryone", true, [](Scene &s) {
         write(s.lock(), {});
         giveAway(s.lock());
         ASSERT_TRUE(QDir().mkdir(s.ownFolder()));
         ASSERT_EQ(::chmod(QFile::encodeName(s.ownFolder()).constData(), 0777), 0);
     }, Told::Started, nullptr, ownFolderClosedAndEmpty},
    {"FileSizeLimitTooSmall", false, [](Scene &s) { s.fileSizeLimit = 4; }, Told::NotMade, "File too large",
     [](const Scene &s) { EXPECT_FALSE(at(s.lock()).exists); }},
    {"RuntimeFolderOnAFullDisk", true, [](Scene &s) { s.useRuntime = s.fullRuntime = true; }, Told::NotMade,
     "No space left on device"},
    {"LiveInstance", false, liveCopy, Told::Running, nullptr, [](const Scene &s) {
         EXPECT_TRUE(at(s.lock()).exists);
         EXPECT_EQ(common::InstanceLock(s.lock()).acquire(), Outcome::Running); // still held
     }},
    {"RuntimeFolderAt0500", false, runtimeFolderAt0500, Told::Started, nullptr, [](const Scene &s) {
         EXPECT_EQ(at(s.runtime()).mode & 07777, 0500u); // left as the user has it
         EXPECT_TRUE(QDir(s.runtime()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
         EXPECT_FALSE(at(s.lock()).exists);
     }},
    // Root may write to a folder at 0500: only a live copy at the other place
    // shows that the program looks there.
    {"LiveInstanceBesideRuntimeFolderAt0500", false, [](Scene &s) {
         runtimeFolderAt0500(s);
         liveCopy(s);
     }, Told::Running},
    {"BigFileOfOurOwnJustMade", false, [](Scene &s) {
         QFile big(s.lock());
         ASSERT_TRUE(big.open(QIODevice::WriteOnly));
         ASSERT_TRUE(big.resize(qint64(1) << 30)); // sparse: no disk is filled
     }, Told::Started, nullptr, [](const Scene &s) { EXPECT_FALSE(at(s.lock()).exists); }},
    // A copy went into the own folder while another user's file stood at the
    // name; that user has removed it since.
    {"CopyInOwnFolderThenTheirFileGone", true, [](Scene &s) {
         anotherUsersFile(s);
         liveCopy(s);
         ASSERT_EQ(::unlink(QFile::encodeName(s.lock()).constData()), 0);
     }, Told::Running, nullptr, [](const Scene &s) {
         EXPECT_FALSE(at(s.lock()).exists);
         EXPECT_TRUE(at(s.inOwnFolder()).exists);
         EXPECT_EQ(common::InstanceLock(s.lock()).acquire(), Outcome::Running); // still held
     }},
    // The user's own folder at mode 0000 (as the user may have set it): it is
    // the user's, so it is set back to 0700 as one found open is, whether the
    // start only looks in it or has to make its lock there.
    {"OwnFolderShutBesideAFreeName", false, [](Scene &s) {
         permissionsHold(s);
         ownFolderAt(s, 0);
     }, Told::Started, nullptr, [](const Scene &s) {
         EXPECT_FALSE(at(s.lock()).exists);
         ownFolderClosedAndEmpty(s);
     }},
    {"OwnFolderShutBesideAnotherUsersFile", true, [](Scene &s) {
         permissionsHold(s);
         anotherUsersFile(s);
         ownFolderAt(s, 0);
     }, Told::Started, nullptr, [](const Scene &s) {
         stillTheirs(s.lock(), S_IFREG);
         ownFolderClosedAndEmpty(s);
     }},
    // A copy runs in the own folder, which the user has shut since: a start
    // that could take the free name still finds it there.
    {"LiveCopyInOwnFolderShutSince", false, [](Scene &s) {
         permissionsHold(s);
         ownFolderAt(s, 0700);
         s.live = std::make_unique<common::InstanceLock>(s.inOwnFolder());
         ASSERT_EQ(s.live->acquire(), Outcome::Held);
         theUsers(s, s.inOwnFolder());
         ASSERT_EQ(::chmod(QFile::encodeName(s.ownFolder()).constData(), 0), 0);
     }, Told::Running, nullptr, [](const Scene &s) {
         EXPECT_FALSE(at(s.lock()).exists);
         EXPECT_TRUE(at(s.inOwnFolder()).exists);
     }},
};

// In the child, before the program starts: its runtime folder becomes a disk
// of one page, filled, in a mount namespace of its own (nothing is mounted
// for anyone else). Only calls that are safe between fork and exec.
void GiveChildAFullDisk(QProcess &p, const QString &folder)
{
    const QByteArray where = QFile::encodeName(folder);
    const QByteArray filler = QFile::encodeName(folder + QStringLiteral("/filler"));
    p.setChildProcessModifier([where, filler] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("full", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k,mode=0700") != 0)
            ::_exit(NoFullDisk);
        static char page[4096];
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        while (fd >= 0 && ::write(fd, page, sizeof page) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    });
}

// In the child, before the program starts: it becomes the user given, with
// that user's number as its only group. Only calls that are safe between
// fork and exec.
void RunChildAs(QProcess &p, uid_t user)
{
    p.setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(NoUser);
    });
}

struct ChildRun {
    bool ended = false;
    int exitCode = -1;
    QString out, err;
};

ChildRun runChild(const Program &program, Scene &scene)
{
    const QString executable = testsupport::ProgramInFolder(QLatin1String(program.executable), scene.folder());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), scene.temp());
    if (scene.useRuntime)
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scene.runtime());
    else
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(xdg), scene.elsewhere(xdg));
    for (int n = 1; n <= 6; ++n)
        env.insert(QStringLiteral("COM%1").arg(n), scene.elsewhere("no-port"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    if (QLatin1String(program.executable) == QLatin1String("talvane")) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(DRIVER_PLUGIN_DIR));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("downloaddriver")); // a start only
    } else {
        // As a batch file runs it: no display at all.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
    }

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(scene.folder());
    if (scene.fileSizeLimit > 0)
        testsupport::LimitFileSizeOfChild(p, scene.fileSizeLimit);
    if (scene.fullRuntime)
        GiveChildAFullDisk(p, scene.runtime());
    if (scene.runAs)
        RunChildAs(p, scene.runAs); // never beside the two above: a child takes one modifier
    p.start(executable, program.arguments);
    ChildRun r;
    r.ended = p.waitForFinished(testsupport::HangMs); // a child that hangs is killed
    if (!r.ended) {
        p.kill();
        p.waitForFinished(testsupport::HangMs);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// What the program must say, exactly.
QString expectedOutput(const Program &program, Told told, const QString &notMade)
{
    const QString banner = QStringLiteral("Vendrik Loader 2.01\n");
    const QString exiting = QStringLiteral("Exiting.\n");
    if (QLatin1String(program.executable) == QLatin1String("talvane")) {
        switch (told) {
        case Told::Started: return QStringLiteral("started\n");
        case Told::Running: return QStringLiteral("box: The program is already running!\n");
        case Told::NotMade: return QStringLiteral("box: ") + notMade + QLatin1Char('\n');
        }
    }
    switch (told) {
    case Told::Started:
        return banner +
               (program.arguments.first() == QLatin1String("/S") ? QStringLiteral("Filename required.\n")
                                                                 : QStringLiteral("Unable to open serial port COM1.")) +
               exiting;
    case Told::Running: return QStringLiteral("One instance of the Vendrik Loader is already running.\n");
    case Told::NotMade: return notMade + QLatin1Char('\n') + exiting;
    }
    return {};
}

class LockThroughTheProgram : public ::testing::TestWithParam<std::tuple<int, int>> {};

} // namespace

TEST_P(LockThroughTheProgram, EndsAtOnceAndSaysOnlyWhatIsTrue)
{
    const LockCase &c = Cases[std::get<0>(GetParam())];
    const Program &program = Programs[std::get<1>(GetParam())];
    if (c.rootOnly && ::geteuid() != 0)
        GTEST_SKIP() << "needs another user's files or a disk of its own, which only root can make";
    Scene scene(program.lockName);
    c.leave(scene);
    if (HasFatalFailure())
        return;

    const ChildRun r = runChild(program, scene);
    ASSERT_TRUE(r.ended) << "still running after " << testsupport::HangMs << " ms: killed\n" << qPrintable(r.err);
    if (scene.fullRuntime && r.exitCode == NoFullDisk && r.out.isEmpty())
        GTEST_SKIP() << "no mount namespace here for a full disk";
    ASSERT_FALSE(scene.runAs && r.exitCode == NoUser && r.out.isEmpty()) << "could not run as user " << scene.runAs;
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const QString notMade =
        c.reason ? QStringLiteral("The lock file %1 could not be made: %2.").arg(scene.lock(), QLatin1String(c.reason))
                 : QString();
    EXPECT_EQ(r.out.toStdString(), expectedOutput(program, c.told, notMade).toStdString()) << qPrintable(r.err);
    if (c.after)
        c.after(scene);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockThroughTheProgram,
    ::testing::Combine(::testing::Range(0, int(std::size(Cases))), ::testing::Range(0, int(std::size(Programs)))),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        return std::string(Cases[std::get<0>(info.param)].id) + "_" + Programs[std::get<1>(info.param)].id;
    });
