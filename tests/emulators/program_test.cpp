// The kestrava-emulator program as the demo script runs it: a link to its
// port, a recording loaded, samples that move, clean exit with the link
// removed on SIGTERM.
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

// The program is looked up next to the test executable; each test skips when it is not there.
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
    ASSERT_TRUE(program.waitForStarted(testsupport::HangMs));
    QByteArray out;
    // Read stdout until the first whole line arrives or a wait times out; the line names the
    // pseudo-terminal the program serves on.
    while (!out.contains('\n') && program.waitForReadyRead(testsupport::HangMs))
        out += program.readAllStandardOutput();
    ASSERT_TRUE(out.startsWith("Kestrava emulator on /dev/pts/")) << out.toStdString();
    ASSERT_TRUE(std::filesystem::is_symlink(link.toStdString()));

    PtyClient client(link.toStdString());
    client.sendCommand({'r', 42}, 12ms);
    // Cell 42 holds the mode byte; the demo case below expects 1 there.
    EXPECT_EQ(client.readExactly(1), Bytes{0}) << "bin mode";
    client.sendCommand({'d', 0, 4}, 12ms);
    const Bytes page4 = client.readExactly(kestrava::kPageSize);
    ASSERT_EQ(page4.size(), static_cast<std::size_t>(kestrava::kPageSize));
    // Only the first six bytes are compared: page 4 must not look erased, while page 5 must be all
    // 0xFF.
    EXPECT_NE(Bytes(page4.begin(), page4.begin() + 6), Bytes(6, 0xFF)) << "page 4 holds data";
    client.sendCommand({'d', 0, 5}, 12ms);
    const Bytes page5 = client.readExactly(kestrava::kPageSize);
    EXPECT_EQ(page5, Bytes(kestrava::kPageSize, 0xFF)) << "the end of the recording";
    client.close();

    // QProcess::terminate sends SIGTERM on Unix. A normal exit with code 0 and the vanished link
    // show that the program handled the signal rather than being killed by it.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(testsupport::HangMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link.toStdString())));
}

// The command goes out with no gap between bytes. A short reply, after Hang passes, comes back
// shorter than replyLength, and the callers' size checks catch that.
Bytes ask(PtyClient &client, const Bytes &command, std::size_t replyLength)
{
    client.sendCommand(command);
    return client.readExactly(replyLength);
}

// The demo script starts the emulator with --demo and whatever else its user
// adds: a recording the download, the CSV and both graphs can show, and
// samples that keep moving for the live windows.
TEST(Program, DemoServesARecordingAndMovingSamples)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "kestrava-emulator not built";
    // Each case gives the expected mode byte, a range for the number of data pages, and a lower
    // bound on push pairs. The second case pins the page count to exactly 6.
    const struct {
        const char *name;
        QStringList args;
        int mode;                // EEPROM cell 42
        int minPages, maxPages;  // data pages before the end of the recording
        int minPushes;           // button-push pairs in the data pages
    } cases[] = {
        {"the demo", {"--demo"}, 1, 200, 2000, 3},
        {"the demo with another recording", {"--bin", "6", "--demo"}, 0, 6, 6, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString link = dir.filePath("COM1");
        QProcess program;
        program.start(programPath(), QStringList{"--link", link} + c.args);
        ASSERT_TRUE(program.waitForStarted(testsupport::HangMs));
        QByteArray out;
        while (!out.contains('\n') && program.waitForReadyRead(testsupport::HangMs))
            out += program.readAllStandardOutput();
        ASSERT_TRUE(out.startsWith("Kestrava emulator on ")) << out.toStdString();

        PtyClient client(link.toStdString());
        EXPECT_EQ(ask(client, {'r', 42}, 1), Bytes{std::uint8_t(c.mode)});
        int pages = 0, pushes = 0;
        // Page 0 is skipped. The page number goes out high byte first, so n = 300 sends 'd', 1,
        // 44. The loop stops at the first page that isEndOfDataPage reports as the end.
        for (int n = 1; n < kestrava::kPageCount; ++n) {
            const Bytes page = ask(client, {'d', std::uint8_t(n >> 8), std::uint8_t(n & 0xFF)}, kestrava::kPageSize);
            ASSERT_EQ(page.size(), std::size_t(kestrava::kPageSize)) << "page " << n;
            kestrava::Page whole{};
            std::copy(page.begin(), page.end(), whole.begin());
            if (kestrava::isEndOfDataPage(whole))
                break;
            ++pages;
            // Only in mode 1 is the page read as byte pairs, a pair of 127, 127 counting as one
            // push.
            for (std::size_t k = 0; c.mode == 1 && k < page.size(); k += 2)
                pushes += page[k] == 127 && page[k + 1] == 127;
        }
        EXPECT_GE(pages, c.minPages);
        EXPECT_LE(pages, c.maxPages);
        EXPECT_GE(pushes, c.minPushes);

        // 'A' answers 4 bytes and 'a' answers 6. The first sample is kept and the command is asked
        // again until a reply differs; each try inside eventually can itself wait up to Hang.
        for (const auto &[command, length] : {std::pair{'A', 4u}, std::pair{'a', 6u}}) {
            const Bytes first = ask(client, {std::uint8_t(command)}, length);
            ASSERT_EQ(first.size(), length);
            EXPECT_TRUE(eventually([&] { return ask(client, {std::uint8_t(command)}, length) != first; }))
                << "the samples of '" << command << "' never change";
        }
        client.close();
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(testsupport::HangMs));
    }
}

TEST(Program, RefusesUnknownOptions)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "kestrava-emulator not built";
    QProcess program;
    program.start(programPath(), {"--linear", "many"});
    ASSERT_TRUE(program.waitForFinished(testsupport::HangMs));
    // An unknown option must exit with code 2 and print usage on stdout.
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardOutput().contains("usage"));
}

} // namespace
