// The talvane and talvorn programs themselves under a file-size limit: a
// download whose data file reaches the limit ends as on a full disk (one
// message, the file cut back to its last whole line) and the program goes
// on, where SIGXFSZ would have ended it in the middle of a line. The program
// runs as a child process in a folder of its own, against the emulator,
// driven through its windows by the download driver (download_driver.cpp).
#include "child_file_size_limit.h"
#include "kestrava_fixture.h"
#include "program_in_folder.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::KestravaOnPort;

namespace {

constexpr int Pages = 8;
constexpr qint64 Limit = 2500; // the header and a few page lines

struct ProgramRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QStringList said; // the driver's lines
};

ProgramRun runProgram(const QString &name, const QTemporaryDir &dir, const QString &dataFile)
{
    // The program's folder (its "Data Files" and "Logs") is the test's own.
    const QString program = testsupport::ProgramInFolder(name, dir.path());
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // COM1: the emulator
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(DRIVER_PLUGIN_DIR));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("downloaddriver:") + dataFile);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(xdg), dir.filePath(QLatin1String(xdg)));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testsupport::LimitFileSizeOfChild(p, Limit);
    p.start(program, {});
    ProgramRun r;
    r.finished = p.waitForFinished(testsupport::HangMs);
    if (!r.finished)
        p.kill();
    r.status = p.exitStatus();
    r.exitCode = p.exitCode();
    r.said = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

} // namespace

TEST(ProgramUnderFileSizeLimit, ADownloadThatReachesTheLimitEndsAsOnAFullDisk)
{
    for (const char *name : {"talvane", "talvorn"}) {
        SCOPED_TRACE(name);
        KestravaOnPort emu(1);
        emu->loadRecording(kestrava::makeBinRecording(Pages));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString dataFile = dir.filePath(QStringLiteral("Data Files/limited.qdf"));

        const ProgramRun r = runProgram(QLatin1String(name), dir, dataFile);
        ASSERT_TRUE(r.finished) << qPrintable(r.said.join('\n'));
        ASSERT_EQ(r.status, QProcess::NormalExit) << "ended by a signal\n" << qPrintable(r.said.join('\n'));
        EXPECT_EQ(r.exitCode, 0);
        // One message, the disk-full report of the page that did not fit;
        // then the download is idle and the program is closed as usual.
        ASSERT_EQ(r.said.size(), 2) << qPrintable(r.said.join('\n'));
        EXPECT_TRUE(r.said[0].contains(QStringLiteral("Number: 61|Source: WriteDownloadPagesToFile|")))
            << qPrintable(r.said[0]);
        EXPECT_EQ(r.said[1], QStringLiteral("idle"));

        // The file ends on a whole line: the header, then whole page lines
        // from page 1 in order.
        QFile f(dataFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_LE(bytes.size(), Limit);
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();
        ASSERT_GT(lines.size(), 12);
        EXPECT_LT(lines.size(), 12 + Pages);
        for (int k = 12; k < lines.size(); ++k) {
            const QList<QByteArray> fields = lines[k].chopped(1).split(',');
            EXPECT_EQ(fields.size(), 133) << k;
            EXPECT_EQ(fields[0], QByteArray::number(k - 11));
        }
    }
}
