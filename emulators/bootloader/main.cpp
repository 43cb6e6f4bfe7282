// bootloader-emulator: a PIC serial bootloader on a pseudo-terminal, for
// trying the loader without hardware. Prints the terminal's path and every
// line exchanged; type "reset" and Enter to press the target's reset button.
#include "bootloader_emulator.h"
#include "device_models.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void usage()
{
    std::puts("usage: bootloader-emulator [--device NAME|CODE] [--legacy] [--status-address HEX]\n"
              "                           [--wake first|reset|manual|never] [--pace] [--baud N]\n"
              "                           [--link PATH]\n"
              "  --device   a device the emulator knows (default PIC16F877)\n"
              "  --legacy   a version 1.0 bootloader that does not tell its device\n"
              "  --wake     first: answers the first '*'; reset: only after the reset pulse;\n"
              "             manual: only after you type \"reset\"; never: a silent target\n"
              "  --pace     take the line's byte time for every byte read and written\n"
              "  --link     make a symbolic link to the terminal (e.g. export COM1=PATH)");
}

} // namespace

int main(int argc, char **argv)
{
    bootemu::Config config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--device" && next) {
            const bootemu::DeviceModel *m = bootemu::findModel(std::string_view(next));
            if (!m) m = bootemu::findModel(std::atoi(next));
            if (!m) {
                std::fprintf(stderr, "unknown device %s\n", next);
                return 2;
            }
            config.deviceCode = m->code;
            ++i;
        } else if (arg == "--legacy") {
            config.legacyBootloader = true;
        } else if (arg == "--status-address" && next) {
            config.statusAddress = std::strtol(next, nullptr, 16);
            ++i;
        } else if (arg == "--wake" && next) {
            const std::string w = next;
            config.wakeUp = w == "reset" ? bootemu::WakeUp::AfterReset
                          : w == "manual" ? bootemu::WakeUp::AfterResetDialog
                          : w == "never" ? bootemu::WakeUp::Never
                                         : bootemu::WakeUp::FirstStar;
            ++i;
        } else if (arg == "--pace") {
            config.paced = true;
        } else if (arg == "--baud" && next) {
            config.baud = std::atoi(next);
            ++i;
        } else if (arg == "--link" && next) {
            config.linkPath = next;
            ++i;
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    bootemu::BootloaderEmulator emulator(config);
    emulator.setLogSink([](const bootemu::LogLine &l) {
        std::printf("%10.4f %s %s\n", l.seconds, l.fromLoader ? "<-" : "->", l.text.c_str());
        std::fflush(stdout);
    });
    if (!emulator.start()) {
        std::perror("bootloader-emulator: no pseudo-terminal");
        return 1;
    }
    std::printf("bootloader emulator on %s%s%s (code %d, status address %04lX)\n", emulator.portPath().c_str(),
                config.linkPath.empty() ? "" : ", linked at ", config.linkPath.c_str(), config.deviceCode,
                emulator.statusAddress());
    std::fflush(stdout);

    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::string input;
    while (!g_stop) {
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        if (::poll(&pfd, 1, 200) > 0 && (pfd.revents & POLLIN)) {
            char buffer[128];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                ::pause();  // no more input: run until a signal
                continue;
            }
            input.append(buffer, size_t(n));
            for (size_t nl; (nl = input.find('\n')) != std::string::npos; input.erase(0, nl + 1)) {
                if (input.compare(0, 5, "reset") == 0) {
                    emulator.pressReset();
                    std::puts("reset pressed");
                }
            }
        }
    }
    emulator.stop();
    return 0;
}
