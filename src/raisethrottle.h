// When requests to show the running clock's window become raises, few enough for the desktop.
#pragma once

#include <QtGlobal>

// Requests that come close together become few raises: one at once when none came for the
// interval, and one more at the interval's end for all that came within it, so that the last
// request is always answered and a flood of them raises at most twice an interval. Times are
// milliseconds of a monotonic clock.
class RaiseThrottle
{
public:
    explicit RaiseThrottle(qint64 intervalMs)
        : m_interval(intervalMs)
    { }

    // A request at `now`: true when the window is to be raised now; otherwise a raise is owed,
    // due at dueAt().
    bool request(qint64 now);
    // When the owed raise is due, or -1 when none is owed.
    qint64 dueAt() const;
    // At `now`, true when the owed raise is to happen now (it is then no longer owed).
    bool take(qint64 now);

private:
    qint64 m_interval;
    qint64 m_lastRaise = 0;
    bool m_raised = false;
    bool m_owed = false;
};
