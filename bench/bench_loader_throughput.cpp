// Programs and verifies a full PIC18F452 image (every word below the
// bootloader and all 256 EEPROM bytes) through the bootloader emulator, paced
// at 115200 baud and unpaced, and compares wall time with the line's wire time
// (bytes both ways / 11,520 B/s) and the loader thread's CPU time with wall time.
// In the same run a minimal blocking client (plain termios, no Qt) replays the
// very exchanges the loader made against a fresh emulator of the same kind; the
// loader's time per exchange is printed as a ratio of the client's.
//   bench_loader_throughput [--unpaced-only] [--quick] [--rounds=N]
#include "bootloader_emulator.h"
#include "loader/rules/loader_state.h"
#include "loader/ui/device_ops.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The client: one blocking exchange at a time. A wake-up '*' waits for its
// one-character answer, "g" for none, every other command line for a line.
class BlockingClient {
public:
    explicit BlockingClient(const std::string &path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) return;
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~BlockingClient()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    bool exchange(const std::string &command)
    {
        const bool wake = command == "*";
        const std::string out = wake ? command : command + "\n";
        if (::write(m_fd, out.data(), out.size()) != ssize_t(out.size())) return false;
        if (command == "g") return true;
        char buffer[64];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) return false;
            if (wake || std::memchr(buffer, '\n', size_t(n))) return true;
        }
    }

private:
    int m_fd = -1;
};

Figures replay(const bootemu::Config &config, const std::vector<std::string> &exchanges, bool &ok)
{
    bootemu::BootloaderEmulator emu(config);
    ok = emu.start();
    if (!ok) return {};
    BlockingClient client(emu.portPath());
    ok = client.ok();
    if (!ok) return {};
    return measure(emu, [&] {
        for (const std::string &e : exchanges)
            if (!client.exchange(e)) return false;
        return true;
    }, ok);
}

void printRatio(const Figures &loader, const Figures &client)
{
    const double loaderEach = loader.wall / double(std::max<size_t>(loader.exchanges, 1)) * 1e6;
    const double clientEach = client.wall / double(std::max<size_t>(client.exchanges, 1)) * 1e6;
    std::printf("         loader %6.1f us/exchange (cpu %5.1f us)  blocking client %6.1f us/exchange (cpu %5.1f us)"
                "  ratio %5.2f\n",
                loaderEach, loader.cpu / double(std::max<size_t>(loader.exchanges, 1)) * 1e6, clientEach,
                client.cpu / double(std::max<size_t>(client.exchanges, 1)) * 1e6, loaderEach / clientEach);
}

struct LoaderRound {
    Figures program, verify, both;
    std::vector<std::string> exchanges;
};

bool loaderRound(const bootemu::Config &config, long words, LoaderRound &round)
{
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
    round.program = measure(emu, [&] { return form.ProgramDevice(); }, ok);
    if (!ok) return false;
    round.exchanges = emu.commands();
    round.verify = measure(emu, [&] { return form.VerifyDevice(); }, ok);
    if (!ok) return false;
    const std::vector<std::string> verifyExchanges = emu.commands();
    round.exchanges.insert(round.exchanges.end(), verifyExchanges.begin(), verifyExchanges.end());
    const Figures &p = round.program, &v = round.verify;
    round.both = {p.wall + v.wall, p.cpu + v.cpu, p.bytes + v.bytes, p.exchanges + v.exchanges};
    return true;
}

// Loader and client take turns, rounds times each; the best round of each
// is printed (a shared machine only ever makes a round slower).
bool run(bool paced, long words, int rounds)
{
    bootemu::Config config;
    config.deviceCode = 67;
    config.paced = paced;
    config.baud = 115200;
    LoaderRound best, round;
    Figures bestClient{};
    for (int r = 0; r < rounds; ++r) {
        if (!loaderRound(config, words, round)) return false;
        if (r == 0 || round.both.wall < best.both.wall) best = round;
        bool ok = false;
        const Figures client = replay(config, round.exchanges, ok);
        if (!ok) {
            std::fprintf(stderr, "the blocking client's replay failed\n");
            return false;
        }
        if (r == 0 || client.wall < bestClient.wall) bestClient = client;
    }
    print("program", paced, best.program);
    print("verify", paced, best.verify);
    print("total", paced, best.both);
    print("client", paced, bestClient);
    printRatio(best.both, bestClient);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool unpacedOnly = false, quick = false;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        unpacedOnly = unpacedOnly || std::strcmp(argv[i], "--unpaced-only") == 0;
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    QuietUi ui;
    setLoaderUi(&ui);
    const long words = quick ? 2048 : 16384 - 256;
    std::printf("PIC18F452 image: %ld code words, 256 EEPROM bytes; line 115200 baud 8N1 (11,520 B/s)\n", words);
    std::printf("best of %d rounds unpaced, 1 paced\n", rounds);
    bool ok = run(false, words, rounds);
    if (!unpacedOnly) ok = run(true, words, 1) && ok;
    setLoaderUi(nullptr);
    return ok && ui.boxes == 0 ? 0 : 1;
}
