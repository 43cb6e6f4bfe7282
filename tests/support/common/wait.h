// Waiting in tests: pump Qt events until a condition holds or a generous
// deadline passes. No fixed sleeps.
#pragma once

#include <functional>

namespace testsupport {

// How long a test waits for something that must happen (a reply, a message,
// a window, a file, a child's end). A passing run never waits this long: it
// only bounds a broken one, so it is far beyond what a slow, busy machine
// takes, and well inside ctest's limit for a case.
inline constexpr int HangMs = 120000;

// Processes events until cond() is true; returns false after timeoutMs.
bool waitUntil(const std::function<bool()> &cond, int timeoutMs = HangMs);

// Processes events for about ms milliseconds (for "nothing else happens" checks).
void pumpFor(int ms);

} // namespace testsupport
