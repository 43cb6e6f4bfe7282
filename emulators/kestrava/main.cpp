// kestrava-emulator: the Kestrava logger on a pseudo-terminal, for trying
// the workstation without the device. Prints the port path and serves until
// SIGINT or SIGTERM.
#include "emulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// What --demo loads unless --linear or --bin chooses another recording:
// about 44 minutes at 15 samples a second, a button push every 5 minutes.
constexpr int kDemoPages = 300;
constexpr int kDemoPushEvery = 4500;

void usage(const char *program)
{
    std::printf("usage: %s [--link PATH] [--pace] [--log] [--linear N | --bin N] [--sweep] [--demo]\n"
                "  --link PATH  make a symbolic link to the port at PATH (removed at exit)\n"
                "  --pace       pace the line like a 19200 baud cable, both ways\n"
                "  --log        print every command received and every byte sent\n"
                "  --linear N   memory holds a linear recording of both angles, N pages\n"
                "  --bin N      memory holds a bin (histogram) recording, N pages\n"
                "  --sweep      angles and accelerations move slowly instead of standing level\n"
                "  --demo       --sweep, and memory holds a linear recording of both angles\n"
                "               over %d pages with button pushes (unless --linear or --bin)\n",
                program, kDemoPages);
}

bool pageCountArg(const char *text, int &out)
{
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Rejects empty text, trailing characters ("12x"), negatives and anything above kPageCount-1,
    // which leaves room for the session page in front of the data pages.
    if (end == text || *end != '\0' || n < 0 || n > kestrava::kPageCount - 1)
        return false;
    out = static_cast<int>(n);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    kestrava::EmulatorOptions options;
    bool log = false, sweep = false, demo = false;
    int linearPages = -1, binPages = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // An option that needs a value but has none, or has an invalid page count, falls through
        // to the last branch. That branch prints usage and exits with 2.
        if (arg == "--link" && hasValue) {
            options.linkPath = argv[++i];
        } else if (arg == "--pace") {
            options.paceBaud = kestrava::Emulator::kLineBaud;
        } else if (arg == "--log") {
            log = true;
        } else if (arg == "--linear" && hasValue && pageCountArg(argv[i + 1], linearPages)) {
            ++i;
        } else if (arg == "--bin" && hasValue && pageCountArg(argv[i + 1], binPages)) {
            ++i;
        } else if (arg == "--sweep") {
            sweep = true;
        } else if (arg == "--demo") {
            // --demo turns on the sweep as well.
            demo = sweep = true;
        } else {
            usage(argv[0]);
            // Only --help and -h exit with 0 after printing usage.
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // The signals are taken by sigwait below; block them before the
    // emulator's thread starts so that it inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        kestrava::Emulator emulator(options);
        if (log) {
            // Log lines are stamped in milliseconds since the listener was set, with microsecond
            // resolution.
            const std::int64_t startUs = kestrava::Emulator::nowUs();
            emulator.setListener([startUs](const std::string &line) {
                const double ms = (kestrava::Emulator::nowUs() - startUs) / 1000.0;
                std::printf("%10.3f ms  %s\n", ms, line.c_str());
                std::fflush(stdout);
            });
        }
        // --linear wins over --bin, and either one wins over --demo's recording. The linear
        // recording is channel 3 with button pushes at samples 100, 400 and 900.
        if (linearPages >= 0)
            emulator.loadRecording(kestrava::makeLinearRecording(3, linearPages, {100, 400, 900}));
        else if (binPages >= 0)
            emulator.loadRecording(kestrava::makeBinRecording(binPages));
        else if (demo)
            emulator.loadRecording(kestrava::makeDemoRecording(kDemoPages, kDemoPushEvery));
        emulator.setSweep(sweep);
        std::printf("Kestrava emulator on %s", emulator.portPath().c_str());
        if (!options.linkPath.empty())
            std::printf(" (link %s)", options.linkPath.c_str());
        std::printf("\n");
        std::fflush(stdout);
        int received = 0;
        // Blocks until SIGINT or SIGTERM arrives. Leaving the try block then destroys the emulator
        // before main returns 0.
        sigwait(&stopSignals, &received);
    } catch (const std::exception &e) {
        // Any std::exception, including a failure to create the emulator, ends the program with
        // exit code 1.
        std::fprintf(stderr, "kestrava-emulator: %s\n", e.what());
        return 1;
    }
    return 0;
}
