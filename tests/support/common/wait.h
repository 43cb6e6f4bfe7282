// Waiting in tests: pump Qt events until a condition holds or a generous
// deadline passes. No fixed sleeps.
#pragma once

#include <functional>

namespace testsupport {

// Processes events until cond() is true; returns false after timeoutMs.
bool waitUntil(const std::function<bool()> &cond, int timeoutMs = 10000);

// Processes events for about ms milliseconds (for "nothing else happens" checks).
void pumpFor(int ms);

} // namespace testsupport
