// The window timer for every interval the design fixes (write ticks, answer
// checks, the download watchdog, the launch's progress poll).
#pragma once

#include <QTimer>

namespace ws {

// A repeating timer that never brings a tick closer than its interval: it
// is precise (Qt's coarse timers fire up to 5 % early), and each interval
// counts from the end of the tick before, so a tick that came late or took
// its time (a write with its busy waits) never shortens the next interval.
class IntervalTimer : public QTimer {
    Q_OBJECT
public:
    IntervalTimer(QObject *parent, int intervalMs);

protected:
    void timerEvent(QTimerEvent *event) override;
};

} // namespace ws
