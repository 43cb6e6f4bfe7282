// The pintra program itself, run as a batch file runs it: its own program
// folder (so its own pintra.ini), its own temporary folder (so its own
// instance lock), no display, COM ports mapped to the bootloader emulator.
// Standard output is what a batch learns; the exit status is always 0.
#include "shell_fixture.h"

#include "bootloader_emulator.h"
#include "single_instance.h"
#include "wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <memory>
#include <unistd.h>

using namespace shelltest;

namespace {

class Pintra : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The built program sits next to the test executable.
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/pintra");
        program = dir.filePath(QStringLiteral("pintra"));
        // A hard link where the file system allows it, else a copy: the
        // program's folder is then this case's own.
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(built, program)) << built.toStdString();
        }
    }

    // A later call replaces the earlier emulator. The result is used as a reference, so a start
    // failure is only recorded, not fatal.
    bootemu::BootloaderEmulator &startTarget(bootemu::Config config = {})
    {
        emulator = std::make_unique<bootemu::BootloaderEmulator>(config);
        EXPECT_TRUE(emulator->start());
        return *emulator;
    }

    // finished is false when the run timed out and was killed; exitCode stays -1 for any abnormal
    // end.
    struct Run {
        QString out;
        int exitCode = -1;
        bool finished = false;
    };

    QProcessEnvironment environment(const QString &comPort) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display at all: the program must find its way without one.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Pointing TMPDIR at the case's folder keeps the instance lock there.
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        // COM1 to COM6 all name paths that are never created in the folder. The emulator's entry
        // is inserted afterwards and replaces the one for the chosen port, so only that port
        // reaches a target.
        for (int n = 1; n <= 6; ++n)
            env.insert(QStringLiteral("COM%1").arg(n), dir.filePath(QStringLiteral("no-port-%1").arg(n)));
        if (emulator) env.insert(comPort, QString::fromStdString(emulator->portPath()));
        return env;
    }

    Run run(const QStringList &args, const QString &comPort = QStringLiteral("COM1"))
    {
        QProcess p;
        p.setProcessEnvironment(environment(comPort));
        p.setWorkingDirectory(dir.path());
        p.start(program, args);
        Run r;
        // Waits at most 120000 ms, two minutes. Output is still read after a kill, so a hung run
        // shows what it printed.
        r.finished = p.waitForFinished(120000);
        if (!r.finished) p.kill();
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    // Each call rewrites the same fw.hex with three program words and one data byte, which the
    // cases then look for in the target.
    QString firmware()
    {
        const QString name = dir.filePath(QStringLiteral("fw.hex"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hexFile({{0, 0x2805}, {1, 0x3003}, {2, 0x0086}}, {{0, 0x5A}}).toLatin1());
        return name;
    }
    bool settingsWritten() const { return QFile::exists(dir.filePath(QStringLiteral("pintra.ini"))); }
    void writeSettings(const QByteArray &text)
    {
        QFile f(dir.filePath(QStringLiteral("pintra.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Stops the emulator only if a case started one.
    void TearDown() override
    {
        if (emulator) emulator->stop();
    }

    QTemporaryDir dir;
    QString program;
    std::unique_ptr<bootemu::BootloaderEmulator> emulator;
};

// Every run's output starts with this line, except when a second instance is refused.
const QString Banner = QStringLiteral("Vendrik Loader 2.01\n");
const QString Exiting = QStringLiteral("Exiting.\n");

} // namespace

// The emulator answers as COM2 and /c1 selects it, so port number n is COMn+1.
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
    // A silent run leaves no pintra.ini behind.
    EXPECT_FALSE(settingsWritten());
}

// Port=3 selects COM4, where the emulator answers. VerifyAfterProgramming=0 turns the message into
// "Programming complete.", and the file is left byte for byte as written.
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

// With no /C, the run uses COM1 and needs no file.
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

// The damaged file is written once before the loop, and one emulator serves all four runs. None of
// them may send it a command, so no settings are written either.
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

// The target never answers, so /T20 keeps the wait short before the run reports and ends.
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

// Each invalid option prints its own line, and the help text follows before the exit line.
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

// The test process holds the lock in the same temporary folder, so the run prints only the
// refusal, without the banner, and sends nothing.
TEST_F(Pintra, SecondInstanceEndsAtOnce)
{
    pintra::SingleInstance first(dir.path());
    ASSERT_TRUE(first.acquire());
    startTarget();
    const Run r = run({QStringLiteral("/S"), firmware()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringLiteral("One instance of the Vendrik Loader is already running.\n"));
    EXPECT_TRUE(emulator->commands().empty());
}

TEST_F(Pintra, LockLeftByAnInstanceThatDiedIsTakenOver)
{
    // A window run holds the lock until it is killed without cleaning up.
    QProcess window;
    window.setProcessEnvironment(environment(QStringLiteral("COM1")));
    window.setWorkingDirectory(dir.path());
    window.start(program, {});
    ASSERT_TRUE(window.waitForStarted());
    pintra::SingleInstance probe(dir.path());
    // The lock file's appearance is the sign that the window run has taken the lock; the wait is
    // capped at 60000 ms.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(probe.lockPath()); }, 60000));
    EXPECT_FALSE(probe.acquire()); // held by the running window
    window.kill();
    ASSERT_TRUE(window.waitForFinished());
    // The kill leaves the lock file in place, so the next run must take over a lock whose holder
    // is gone.
    ASSERT_TRUE(QFile::exists(probe.lockPath()));

    startTarget();
    const Run r = run({QStringLiteral("/S"), firmware()});
    EXPECT_EQ(r.out, Banner + QStringLiteral("Program/Verify complete.\n") + Exiting);
}
