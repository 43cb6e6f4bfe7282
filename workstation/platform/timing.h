// Time as the programs read it: a wait that blocks the thread and the
// performance counter.
#pragma once

#include <cstdint>

namespace ws {

// Blocks the thread for ms milliseconds without processing any event; the
// open serial ports go on taking what reaches them, stamped as it comes.
void Delay(int32_t ms);

// Performance counter (nanoseconds of the steady clock).
int64_t PerformanceCounter();
inline constexpr int64_t PerformanceFrequency = 1000000000;

} // namespace ws
