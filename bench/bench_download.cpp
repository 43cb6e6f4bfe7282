// A whole memory of 2047 data pages downloaded from the Kestrava emulator
// through the Download window, once with the emulator answering as fast as it
// can and once paced like a 19200 baud cable. Wall time is set against the
// floor that the protocol and the line allow (see Floor below), so that the
// ratio shows what the program adds and is never below 1; CPU time of the
// window thread against wall time.
//
//   bench_download [--pages N] [--paced-only | --unpaced-only]
#include "bench_support.h"
#include "emulator.h"
#include "recordings.h"
#include "workstation/core/shared_state.h"
#include "workstation/recordings/download_window.h"
#include "workstation/rules/device_protocol.h"
#include "workstation/rules/header_read_plans.h"
#include "workstation/rules/reply_latency.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The least time a download of so many page requests can take, whatever the
// program does:
// - the header reads: each group read twice (two reads that agree), each
//   read its fixed waits (the replies come in during them) and the quiet
//   wait after them;
// - per page request ('d', 12 ms, page high, 12 ms, page low, 12 ms): the two
//   waits before the last byte, since the device answers only once that byte
//   is in; paced, that byte's time on the line (the first two cross it during
//   the waits after them); then the longer of the wait after the last byte
//   and the reply, which come at the same time: 264 bytes at 1920 B/s paced,
//   nothing unpaced.
double FloorMs(int requests, bool paced)
{
    const double byteMs = paced ? 10 * 1000.0 / kestrava::Emulator::kLineBaud : 0; // 8N1: ten bit times
    double headerMs = 0;
    for (const auto &plan : {ws::rec::ModeReadPlan(), ws::rec::FirmwareReadPlan(), ws::rec::Header1ReadPlan(),
                             ws::rec::Header2ReadPlan()})
        headerMs += 2 * (ws::rec::PlanWaitMs(plan) + ws::ReplyLatency::QuietFloorMs);
    const double requestMs = 2 * ws::StandardByteGapMs + byteMs +
                             std::max<double>(ws::StandardByteGapMs, ws::PageSize * byteMs);
    return headerMs + requests * requestMs;
}

struct Result {
    double wallMs = 0, floorMs = 0, threadCpuMs = 0, processCpuMs = 0;
    int lines = 0;
    bool ok = false;
};

Result run(int pages, bool paced, const QString &folder)
{
    kestrava::Emulator emu;
    emu.loadRecording(kestrava::makeBinRecording(pages));
    if (paced)
        emu.setPacing(kestrava::Emulator::kLineBaud);
    qputenv("COM1", QByteArray::fromStdString(emu.portPath()));
    ws::CommPortNumber = 1;

    bench::BenchUi ui(QStringLiteral("Download completed!"));
    ui.file = QDir(folder).filePath(paced ? QStringLiteral("paced.qdf") : QStringLiteral("unpaced.qdf"));
    ws::setUi(&ui);
    ws::rec::ShowDownloadErase();
    ws::rec::DownloadErase *window = ws::rec::DownloadWindow();

    const int requests = pages == 2047 ? 2048 : pages + 2; // pages 0..N and the marker page
    Result r;
    r.floorMs = FloorMs(requests, paced);

    const double cpu0 = bench::threadCpuSeconds(), proc0 = bench::processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    ui.loop = &loop;
    window->mnuDownload_Click();
    QTimer::singleShot(std::chrono::minutes(20), &loop, &QEventLoop::quit); // a download that never ends
    if (window->downloading())
        loop.exec();
    ui.loop = nullptr;
    const auto t1 = std::chrono::steady_clock::now();
    r.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    r.threadCpuMs = (bench::threadCpuSeconds() - cpu0) * 1000;
    r.processCpuMs = (bench::processCpuSeconds() - proc0) * 1000;

    QFile f(ui.file);
    if (f.open(QIODevice::ReadOnly))
        r.lines = int(f.readAll().count("\r\n"));
    r.ok = ui.completed && r.lines == 12 + pages;

    // Where the time of a page goes: from its first request byte to its last
    // (the two waits), from there to the last byte of its reply (device and
    // line), and on to the first byte of the next request (the wait after the
    // last byte unpaced, and the program's turn). Every request of this run
    // is answered once, so its reply is the next 264 bytes sent.
    {
        const auto traffic = emu.traffic();
        std::vector<std::int64_t> sentUs;
        for (const auto &t : traffic)
            if (t.sent)
                sentUs.push_back(t.timeUs);
        std::vector<kestrava::CommandRecord> asks;
        for (const auto &c : emu.commands())
            if (c.command == 'd' && c.timesUs.size() == 3)
                asks.push_back(c);
        double askUs = 0, replyUs = 0, turnUs = 0;
        int counted = 0;
        if (!asks.empty()) {
            const auto headerBytes =
                std::count_if(sentUs.begin(), sentUs.end(), [&](std::int64_t t) { return t < asks[0].timesUs[0]; });
            for (std::size_t k = 0; k + 1 < asks.size(); ++k) {
                const std::size_t last = std::size_t(headerBytes) + (k + 1) * ws::PageSize - 1;
                if (last >= sentUs.size())
                    break;
                askUs += double(asks[k].timesUs.back() - asks[k].timesUs.front());
                replyUs += double(sentUs[last] - asks[k].timesUs.back());
                turnUs += double(asks[k + 1].timesUs.front() - sentUs[last]);
                ++counted;
            }
        }
        if (counted)
            std::printf("  per page: request %.2f ms, then to the last reply byte %.2f ms, then to the next "
                        "request %.2f ms (%d pages)\n",
                        askUs / counted / 1000, replyUs / counted / 1000, turnUs / counted / 1000, counted);
    }
    window->mnuReturn_Click();
    QApplication::processEvents();
    ws::setUi(nullptr);
    return r;
}

void report(const char *name, const Result &r, double goal)
{
    std::printf("%-8s wall %9.0f ms  floor %9.0f ms  measured / floor %.4f (goal <= %.2f)  "
                "GUI-thread CPU %7.0f ms = %.2f %% of wall (goal <= 5 %%)  process CPU incl. emulator %7.0f ms  "
                "lines %d %s\n",
                name, r.wallMs, r.floorMs, r.wallMs / r.floorMs, goal, r.threadCpuMs, 100 * r.threadCpuMs / r.wallMs,
                r.processCpuMs, r.lines, r.ok ? "ok" : "INCOMPLETE");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int pages = 2047;
    bool paced = true, unpaced = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc)
            pages = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--paced-only"))
            unpaced = false;
        else if (!std::strcmp(argv[i], "--unpaced-only"))
            paced = false;
    }
    if (pages < 1 || pages > 2047)
        pages = 2047;

    QApplication app(argc, argv);
    bench::BenchShell shell;

    std::printf("download of %d data pages (%d requests)\n", pages, pages == 2047 ? 2048 : pages + 2);
    bool allOk = true;
    if (unpaced) {
        const Result r = run(pages, false, shell.folder());
        report("unpaced", r, 1.05);
        allOk &= r.ok;
    }
    if (paced) {
        const Result r = run(pages, true, shell.folder());
        report("paced", r, 1.01);
        allOk &= r.ok;
    }
    return allOk ? 0 : 1;
}
