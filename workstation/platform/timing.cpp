#include "workstation/platform/timing.h"

#include "workstation/platform/mscomm.h"

#include <chrono>

namespace ws {

void Delay(int32_t ms)
{
    if (ms <= 0)
        return;
    // No event runs, but what reaches an open port meanwhile is taken from
    // the driver and stamped as it comes, not when the program next looks.
    MSComm::WatchPortsUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

int64_t PerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace ws
