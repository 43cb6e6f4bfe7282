// The download when the line or the disk fails: wrong, late and lost
// replies at the device's real line rate, a device that goes away, a data
// file that can no longer be written, and a reply that comes while a box is
// open.
#include "download_fixture.h"

#include "file_size_limit.h"
#include "workstation/core/device_link.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using kestrava::Fault;
using kestrava::FaultKind;

double processCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto sec = [](const timeval &tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
    return sec(ru.ru_utime) + sec(ru.ru_stime);
}

} // namespace

// Paced like the real cable, every kind of wrong reply at some page of a
// twelve-page recording: each page is asked for again until it comes whole,
// and the file holds exactly the device's pages.
TEST_F(Download, PacedDownloadGetsBackInStepAfterEveryWrongReply)
{
    KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
    emu->loadRecording(kestrava::makeBinRecording(12)); // pages 1..12, the marker on 13
    const struct { int page; Fault fault; } faults[] = {
        {0, {FaultKind::LongReply, 1, 36}},  // 300 bytes
        {2, {FaultKind::ShortReply, 1, 1}},  // 263 bytes
        {4, {FaultKind::LongReply, 1, 36}},
        {5, {FaultKind::Delay, 1, 2500}},    // late: the watchdog has asked again meanwhile
        {7, {FaultKind::Silence}},           // lost
        {9, {FaultKind::LongReply, 1, 1}},   // 265 bytes
        {12, {FaultKind::LongReply, 1, 36}}, // the last page
        {13, {FaultKind::LongReply, 1, 8}},  // the marker
    };
    for (auto f : faults) {
        f.fault.onlyPage = f.page;
        emu->injectFault(f.fault);
    }
    open();
    ui.queueFile(dataPath(QStringLiteral("paced.qdf")));
    window->mnuDownload_Click();
    ASSERT_TRUE(waitUntil([&] { return ui.shown(GraphOffer); }));
    EXPECT_EQ(emu->armedFaults(), 0u);
    EXPECT_TRUE(ui.shown(Completed));
    expectPageLines(linesOf(dataPath(QStringLiteral("paced.qdf"))), 1, 12, emu.emu());
    expectIdle();
}

// Page 3's first request is answered only after the watchdog has asked for it
// again, and the repeat is answered 300 ms later: page 3's bytes twice, and
// nothing in them says which request they answer. Page 4 is asked for only
// once both are in, so neither can be taken for it, even when that request is
// lost on the line.
class WatchdogRepeat : public Download {
protected:
    static constexpr int Late = 3;

    void run(bool nextRequestLost)
    {
        KestravaOnPort emu(1, {"", kestrava::Emulator::kLineBaud});
        emu->loadRecording(kestrava::makeBinRecording(6));
        Fault unanswered{FaultKind::Silence}; // answered below, after the watchdog's repeat
        unanswered.onlyPage = Late;
        emu->injectFault(unanswered);
        if (nextRequestLost) {
            Fault lost{FaultKind::Silence};
            lost.onlyPage = Late + 1;
            emu->injectFault(lost);
        }
        open();
        ui.queueFile(dataPath(QStringLiteral("repeat.qdf")));
        window->mnuDownload_Click();
        const auto asked = [&](int page) {
            const auto pages = requestedPages(emu.emu());
            return std::count(pages.begin(), pages.end(), page);
        };
        ASSERT_TRUE(waitUntil([&] { return asked(Late) == 1; }));
        Fault slowRepeat{FaultKind::Delay, 1, 300}; // for the next request: the watchdog's repeat
        slowRepeat.onlyPage = Late;
        emu->injectFault(slowRepeat);
        ASSERT_TRUE(waitUntil([&] { return asked(Late) == 2; }));
        const QByteArray page = pageBytes(emu.emu(), Late);
        emu->sendUnsolicited(std::vector<std::uint8_t>(page.begin(), page.end())); // the first request's answer, late

        ASSERT_TRUE(waitUntil([&] { return ui.shown(GraphOffer); }));
        EXPECT_TRUE(ui.shown(Completed));
        expectPageLines(linesOf(dataPath(QStringLiteral("repeat.qdf"))), 1, 6, emu.emu());
        expectAllAnsweredBeforeFirstRequest(emu.emu(), Late + 1);
    }

    // Every request before the first one for page had been answered in full
    // when it went out (here each request before it is answered once).
    static void expectAllAnsweredBeforeFirstRequest(const kestrava::Emulator &emu, int page)
    {
        std::vector<std::int64_t> sent;
        for (const auto &e : emu.traffic())
            if (e.sent)
                sent.push_back(e.timeUs);
        const auto sentBefore = [&](std::int64_t t) {
            return std::count_if(sent.begin(), sent.end(), [t](std::int64_t s) { return s < t; });
        };
        std::int64_t headerBytes = -1;
        int requestsBefore = 0;
        for (const auto &c : emu.commands()) {
            if (c.command != 'd' || c.args.size() != 2)
                continue;
            if (headerBytes < 0)
                headerBytes = sentBefore(c.timesUs.front());
            if (c.args[0] * 256 + c.args[1] == page) {
                EXPECT_EQ(sentBefore(c.timesUs.front()), headerBytes + requestsBefore * PageSize);
                return;
            }
            ++requestsBefore;
        }
        ADD_FAILURE() << "page " << page << " was never asked for";
    }
};

TEST_F(WatchdogRepeat, BothAnswersComeBeforeTheNextPageIsAskedFor) { run(false); }
TEST_F(WatchdogRepeat, TheRepeatsAnswerIsNeverTakenForALostNextPage) { run(true); }

// The device goes away mid-download: one message that names the port, the
// download stopped, the port closed, and the program idle again.
TEST_F(RunningDownload, DeviceThatHangsUpEndsTheDownloadAndSaysWhy)
{
    startLong();
    const QString port = (*emu).path();
    (*emu)->hangUp();
    ASSERT_TRUE(waitUntil([&] { return ui.messages.size() > messagesBefore; }));
    const QString text = ui.messages.at(messagesBefore).text;
    EXPECT_TRUE(text.contains(QStringLiteral("Number: 8020\r\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("COM1 (%1)").arg(port))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("was lost"))) << qPrintable(text);
    expectIdle();

    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    testsupport::pumpFor(2000);
    const double cpuShare = (processCpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
    EXPECT_LT(cpuShare, 0.3);
    EXPECT_EQ(ui.messages.size(), messagesBefore + 1);
    EXPECT_FALSE(ui.shown(Completed));
    expectValidSoFar();
}

class FailedWrite : public RunningDownload {
protected:
    // The download stopped at the first page it could not write, with one
    // message naming the file and that page; what the file holds is whole.
    void expectStoppedOnce(int number)
    {
        ASSERT_TRUE(waitUntil([&] { return ui.messages.size() > messagesBefore; }));
        const QString path = QDir::toNativeSeparators(dataPath(QStringLiteral("long.qdf")));
        const QString text = ui.messages.at(messagesBefore).text;
        EXPECT_TRUE(text.contains(QStringLiteral("Number: %1\r\nSource: WriteDownloadPagesToFile\r\n").arg(number)))
            << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("could not be written to %1").arg(path))) << qPrintable(text);
        const QRegularExpression page(QStringLiteral(": page (\\d+) could not"));
        const auto m = page.match(text);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(text);
        expectIdle();
        const size_t requests = (*emu)->commandCount();
        testsupport::pumpFor(2500);
        EXPECT_EQ((*emu)->commandCount(), requests);
        EXPECT_EQ(ui.messages.size(), messagesBefore + 1);
        EXPECT_FALSE(ui.shown(Completed));
        EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("long.csv"))));
        if (QFile::exists(dataPath(QStringLiteral("long.qdf")))) {
            expectValidSoFar();
            EXPECT_EQ(linesOf(dataPath(QStringLiteral("long.qdf"))).size(), 12 + m.captured(1).toInt() - 1);
        }
    }
};

TEST_F(FailedWrite, DiskFullCutsThePartRecordAndStops)
{
    startLong();
    const qint64 size = QFileInfo(dataPath(QStringLiteral("long.qdf"))).size();
    testsupport::FileSizeLimit limit(rlim_t(size + 900)); // room for one page line and part of the next
    expectStoppedOnce(61);
}

TEST_F(FailedWrite, FileMadeReadOnlyStops)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes a read-only file all the same";
    startLong();
    QFile::setPermissions(dataPath(QStringLiteral("long.qdf")), QFile::ReadOwner | QFile::ReadGroup);
    expectStoppedOnce(75);
}

TEST_F(FailedWrite, FileRemovedStopsAndIsNotMadeAnew)
{
    startLong();
    ASSERT_TRUE(QFile::remove(dataPath(QStringLiteral("long.qdf"))));
    expectStoppedOnce(53);
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("long.qdf"))));
}

// The watchdog's request fails and its error box stays open while the page
// comes after all: once the box is closed the page is taken.
TEST_F(Download, AReplyThatComesWhileTheWatchdogsBoxIsOpenIsTaken)
{
    KestravaOnPort emu(1);
    emu->loadRecording(kestrava::makeBinRecording(3));
    Fault lost{FaultKind::Silence};
    lost.onlyPage = 2;
    emu->injectFault(lost);
    open();
    ui.queueFile(dataPath(QStringLiteral("box.qdf")));
    window->mnuDownload_Click();
    ASSERT_TRUE(waitUntil([&] { return requestedPages(emu.emu()).size() == 3; }));
    window->MSComm1->setPortOpen(false); // the watchdog's request will fail
    bool pendingWhileOpen = false;
    bool acted = false;
    ui.onMessage = [&](const testsupport::ShownMessage &m) {
        if (acted || !m.text.contains(QStringLiteral("Source: TimerSampling_Timer")))
            return;
        acted = true;
        window->MSComm1->setPortOpen(true);
        const QByteArray page2 = pageBytes(emu.emu(), 2);
        emu->sendUnsolicited(std::vector<std::uint8_t>(page2.begin(), page2.end()));
        pendingWhileOpen = waitUntil([&] { return window->MSComm1->InBufferCount() >= PageSize; });
        testsupport::pumpFor(100); // the receive event comes and must wait for the box
    };
    ASSERT_TRUE(waitUntil([&] { return ui.shown(GraphOffer); }));
    EXPECT_TRUE(pendingWhileOpen);
    expectPageLines(linesOf(dataPath(QStringLiteral("box.qdf"))), 1, 3, emu.emu());
}

// The Download item comes back only after the failure has been told.
TEST_F(Download, DownloadItemIsEnabledAfterTheFailureMessage)
{
    KestravaOnPort emu(1);
    emu->injectFault({FaultKind::Silence, 2, 0, 'r'}); // the mode read's two cells
    open();
    std::optional<bool> enabledDuringMessage;
    ui.onMessage = [&](const testsupport::ShownMessage &m) {
        if (m.text.endsWith(QStringLiteral("Download failed!")))
            enabledDuringMessage = window->mnuDownload->isEnabled();
    };
    window->mnuDownload_Click();
    ASSERT_TRUE(enabledDuringMessage.has_value());
    EXPECT_FALSE(*enabledDuringMessage);
    EXPECT_TRUE(window->mnuDownload->isEnabled());
}
