// bootloader-emulator: a PIC serial bootloader on a pseudo-terminal, for
// trying the loader without hardware. Prints the terminal's path and every
// line exchanged, except the wake-up polls a sleeping target lets pass (a
// loader sends some 100 a second): their wait is printed once, when it
// begins; type "reset" and Enter to press the target's reset button.
#include "bootloader_emulator.h"
#include "device_models.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

// What the terminal shows: every line exchanged, but of a run of wake-up
// polls that the sleeping target lets pass only the first, with what it
// waits for, so that what the user types (reset) stays readable. Lines come
// from the emulator's thread and the reset from the main one.
class Terminal {
public:
    explicit Terminal(bootemu::WakeUp wakeUp) : m_wakeUp(wakeUp) {}

    void line(const bootemu::LogLine &l)
    {
        std::lock_guard lock(m_mutex);
        if (l.unanswered) {
            // A poll after a second without one begins a new wait (the
            // loader gave up and tried again).
            const bool newWait = !m_waiting || l.seconds - m_lastPollSeconds > 1.0;
            m_lastPollSeconds = l.seconds;
            if (!newWait) {
                ++m_polls;
                return;
            }
            m_waiting = true;
            m_polls = 1;
            std::printf("%10.4f <- * %s\n", l.seconds, waitText());
        } else {
            m_waiting = false;
            std::printf("%10.4f %s %s\n", l.seconds, l.fromLoader ? "<-" : "->", l.text.c_str());
        }
        std::fflush(stdout);
    }

    void resetPressed()
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting)
            std::printf("reset pressed (after %ld unanswered wake-up polls)\n", m_polls);
        else
            std::puts("reset pressed");
        std::fflush(stdout);
        m_waiting = false;
        m_polls = 0;
    }

private:
    const char *waitText() const
    {
        switch (m_wakeUp) {
        case bootemu::WakeUp::AfterResetDialog:
            return "(the target sleeps: it answers no wake-up poll until you type reset and Enter here; "
                   "its polls are not shown)";
        case bootemu::WakeUp::AfterReset:
            return "(the target sleeps until its reset pulse; its polls are not shown)";
        default:
            return "(the target sleeps and answers no wake-up poll; its polls are not shown)";
        }
    }

    std::mutex m_mutex;
    bootemu::WakeUp m_wakeUp;
    bool m_waiting = false;
    double m_lastPollSeconds = 0;
    long m_polls = 0;
};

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

    Terminal terminal(config.wakeUp); // outlives the emulator, whose thread prints through it
    bootemu::BootloaderEmulator emulator(config);
    emulator.setLogSink([&terminal](const bootemu::LogLine &l) { terminal.line(l); });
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
                    terminal.resetPressed();
                }
            }
        }
    }
    emulator.stop();
    return 0;
}
