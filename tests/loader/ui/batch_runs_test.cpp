// Batch runs of the pintra program without a display (see pintra_process.h):
// options written together, paths, runs that need a display, questions no one
// can answer, and where the settings and the instance lock live.
#include "pintra_process.h"

#include "loader/platform/single_instance.h"
#include "loader/rules/command_line.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

using namespace shelltest;

namespace {

const QString TargetInformation = QStringLiteral("Target firmware version is 1.2.\n\nTarget device is PIC16F877.\n\n"
                                                 "User code status: OK\n");
const QString ProgramVerifyComplete = QStringLiteral("Program/Verify complete.\n");

constexpr uid_t Nobody = 65534;

} // namespace

TEST_F(Pintra, OptionsWrittenTogetherAreOptions)
{
    // The first letter counts; had an argument been taken as a file name,
    // the run would program nothing or say it can't open it.
    const QStringList runs[] = {
        {QStringLiteral("/S/C0"), firmware()},
        {QStringLiteral("/S"), firmware(), QStringLiteral("/T250/X")},
    };
    for (const QStringList &args : runs) {
        auto &target = startTarget();
        const Run r = run(args);
        ASSERT_TRUE(r.finished) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, Banner + ProgramVerifyComplete + Exiting) << args.join(' ').toStdString();
        EXPECT_EQ(target.programWord(1), 0x3003) << args.join(' ').toStdString();
    }
}

TEST_F(Pintra, SlashArgumentIsAPathOnlyUnderAnExistingFolder)
{
    auto &target = startTarget();
    struct Case { QString arg, said; };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.hex")), QStringLiteral("Unable to open file.\n")},
        {QStringLiteral("/no-such-folder-of-pintra/fw.hex"), QStringLiteral("Invalid option.\nFilename required.\n")},
    };
    for (const Case &c : cases) {
        const Run r = run({QStringLiteral("/S"), c.arg});
        ASSERT_TRUE(r.finished) << c.arg.toStdString();
        EXPECT_EQ(r.out, Banner + c.said + Exiting) << c.arg.toStdString();
    }
    EXPECT_TRUE(target.commands().empty());
}

TEST_F(Pintra, WindowRunWithoutADisplaySaysSoAndEnds)
{
    auto &target = startTarget();
    const QString needsDisplay = Banner + QString::fromLatin1(pintra::NeedsDisplayText) + Exiting;
    const QStringList runs[] = {{}, {firmware()}, {QStringLiteral("/P"), QStringLiteral("/X"), firmware()}};
    for (const QStringList &args : runs) {
        const Run r = run(args);
        ASSERT_TRUE(r.finished) << args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, needsDisplay) << args.join(' ').toStdString();
    }
    // The offscreen platform chosen on purpose: nobody sees that window either.
    extraEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run r = run({firmware()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.out, needsDisplay);
    EXPECT_TRUE(target.commands().empty());
    EXPECT_FALSE(settingsWritten());
}

TEST_F(Pintra, TargetInformationRunNeverWaitsOnAFileQuestion)
{
    QFile bad(dir.filePath(QStringLiteral("bad.hex")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(":020000000528D2\n");
    bad.close();
    startTarget();
    struct Case { QString file, said; };
    const Case cases[] = {
        {bad.fileName(), QStringLiteral("File checksum error.\n")},
        {dir.filePath(QStringLiteral("missing.hex")), QStringLiteral("Unable to open file.\n")},
    };
    for (const Case &c : cases) {
        const Run r = run({QStringLiteral("/I"), c.file});
        ASSERT_TRUE(r.finished) << c.file.toStdString();
        EXPECT_EQ(r.out, Banner + c.said + TargetInformation + Exiting) << c.file.toStdString();
    }
    EXPECT_FALSE(settingsWritten());
}

TEST_F(Pintra, SettingsGoToTheUsersConfigurationWhereTheProgramFolderCantTakeThem)
{
    // A folder in the way of pintra.ini: the program's folder can't hold it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pintra.ini")));
    const QString userFile = configDir + QStringLiteral("/pintra/pintra.ini");
    const Run help = run({QStringLiteral("/C3"), QStringLiteral("/?")});
    ASSERT_TRUE(help.finished);
    QFile written(userFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\nPort=3\n"));
    written.close();

    // The next run reads it from there.
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("[Options]\nPort=1\nVerifyAfterProgramming=0\n");
    written.close();
    auto &target = startTarget();
    const Run r = run({QStringLiteral("/S"), firmware()}, QStringLiteral("COM2"));
    EXPECT_EQ(r.out, Banner + QStringLiteral("Programming complete.\n") + Exiting);
    EXPECT_EQ(target.programWord(0), 0x2805);
}

TEST_F(Pintra, UserWhoCantWriteTheProgramFolderKeepsOwnSettings)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    // A system-wide install: the program folder and its pintra.ini belong to
    // root; the user has only the runtime and configuration folders.
    const QByteArray forEveryone = "[Options]\nPort=2\n";
    writeSettings(forEveryone);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    ASSERT_TRUE(QDir().mkpath(configDir));
    for (const QString &own : {runtimeDir, configDir})
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), Nobody, Nobody), 0);

    QProcess p;
    p.setProcessEnvironment(environment(QStringLiteral("COM1")));
    p.setWorkingDirectory(runtimeDir);
    p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                        QStringLiteral("--clear-groups"), program, QStringLiteral("/?")});
    ASSERT_TRUE(p.waitForFinished(testsupport::HangMs));
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardOutput()).startsWith(Banner));

    QFile everyone(dir.filePath(QStringLiteral("pintra.ini")));
    ASSERT_TRUE(everyone.open(QIODevice::ReadOnly));
    EXPECT_EQ(everyone.readAll(), forEveryone);
    QFile own(configDir + QStringLiteral("/pintra/pintra.ini"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly)) << "no settings in the user's configuration";
    EXPECT_TRUE(own.readAll().contains("\nPort=2\n")); // read from the program folder's file
}

TEST_F(Pintra, AnotherUsersLockBlocksNothing)
{
    // Held by a live process, in the temporary folder everyone shares, and
    // (as root can arrange) owned by another user.
    pintra::SingleInstance other(dir.path());
    ASSERT_EQ(other.acquire(), common::InstanceLock::Outcome::Held);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(other.lockPath()).constData(), Nobody, Nobody), 0);
    }
    auto &target = startTarget();
    const Run r = run({QStringLiteral("/S"), firmware()});
    EXPECT_EQ(r.out, Banner + ProgramVerifyComplete + Exiting);
    EXPECT_EQ(target.programWord(2), 0x0086);
}
