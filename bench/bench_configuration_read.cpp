// The Configuration window's read of the Kestrava emulator, from the window's
// opening to "Read completed!": on a line answering at once, paced like a
// 19200 baud cable, and with every reply held back as a slow link holds it.
// Wall time is set against the floor the line allows (see FloorMs), so that
// the ratio shows what the program adds.
//
//   bench_configuration_read [--runs N] [--late MS]
#include "bench_support.h"
#include "emulator.h"
#include "faults.h"
#include "workstation/core/configuration_window.h"
#include "workstation/core/mdi_form.h"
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
#include <vector>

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

Result run(ws::Main *main, bool paced, int lateMs)
{
    kestrava::Emulator emu;
    if (paced)
        emu.setPacing(kestrava::Emulator::kLineBaud);
    if (lateMs > 0)
        emu.injectFault({.kind = kestrava::FaultKind::Delay, .times = 1000000, .amount = lateMs});
    qputenv("COM1", QByteArray::fromStdString(emu.portPath()));
    ws::CommPortNumber = 1;
    bench::BenchUi ui(QStringLiteral("Read completed!"));
    ws::setUi(&ui);

    Result r;
    const double cpu0 = bench::threadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    ui.loop = &loop;
    main->mnuConfiguration_Click(); // opens the window, which starts reading
    QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit); // a read that never ends
    if (!ui.completed)
        loop.exec();
    ui.loop = nullptr;
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.threadCpuMs = (bench::threadCpuSeconds() - cpu0) * 1000;
    r.ok = ui.completed && ui.shown.size() == 1;
    for (QMdiSubWindow *sub : ws::Frame()->area()->subWindowList())
        if (auto *c = qobject_cast<ws::Configuration *>(sub->widget()))
            c->mnuReturn_Click();
    QApplication::processEvents();
    ws::setUi(nullptr);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 3, late = 200;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--late") && i + 1 < argc)
            late = std::max(0, std::atoi(argv[++i]));
    }
    QApplication app(argc, argv);
    bench::BenchShell shell;

    const struct { const char *name; bool paced; int lateMs; double goal; } lines[] = {
        {"unpaced", false, 0, 1.10}, {"paced", true, 0, 1.10}, {"late", true, late, 1.05}};
    bool allOk = true;
    for (const auto &line : lines) {
        std::vector<double> walls;
        double cpu = 0;
        for (int k = 0; k < runs; ++k) {
            const Result r = run(shell.main, line.paced, line.lateMs);
            allOk &= r.ok;
            walls.push_back(r.wallMs);
            cpu += r.threadCpuMs;
        }
        std::sort(walls.begin(), walls.end());
        const double floor = FloorMs(line.paced, line.lateMs);
        std::printf("%-8s replies %3d ms late  wall min %7.0f median %7.0f ms  floor %7.0f ms  "
                    "min / floor %.3f (goal <= %.2f)  GUI-thread CPU %.1f %% of wall\n",
                    line.name, line.lateMs, walls.front(), walls[walls.size() / 2], floor, walls.front() / floor,
                    line.goal, 100 * cpu / (walls.front() * runs));
        std::fflush(stdout);
    }
    return allOk ? 0 : 1;
}
