// A TCP connection to rigctld through the system's own sockets, for the rig link's thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// One connection, used from one thread: each call waits at most the time it is given, in short
// steps, and gives up sooner once `cancel` is set. Asking the rig this way costs a send and a
// receive each time, where a socket driven by the event loop costs several more system calls and
// wake-ups: the link is asked the whole time the clock follows the rig.
class RigSocket
{
public:
    enum class Read { Data, Timeout, Closed };

    RigSocket();
    ~RigSocket();
    RigSocket(const RigSocket &) = delete;
    RigSocket &operator=(const RigSocket &) = delete;

    // Connects to this host and port (each of its addresses in turn), within `timeoutMs`.
    bool connectTo(
        const QString &host, quint16 port, int timeoutMs, const std::atomic<bool> &cancel);
    bool isOpen() const { return m_socket != invalid; }
    // Sends the whole text; false where the connection is lost.
    bool send(const QByteArray &text);
    // Appends what arrives within `timeoutMs` (Data, some did), or says that nothing did or that
    // the connection is closed; with 0, what has come already.
    Read read(QByteArray *into, int timeoutMs, const std::atomic<bool> &cancel);
    void close();

private:
#ifdef Q_OS_WIN
    using Handle = quintptr;
#else
    using Handle = int;
#endif
    static constexpr Handle invalid = Handle(-1);

    // Waits until the socket is ready for `events` (poll's POLLIN or POLLOUT): 1, 0 on timeout,
    // -1 on an error.
    int wait(short events, int timeoutMs, const std::atomic<bool> &cancel) const;

    Handle m_socket = invalid;
};
