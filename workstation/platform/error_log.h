// The common error reporter: an entry in "error.log" of the "Logs" folder
// (program_folders.h), then a box with Retry (carry on) and Cancel (end the
// program). When the log cannot be written, its own failure message still
// carries the entry it was reporting. It is the reporter of the error trap
// (error_trap.h) in every program that links it.
#pragma once

#include "common/runtime_error.h"
#include "workstation/rules/error_trap.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace ws {

void SimpleErrorHandler(int Number, const QString &Source, const QString &Screen, const QString &Description);
inline void SimpleErrorHandler(const RuntimeError &e, const QString &Source, const QString &Screen)
{
    SimpleErrorHandler(e.number(), Source, Screen, e.description());
}

// Lines 2 to 8 of an entry ("Date: " … "Version: "), joined by CR LF.
QString ErrorEntryText(int number, const QString &source, const QString &screen, const QString &description,
                       const QDateTime &when);

// "dd/mm/yyyy hh:mm:ss am/pm" on a 12-hour clock.
QString LogDateText(const QDateTime &when);

// "" when there is no Logs folder that can be written.
QString ErrorLogPath();

// The caption of the window active at this moment ("" when none is); the
// Screen text of window procedures.
QString ActiveScreen();

// The error trap (error_trap.h) of a window procedure: Screen = ActiveScreen().
bool Trap(const QString &source, const std::function<void()> &body);

} // namespace ws
