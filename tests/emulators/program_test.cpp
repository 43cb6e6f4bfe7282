// The kestrava-emulator program as the demo script runs it: a link to its
// port, a recording loaded, clean exit with the link removed on SIGTERM.
#include "pty_client.h"

#include "device_memory.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

using namespace emutest;
using Bytes = std::vector<std::uint8_t>;

namespace {

QString programPath()
{
    return QCoreApplication::applicationDirPath() + "/kestrava-emulator";
}

TEST(Program, ServesOnItsLinkAndRemovesItAtExit)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "kestrava-emulator not built";
    QTemporaryDir dir;
    const QString link = dir.filePath("COM1");
    QProcess program;
    program.start(programPath(), {"--link", link, "--bin", "4"});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray out;
    while (!out.contains('\n') && program.waitForReadyRead(10000))
        out += program.readAllStandardOutput();
    ASSERT_TRUE(out.startsWith("Kestrava emulator on /dev/pts/")) << out.toStdString();
    ASSERT_TRUE(std::filesystem::is_symlink(link.toStdString()));

    PtyClient client(link.toStdString());
    client.sendCommand({'r', 42}, 12ms);
    EXPECT_EQ(client.readExactly(1), Bytes{0}) << "bin mode";
    client.sendCommand({'d', 0, 4}, 12ms);
    const Bytes page4 = client.readExactly(kestrava::kPageSize);
    ASSERT_EQ(page4.size(), static_cast<std::size_t>(kestrava::kPageSize));
    EXPECT_NE(Bytes(page4.begin(), page4.begin() + 6), Bytes(6, 0xFF)) << "page 4 holds data";
    client.sendCommand({'d', 0, 5}, 12ms);
    const Bytes page5 = client.readExactly(kestrava::kPageSize);
    EXPECT_EQ(page5, Bytes(kestrava::kPageSize, 0xFF)) << "the end of the recording";
    client.close();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link.toStdString())));
}

TEST(Program, RefusesUnknownOptions)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "kestrava-emulator not built";
    QProcess program;
    program.start(programPath(), {"--linear", "many"});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardOutput().contains("usage"));
}

} // namespace
