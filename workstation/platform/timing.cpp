#include "workstation/platform/timing.h"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace ws {

void Delay(int32_t ms)
{
    if (ms <= 0)
        return;
#ifdef __linux__
    // The kernel may wake a sleeper late by the thread's timer slack, so
    // that 12 ms between command bytes would be nearer 12.2: a wait that
    // ends when it should keeps the line as busy as the device allows.
    thread_local const bool tightSlack = prctl(PR_SET_TIMERSLACK, 1UL) == 0;
    (void)tightSlack;
#endif
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_until(until);
}

int64_t PerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace ws
