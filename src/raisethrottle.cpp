// When requests to show the running clock's window become raises, few enough for the desktop.
#include "raisethrottle.h"

bool RaiseThrottle::request(qint64 now)
{
    if (!m_raised || now - m_lastRaise >= m_interval) {
        m_raised = true;
        m_lastRaise = now;
        m_owed = false;
        return true;
    }
    m_owed = true;
    return false;
}

qint64 RaiseThrottle::dueAt() const
{
    return m_owed ? m_lastRaise + m_interval : -1;
}

bool RaiseThrottle::take(qint64 now)
{
    if (!m_owed || now < m_lastRaise + m_interval)
        return false;
    m_lastRaise = now;
    m_owed = false;
    return true;
}
