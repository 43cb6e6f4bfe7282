#include "workstation/platform/interval_timer.h"

#include <QPointer>

namespace ws {

IntervalTimer::IntervalTimer(QObject *parent, int intervalMs) : QTimer(parent)
{
    setTimerType(Qt::PreciseTimer);
    setInterval(intervalMs);
}

void IntervalTimer::timerEvent(QTimerEvent *event)
{
    QPointer<IntervalTimer> self(this);
    QTimer::timerEvent(event); // the tick's handlers run here
    // Still running after them (not stopped, not gone): the next interval
    // starts now.
    if (self && isActive() && !isSingleShot())
        start();
}

} // namespace ws
