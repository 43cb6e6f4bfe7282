// The launch of a logging session. It has no window of its own: it works on
// the main window's erase frame, progress bar, timer and serial control,
// stamps the launch time into the device, has it erase its memory and start
// logging, follows the erase by the pages the device reports and tells the
// user to unplug the cable once the last page has been reported and the line
// has fallen quiet (launch_rules.h).
#pragma once

#include "workstation/rules/launch_rules.h"

#include <QElapsedTimer>
#include <QObject>
#include <optional>

namespace ws {
class Main;
}

namespace ws::rec {

class Launch : public QObject {
    Q_OBJECT
public:
    // Works on main's controls; lives as long as main does.
    explicit Launch(Main *main);

    // The one launch of the main window (made on first use).
    static Launch *of(Main *main);

    double erasePage() const { return ErasePage; }

public slots:
    void mnuLaunch_Click();
    void Timer1_Timer();

private:
    void WriteLaunchTime(bool &ok);
    void lockMain();
    void afterWriteFailure();
    void afterLaunchError(const QString &message);
    void afterErase();
    void setNavItems(bool connect, std::optional<bool> others);

    Main *m_main;
    EraseWatch m_erase; // the page reports read so far
    QElapsedTimer m_sinceErase; // from the erase command on
    double ErasePage = 0;
    bool m_inTick = false;
};

// Starts a launch on the main window (the opener the shell calls).
void StartLaunch();

} // namespace ws::rec
