/*
 * Supplies EngineHost's plain defaults. Progress, Cancel and breathe do nothing, and the time-out
 * is a steady-clock deadline whose end latches TargetInfo.TimedOut. The reset wait never succeeds,
 * both images are always handled, and every question goes through the loader's Report, so a host
 * overrides only the members it shows.
 */
#include "loader/engine/engine_host.h"

#include "loader/rules/images.h"

namespace pintra {

void EngineHost::showProgress(const QString &) {}
void EngineHost::setProgress(int) {}
void EngineHost::closeProgress() {}
void EngineHost::setCancelEnabled(bool) {}
void EngineHost::breathe() {}

void EngineHost::startTimeOut(int ms)
{
    TargetInfo.TimedOut = 0;
    m_deadline = Clock::now() + std::chrono::milliseconds(ms);
}

bool EngineHost::timedOut()
{
    // The flag latches: once set it stays true until the next startTimeOut clears it, even after
    // stopTimeOut has moved the deadline to the far future.
    if (!TargetInfo.TimedOut && Clock::now() >= m_deadline) TargetInfo.TimedOut = 1;
    return TargetInfo.TimedOut != 0;
}

void EngineHost::stopTimeOut() { m_deadline = Clock::time_point::max(); }

// Nobody to press reset: the target stays silent.
bool EngineHost::waitForReset() { return false; }

bool EngineHost::programCode() const { return true; }
bool EngineHost::programData() const { return true; }

ReportAnswer EngineHost::report(LoaderMessage m, long a, long b, long c) { return Report(m, a, b, c); }

bool EngineHost::askToContinue(LoaderMessage difference, long address, long read, long want)
{
    // Only an Ok answer counts as going on; any other answer stops the verify.
    return report(difference, address, read, want) == ReportAnswer::Ok;
}

void EngineHost::showInformation(const QString &title, const QString &text)
{
    ReportText(title, text, ReportIcon::Information);
}

} // namespace pintra
