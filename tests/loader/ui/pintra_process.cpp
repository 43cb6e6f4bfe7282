/*
 * Runs the pintra program as a child process in a temporary folder of its own, with a bootloader
 * emulator standing in for the target. `SetUp` finds the program's path in that folder and makes
 * the runtime and configuration folders. `environment` builds the child's variables, `start`
 * launches the child with them, and `run` waits for it and collects its output and exit code.
 * `run` starts it again when `targetSlept` shows from the emulator's log that an answer came too
 * late. `startTarget` replaces any running emulator, and `TearDown` stops the last one.
 */
#include "pintra_process.h"

#include "child_file_size_limit.h"
#include "program_in_folder.h"

#include "wait.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace shelltest {

void Pintra::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // An empty path means the program could not be placed in or found for the folder, and the test
    // stops there.
    program = testsupport::ProgramInFolder(QStringLiteral("pintra"), dir.path());
    ASSERT_FALSE(program.isEmpty());
    runtimeDir = dir.filePath(QStringLiteral("run"));
    configDir = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(runtimeDir));
    // Owner-only rights on the runtime folder match what XDG runtime folders are expected to have.
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void Pintra::TearDown()
{
    if (emulator) emulator->stop();
}

bootemu::BootloaderEmulator &Pintra::startTarget(bootemu::Config config)
{
    // Stops the old emulator before making a new one, so only one serves the port at a time.
    if (emulator) emulator->stop();
    emulator = std::make_unique<bootemu::BootloaderEmulator>(config);
    EXPECT_TRUE(emulator->start());
    return *emulator;
}

QProcessEnvironment Pintra::environment(const QString &comPort) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display at all: the program must find its way without one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir);
    // COM1 to COM6 all point at paths that do not exist. The chosen port is then overwritten with
    // the emulator's path, so only that one reaches a target.
    for (int n = 1; n <= 6; ++n)
        env.insert(QStringLiteral("COM%1").arg(n), dir.filePath(QStringLiteral("no-port-%1").arg(n)));
    if (emulator) env.insert(comPort, QString::fromStdString(emulator->portPath()));
    // Inserted last, so a test's own variables override any value set above.
    env.insert(extraEnvironment);
    return env;
}

void Pintra::start(QProcess &p, const QStringList &args, const QString &comPort)
{
    p.setProcessEnvironment(environment(comPort));
    p.setWorkingDirectory(dir.path());
    // A limit of 0 or below means the child runs without a file size limit.
    if (fileSizeLimit > 0)
        testsupport::LimitFileSizeOfChild(p, fileSizeLimit);
    p.start(program, args);
}

Pintra::Run Pintra::run(const QStringList &args, const QString &comPort)
{
    // Three attempts in all, so a run is repeated at most twice.
    constexpr int Runs = 3;
    for (int n = 1;; ++n) {
        // The log size is taken before the start, so `targetSlept` examines only the lines this
        // attempt adds.
        const size_t logged = emulator ? emulator->log().size() : 0;
        QProcess p;
        start(p, args, comPort);
        Run r;
        r.finished = p.waitForFinished(testsupport::HangMs);
        // A child still running after `HangMs` is killed and reported with `finished` false.
        if (!r.finished) p.kill();
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        // A crash or kill gives exit code -1 rather than whatever `exitCode` holds.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // The result is returned when attempts run out, when the output lacks "Target not
        // responding.", or when the log does not show a late answer.
        if (n == Runs || !r.out.contains(QStringLiteral("Target not responding.\n")) || !targetSlept(logged))
            return r;
        std::fprintf(stderr, "The emulator answered the wake-up only after the program's wait: run again.\n");
    }
}

// Whether the emulator's answer to the first wake-up poll logged after entry
// `from` left after the program had stopped waiting for it. A run that finds
// no target sends two polls (the wake-up, and another after the reset pulse):
// the emulator has dealt with the first once it has logged both.
bool Pintra::targetSlept(size_t from) const
{
    if (!emulator) return false; // no target at all: none could have slept
    std::vector<bootemu::LogLine> log;
    // Clamps `from` to the log's size, so a log shorter than at the start yields an empty range
    // instead of running past its end.
    const auto sinceRun = [&] { return log.begin() + long(std::min(from, log.size())); };
    const auto polls = [&] {
        // Re-reads the log on every call, so each `waitUntil` poll sees the emulator's newest
        // lines.
        log = emulator->log();
        return std::count_if(sinceRun(), log.end(),
                             [](const bootemu::LogLine &l) { return l.fromLoader && l.text == "*"; });
    };
    // Returns false if two polls never appear within the wait.
    if (!testsupport::waitUntil([&] { return polls() >= 2; })) return false;
    const auto answer =
        std::find_if(sinceRun(), log.end(), [](const bootemu::LogLine &l) { return !l.fromLoader && l.text == "n"; });
    // Only the first answer after `from` counts, and it counts as too late only if the emulator
    // marked it overtaken.
    return answer != log.end() && answer->overtaken;
}

QString Pintra::firmware()
{
    const QString name = dir.filePath(QStringLiteral("fw.hex"));
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(hexFile({{0, 0x2805}, {1, 0x3003}, {2, 0x0086}}, {{0, 0x5A}}).toLatin1());
    return name;
}

// The settings file lives in the program's folder, not the configuration folder.
bool Pintra::settingsWritten() const { return QFile::exists(dir.filePath(QStringLiteral("pintra.ini"))); }

void Pintra::writeSettings(const QByteArray &text)
{
    QFile f(dir.filePath(QStringLiteral("pintra.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace shelltest
