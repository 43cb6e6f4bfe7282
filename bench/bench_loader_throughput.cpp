// Programs and verifies a full PIC18F452 image (every word below the
// bootloader and all 256 EEPROM bytes) through the bootloader emulator, paced
// at 115200 baud and unpaced, and compares wall time with the line's wire time
// (bytes both ways / 11,520 B/s) and the loader thread's CPU time with wall time.
//   bench_loader_throughput [--unpaced-only] [--quick]
#include "bootloader_emulator.h"
#include "device_ops.h"
#include "loader_state.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

using namespace pintra;

namespace {

class QuietUi final : public LoaderUi {
public:
    ReportAnswer messageBox(const QString &, const QString &text, ReportButtons, ReportIcon) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        ++boxes;
        return ReportAnswer::Cancel;
    }
    void writeStdout(const QString &text) override { std::fputs(qPrintable(text), stderr); }
    void beep(BeepKind) override {}
    int boxes = 0;
};

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Figures {
    double wall, cpu;
    uint64_t bytes;
    size_t exchanges;  // command lines and wake-ups the target received
};

template <typename Op> Figures measure(bootemu::BootloaderEmulator &emu, Op op, bool &ok)
{
    const uint64_t before = emu.bytesReceived() + emu.bytesSent();
    emu.clearLog();
    const double cpu0 = threadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    ok = op();
    const auto t1 = std::chrono::steady_clock::now();
    const double cpu = threadCpuSeconds() - cpu0;
    // Let the emulator count the last bytes it wrote.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return {std::chrono::duration<double>(t1 - t0).count(), cpu, emu.bytesReceived() + emu.bytesSent() - before,
            emu.commands().size()};
}

void print(const char *what, bool paced, const Figures &f)
{
    const double wire = double(f.bytes) / 11520.0;
    // Time beyond the wire per exchange: the turnaround of loader, terminal and target.
    const double extra = (paced ? f.wall - wire : f.wall) / double(std::max<size_t>(f.exchanges, 1)) * 1e6;
    std::printf("%-8s %-8s bytes %8llu  wire %7.2f s  wall %7.2f s  wall/wire %5.3f  cpu %6.2f s  cpu/wall %5.1f %%"
                "  exchanges %6zu  %s %4.0f us each\n",
                what, paced ? "paced" : "unpaced", static_cast<unsigned long long>(f.bytes), wire, f.wall,
                f.wall / wire, f.cpu, 100.0 * f.cpu / f.wall, f.exchanges, paced ? "beyond wire" : "round trip",
                extra);
}

bool run(bool paced, long words)
{
    bootemu::Config config;
    config.deviceCode = 67;
    config.paced = paced;
    config.baud = 115200;
    bootemu::BootloaderEmulator emu(config);
    if (!emu.start()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return false;
    }
    qputenv("COM1", QByteArray::fromStdString(emu.portPath()));
    state().PortIndex = 0;
    state().BaudRate = 115200;
    ClearImages();
    for (long k = 0; k < words; ++k) CodeImage[size_t(k)] = int32_t((k * 2654435761u) & 0xFFFF);
    for (int i = 0; i < 256; ++i) DataImage[size_t(i)] = (i * 7) & 0xFF;

    TDeviceForm form;
    bool ok = false;
    const Figures program = measure(emu, [&] { return form.ProgramDevice(); }, ok);
    if (!ok) return false;
    print("program", paced, program);
    const Figures verify = measure(emu, [&] { return form.VerifyDevice(); }, ok);
    if (!ok) return false;
    print("verify", paced, verify);
    const Figures both{program.wall + verify.wall, program.cpu + verify.cpu, program.bytes + verify.bytes,
                       program.exchanges + verify.exchanges};
    print("total", paced, both);
    emu.stop();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool unpacedOnly = false, quick = false;
    for (int i = 1; i < argc; ++i) {
        unpacedOnly = unpacedOnly || std::strcmp(argv[i], "--unpaced-only") == 0;
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
    }
    QuietUi ui;
    setLoaderUi(&ui);
    const long words = quick ? 2048 : 16384 - 256;
    std::printf("PIC18F452 image: %ld code words, 256 EEPROM bytes; line 115200 baud 8N1 (11,520 B/s)\n", words);
    bool ok = run(false, words);
    if (!unpacedOnly) ok = run(true, words) && ok;
    setLoaderUi(nullptr);
    return ok && ui.boxes == 0 ? 0 : 1;
}
