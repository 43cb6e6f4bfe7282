#include "pintra_process.h"

#include "child_file_size_limit.h"
#include "program_in_folder.h"

#include <QDir>
#include <QFile>

namespace shelltest {

void Pintra::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    program = testsupport::ProgramInFolder(QStringLiteral("pintra"), dir.path());
    ASSERT_FALSE(program.isEmpty());
    runtimeDir = dir.filePath(QStringLiteral("run"));
    configDir = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(runtimeDir));
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void Pintra::TearDown()
{
    if (emulator) emulator->stop();
}

bootemu::BootloaderEmulator &Pintra::startTarget(bootemu::Config config)
{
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
    for (int n = 1; n <= 6; ++n)
        env.insert(QStringLiteral("COM%1").arg(n), dir.filePath(QStringLiteral("no-port-%1").arg(n)));
    if (emulator) env.insert(comPort, QString::fromStdString(emulator->portPath()));
    env.insert(extraEnvironment);
    return env;
}

void Pintra::start(QProcess &p, const QStringList &args, const QString &comPort)
{
    p.setProcessEnvironment(environment(comPort));
    p.setWorkingDirectory(dir.path());
    if (fileSizeLimit > 0)
        testsupport::LimitFileSizeOfChild(p, fileSizeLimit);
    p.start(program, args);
}

Pintra::Run Pintra::run(const QStringList &args, const QString &comPort)
{
    QProcess p;
    start(p, args, comPort);
    Run r;
    r.finished = p.waitForFinished(120000);
    if (!r.finished) p.kill();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

QString Pintra::firmware()
{
    const QString name = dir.filePath(QStringLiteral("fw.hex"));
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(hexFile({{0, 0x2805}, {1, 0x3003}, {2, 0x0086}}, {{0, 0x5A}}).toLatin1());
    return name;
}

bool Pintra::settingsWritten() const { return QFile::exists(dir.filePath(QStringLiteral("pintra.ini"))); }

void Pintra::writeSettings(const QByteArray &text)
{
    QFile f(dir.filePath(QStringLiteral("pintra.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace shelltest
