// The Configuration window's read of the Kestrava emulator, from the window's
// opening to "Read completed!": on a line answering at once, paced like a
// 19200 baud cable (--paced), or with every reply held back as a slow link
// holds it (--late MS, paced). Wall time is set against the floor the line
// allows (see FloorMs), so that the ratio shows what the program adds. One
// read a run: time several runs of the whole program side by side.
//
// With --one-late MS, five reads in a row on one paced line: a clean one,
// one in which a single reply comes MS late, and three clean ones. The
// third after the slow one must be back at the pace of the first (goal:
// within 1.25 times it): one slow answer slows the next two reads at most.
//
//   bench_configuration_read [--paced] [--late MS] [--one-late MS]
#include "bench_support.h"
#include "emulator.h"
#include "faults.h"
#include "workstation/core/configuration_window.h"
#include "workstation/rules/device_protocol.h"
#include "workstation/rules/eeprom_map.h"
#include "workstation/rules/reply_latency.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The least time a read can take: two sweeps (a read is taken from two that
// agree), each of one request per cell ('r', 12 ms, the cell), answered once
// the cell byte is in, the reply held back lateMs, and both bytes' time on a
// paced line; after each sweep the line must stay quiet for twice the
// slowest reply, at least the floor of that wait.
double FloorMs(bool paced, int lateMs)
{
    const double byteMs = paced ? 10 * 1000.0 / kestrava::Emulator::kLineBaud : 0; // 8N1: ten bit times
    const double cells = double(ws::SweepCells().size());
    const double exchangeMs = ws::StandardByteGapMs + 2 * byteMs + lateMs;
    const double quietMs = std::clamp(2.0 * lateMs, double(ws::ReplyLatency::QuietFloorMs),
                                      double(ws::ReplyLatency::QuietCeilingMs));
    return 2 * (cells * exchangeMs + quietMs);
}

struct Result {
    double wallMs = 0, threadCpuMs = 0;
    bool ok = false;
};

// One read: the window's opening (no window yet) or its File > Read.
Result readOnce(ws::Main *main, ws::Configuration *window)
{
    bench::BenchUi ui(QStringLiteral("Read completed!"));
    ws::setUi(&ui);
    Result r;
    const double cpu0 = bench::threadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    ui.loop = &loop;
    if (window)
        window->mnuRead_Click();
    else
        main->mnuConfiguration_Click(); // opens the window, which starts reading
    QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit); // a read that never ends
    if (!ui.completed)
        loop.exec();
    ui.loop = nullptr;
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.threadCpuMs = (bench::threadCpuSeconds() - cpu0) * 1000;
    r.ok = ui.completed && ui.shown.size() == 1;
    for (const QString &text : ui.shown)
        if (text != ui.done)
            std::fprintf(stderr, "shown: %s\n", qPrintable(text));
    if (!ui.completed)
        std::fprintf(stderr, "the read did not complete\n");
    ws::setUi(nullptr);
    return r;
}

Result run(ws::Main *main, bool paced, int lateMs)
{
    kestrava::Emulator emu;
    if (paced)
        emu.setPacing(kestrava::Emulator::kLineBaud);
    if (lateMs > 0)
        emu.injectFault({.kind = kestrava::FaultKind::Delay, .times = 1000000, .amount = lateMs});
    qputenv("COM1", QByteArray::fromStdString(emu.portPath()));
    ws::CommPortNumber = 1;
    return readOnce(main, nullptr);
}

ws::Configuration *openedConfiguration()
{
    for (QMdiSubWindow *sub : ws::Frame()->area()->subWindowList())
        if (auto *c = qobject_cast<ws::Configuration *>(sub->widget()))
            return c;
    return nullptr;
}

int runOneLate(ws::Main *main, int lateMs)
{
    kestrava::Emulator emu;
    emu.setPacing(kestrava::Emulator::kLineBaud);
    qputenv("COM1", QByteArray::fromStdString(emu.portPath()));
    ws::CommPortNumber = 1;
    std::vector<double> wallMs;
    ws::Configuration *window = nullptr;
    for (int n = 0; n < 5; ++n) {
        if (n == 1)
            emu.injectFault({.kind = kestrava::FaultKind::Delay, .amount = lateMs, .onlyCommand = 'r', .onlyAddress = 30});
        const Result r = readOnce(main, window);
        if (!r.ok)
            return 1;
        wallMs.push_back(r.wallMs);
        window = window ? window : openedConfiguration();
    }
    std::printf("reads (ms): clean %.0f, one reply %d ms late %.0f, then %.0f %.0f %.0f; third after / clean %.3f "
                "(goal <= 1.25)\n",
                wallMs[0], lateMs, wallMs[1], wallMs[2], wallMs[3], wallMs[4], wallMs[4] / wallMs[0]);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bool paced = false;
    int late = 0, oneLate = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--paced"))
            paced = true;
        else if (!std::strcmp(argv[i], "--late") && i + 1 < argc)
            late = std::max(0, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--one-late") && i + 1 < argc)
            oneLate = std::max(1, std::atoi(argv[++i]));
    }
    paced |= late > 0;
    QApplication app(argc, argv);
    bench::BenchShell shell;
    if (oneLate > 0)
        return runOneLate(shell.main, oneLate);
    const Result r = run(shell.main, paced, late);
    const double floor = FloorMs(paced, late);
    const double goal = late > 0 ? 1.05 : 1.20; // on a cable each of the 106 exchanges costs a receive event
    std::printf("%s, replies %d ms late: wall %.0f ms  floor %.0f ms  measured / floor %.3f (goal <= %.2f)  "
                "GUI-thread CPU %.1f %% of wall  %s\n",
                paced ? "paced" : "unpaced", late, r.wallMs, floor, r.wallMs / floor, goal,
                100 * r.threadCpuMs / r.wallMs, r.ok ? "ok" : "INCOMPLETE");
    return r.ok ? 0 : 1;
}
