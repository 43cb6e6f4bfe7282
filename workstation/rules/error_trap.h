// The one error trap of the workstation. A procedure that traps its errors
// runs its body through Trap: a run-time error (or any other exception, as
// number 51 with its text) first undoes what the procedure names (pointer
// back, check mark off), then goes to the error reporter under the
// procedure's name as Source and, as Screen, screen() at that moment; nothing
// escapes. The error log installs itself as the reporter (error_log.h); with
// none installed, as in programs of the plain rules alone, the error is
// dropped and the procedure still leaves.
#pragma once

#include <QString>
#include <functional>

namespace ws {

using ErrorReporter = void (*)(int number, const QString &source, const QString &screen, const QString &description);

// Where trapped errors go from now on (nullptr: nowhere).
void InstallErrorReporter(ErrorReporter reporter);

// Runs body; returns false when an error was trapped and reported.
bool Trap(const QString &source, const std::function<QString()> &screen, const std::function<void()> &body,
          const std::function<void()> &undo = {});

} // namespace ws
