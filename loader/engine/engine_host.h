// What the bootloader engine needs from whoever runs it: a place to show
// progress, a moment for the user interface to breathe while the engine
// waits (that is where Cancel is clicked), a time source for the time-outs,
// the reset dialog, the Options marks and the reports. Every member has a
// plain default (no window, a steady clock, the loader's reports), so a host
// overrides only what it shows.
#pragma once

#include "loader/platform/loader_report.h"

#include <QString>
#include <chrono>

namespace pintra {

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Progress of an operation: its caption, the bar at 0 of 0..100, shown.
    virtual void showProgress(const QString &caption);
    virtual void setProgress(int percent);
    // The operation is over (done or failed): the progress goes away.
    virtual void closeProgress();
    // An erase can't be cancelled: Cancel is disabled meanwhile.
    virtual void setCancelEnabled(bool enabled);
    // Lets the user interface process what is pending. A Cancel given here
    // calls BootloaderEngine::Cancel; a tick of the host's timer sets
    // TargetInfo.TimedOut.
    virtual void breathe();

    // Time-outs of the waits: one at a time. Starting one clears
    // TargetInfo.TimedOut; timedOut() is true (and the flag set) once ms
    // have passed, never earlier; stopping one keeps it from ending.
    virtual void startTimeOut(int ms);
    virtual bool timedOut();
    virtual void stopTimeOut();

    // The target answered neither wake-up: the user is asked to reset it
    // while the wake-up character goes out. True when the target answered,
    // false when the user gave up (nothing is reported).
    virtual bool waitForReset();

    // Whether program and verify handle the code and the data image.
    virtual bool programCode() const;
    virtual bool programData() const;

    // A message of the loader; the answer of a question.
    virtual ReportAnswer report(LoaderMessage m, long a = 0, long b = 0, long c = 0);
    // A verify difference: true when the user wants to go on.
    virtual bool askToContinue(LoaderMessage difference, long address, long read, long want);
    // An information text built at run time (the target information).
    virtual void showInformation(const QString &title, const QString &text);

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_deadline = Clock::time_point::max();
};

} // namespace pintra
