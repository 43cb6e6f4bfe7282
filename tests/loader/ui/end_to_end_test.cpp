// The pintra program itself, run as a batch file runs it (see
// pintra_process.h): silent runs, target information, help, the instance lock.
#include "pintra_process.h"

#include "loader/platform/single_instance.h"
#include "wait.h"

#include <QFile>

using namespace shelltest;

TEST_F(Pintra, SilentRunProgramsThroughTheChosenPort)
{
    auto &target = startTarget();
    const Run r = run({QStringLiteral("/s"), QStringLiteral("/c1"), firmware()}, QStringLiteral("COM2"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Banner + QStringLiteral("Program/Verify complete.\n") + Exiting);
    EXPECT_EQ(target.programWord(0), 0x2805);
    EXPECT_EQ(target.programWord(2), 0x0086);
    EXPECT_EQ(target.dataByte(0), 0x5A);
    EXPECT_EQ(target.statusWord() & 0xFF, 0x55);
    EXPECT_EQ(target.goCount(), 1); // a silent run starts the program
    EXPECT_FALSE(settingsWritten());
}

TEST_F(Pintra, SilentRunFollowsTheSettingsAndLeavesThemUnchanged)
{
    const QByteArray settings = "[Options]\nVerifyAfterProgramming=0\nPort=3\n";
    writeSettings(settings);
    auto &target = startTarget();
    const Run r = run({QStringLiteral("-S"), firmware()}, QStringLiteral("COM4"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Banner + QStringLiteral("Programming complete.\n") + Exiting);
    EXPECT_EQ(target.programWord(1), 0x3003);
    QFile f(dir.filePath(QStringLiteral("pintra.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), settings);
}

TEST_F(Pintra, TargetInformationRun)
{
    startTarget();
    const Run r = run({QStringLiteral("/I")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Banner +
                         QStringLiteral("Target firmware version is 1.2.\n\nTarget device is PIC16F877.\n\n"
                                        "User code status: OK\n") +
                         Exiting);
    EXPECT_FALSE(settingsWritten());
}

TEST_F(Pintra, SilentRunsThatSendNothing)
{
    struct Case { const char *name; QStringList args; QString out; };
    const Case cases[] = {
        {"no file", {QStringLiteral("/S")}, QStringLiteral("Filename required.\n")},
        {"missing file", {QStringLiteral("/S"), dir.filePath(QStringLiteral("missing.hex"))},
         QStringLiteral("Unable to open file.\n")},
        {"name over 255 characters", {QStringLiteral("/S"), QString(300, QLatin1Char('n')) + QStringLiteral(".hex")},
         QStringLiteral("Unable to open file.\n")},
        {"damaged file", {QStringLiteral("/S"), dir.filePath(QStringLiteral("bad.hex"))},
         QStringLiteral("File checksum error.\n")},
    };
    QFile bad(dir.filePath(QStringLiteral("bad.hex")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(":020000000528D2\n");
    bad.close();
    auto &target = startTarget();
    for (const Case &c : cases) {
        const Run r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.out, Banner + c.out + Exiting) << c.name;
    }
    EXPECT_TRUE(target.commands().empty());
    EXPECT_FALSE(settingsWritten());
}

TEST_F(Pintra, SilentTargetIsReportedWithoutADialog)
{
    bootemu::Config config;
    config.wakeUp = bootemu::WakeUp::Never;
    startTarget(config);
    const Run r = run({QStringLiteral("/S"), QStringLiteral("/T20"), firmware()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Banner + QStringLiteral("Target not responding.\n") + Exiting);
}

TEST_F(Pintra, HelpAndInvalidOptions)
{
    const Run r = run({QStringLiteral("/Q"), QStringLiteral("/"), QStringLiteral("/?")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, Banner + QStringLiteral("Invalid option.\nInvalid option.\n"
                                             "\n/Cn\tSet COM port to n.\n/I\tDisplay target information.\n"
                                             "/P\tProgram device.\n/S\tProgram device and exit (special).\n"
                                             "/Tn\tSet wait time to n milliseconds.\n"
                                             "/X\tExit after successful programming.\n") +
                         Exiting);
    // Not silent: the settings are written as the window closes.
    EXPECT_TRUE(settingsWritten());
    // An invalid option does not stop a silent run.
    const Run s = run({QStringLiteral("/Z"), QStringLiteral("/S")});
    EXPECT_EQ(s.out, Banner + QStringLiteral("Invalid option.\nFilename required.\n") + Exiting);
}

// Under a file-size limit (a quota, "ulimit -f") the settings file does not
// fit: the run still ends as it should, as with a full disk, and the file
// written before stays as it was. SIGXFSZ would have ended the program.
TEST_F(Pintra, SettingsFileOverTheFileSizeLimitLeavesTheOldOne)
{
    const QByteArray before = "[Options]\nPort=2\n\n";
    writeSettings(before);
    fileSizeLimit = 160; // the instance lock fits, the whole settings file does not
    const Run r = run({QStringLiteral("/?")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0); // not ended by the signal
    EXPECT_TRUE(r.out.startsWith(Banner + QStringLiteral("\n/Cn\tSet COM port to n.\n"))) << qPrintable(r.out);
    EXPECT_TRUE(r.out.endsWith(Exiting)) << qPrintable(r.out);
    QFile settings(dir.filePath(QStringLiteral("pintra.ini")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);
}

TEST_F(Pintra, SecondInstanceEndsAtOnce)
{
    pintra::SingleInstance first(runtimeDir);
    ASSERT_EQ(first.acquire(), common::InstanceLock::Outcome::Held);
    startTarget();
    const Run r = run({QStringLiteral("/S"), firmware()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("One instance of the Vendrik Loader is already running.\n"));
    EXPECT_TRUE(emulator->commands().empty());
}

TEST_F(Pintra, LockLeftByAnInstanceThatDiedIsTakenOver)
{
    // A run waiting for a target that never wakes holds the lock until it is
    // killed without cleaning up.
    bootemu::Config asleep;
    asleep.wakeUp = bootemu::WakeUp::Never;
    startTarget(asleep);
    QProcess waiting;
    start(waiting, {QStringLiteral("/S"), QStringLiteral("/T600000"), firmware()});
    ASSERT_TRUE(waiting.waitForStarted(testsupport::HangMs));
    // The banner comes once the lock is taken (and written whole).
    QByteArray said;
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return (said += waiting.readAllStandardOutput()).contains("Vendrik"); }));
    pintra::SingleInstance probe(runtimeDir);
    EXPECT_EQ(probe.acquire(), common::InstanceLock::Outcome::Running); // held by the waiting run
    waiting.kill();
    ASSERT_TRUE(waiting.waitForFinished(testsupport::HangMs));
    ASSERT_TRUE(QFile::exists(probe.lockPath()));

    startTarget();
    const Run r = run({QStringLiteral("/S"), firmware()});
    EXPECT_EQ(r.out, Banner + QStringLiteral("Program/Verify complete.\n") + Exiting);
}
