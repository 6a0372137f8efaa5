// What is asked of the alert sound's player, merged until the player gets to it.
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

// One turn's requests: the later of each kind replaces the earlier.
struct SoundRequests
{
    enum class Action { None, Play, Stop };
    std::optional<QUrl> source;
    std::optional<int> volume;
    Action action = Action::None;
    std::chrono::steady_clock::time_point playRequestedAt;
    bool prepare = false;
    bool measure = false;
    quint64 serial = 0; // the last request merged in; 0 for requests held back by the player
};

// Requests from any thread, merged until the player's thread takes them all at once: a burst of
// requests (a button clicked again and again) costs the player one turn, however long it is busy.
class SoundRequestQueue
{
public:
    // Merges a change into the pending requests and gives its number; `wake` is called, with the
    // lock held, when the player must be woken for them (nothing was pending).
    template <typename Change, typename Wake> quint64 post(Change change, Wake wake)
    {
        const QMutexLocker lock(&m_mutex);
        change(m_pending);
        m_pending.serial = ++m_lastSerial;
        if (!std::exchange(m_wakePending, true))
            wake();
        return m_lastSerial;
    }

    // Everything pending, as one set of requests; the next post wakes the player again.
    SoundRequests takeAll()
    {
        const QMutexLocker lock(&m_mutex);
        m_wakePending = false;
        return std::exchange(m_pending, SoundRequests());
    }

private:
    QMutex m_mutex;
    SoundRequests m_pending; // guarded by m_mutex
    quint64 m_lastSerial = 0; // guarded by m_mutex
    bool m_wakePending = false; // guarded by m_mutex
};
