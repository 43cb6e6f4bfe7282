/*
 * Holds the single installed reporter. Trap runs a body under try/catch, turning a RuntimeError or
 * any std::exception into an undo call and then a report, and returns whether the body finished.
 */
#include "workstation/rules/error_trap.h"

#include "common/runtime_error.h"

#include <exception>

namespace ws {

namespace {

ErrorReporter g_reporter = nullptr;

void report(const std::function<void()> &undo, int number, const QString &source,
            const std::function<QString()> &screen, const QString &description)
{
    // undo runs before screen() is evaluated, and screen() runs only when a reporter is installed.
    if (undo)
        undo();
    if (g_reporter)
        g_reporter(number, source, screen(), description);
}

} // namespace

void InstallErrorReporter(ErrorReporter reporter) { g_reporter = reporter; }

bool Trap(const QString &source, const std::function<QString()> &screen, const std::function<void()> &body,
          const std::function<void()> &undo)
{
    try {
        body();
        return true;
    } catch (const RuntimeError &e) {
        report(undo, e.number(), source, screen, e.description());
    } catch (const std::exception &e) {
        report(undo, err::InternalError, source, screen, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace ws
