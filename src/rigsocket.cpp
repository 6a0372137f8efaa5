// A TCP connection to rigctld through the system's own sockets, for the rig link's thread.
#include "rigsocket.h"

#include <QElapsedTimer>

#include <algorithm>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
using Native = SOCKET;
#else
using Native = int;
#endif

namespace {
// The longest wait in one step, so that a cancel is seen soon.
constexpr int stepMs = 100;

#ifdef Q_OS_WIN
int pollSockets(WSAPOLLFD *fds, int timeoutMs)
{
    return WSAPoll(fds, 1, timeoutMs);
}
void closeSocket(quintptr socket)
{
    closesocket(SOCKET(socket));
}
bool setNonBlocking(quintptr socket)
{
    u_long on = 1;
    return ioctlsocket(SOCKET(socket), FIONBIO, &on) == 0;
}
// Asks for the last error, so it must directly follow the connect call, before another call
// replaces that error.
bool connectPending()
{
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
bool wouldBlock()
{
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
using PollFd = WSAPOLLFD;
constexpr int sendFlags = 0;
#else
int pollSockets(pollfd *fds, int timeoutMs)
{
    return ::poll(fds, 1, timeoutMs);
}
void closeSocket(int socket)
{
    ::close(socket);
}
bool setNonBlocking(int socket)
{
    const int flags = fcntl(socket, F_GETFL);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}
bool connectPending()
{
    return errno == EINPROGRESS;
}
// An interrupted call counts as "try again" too, so a signal does not cost the connection.
bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}
using PollFd = pollfd;
// Without this flag, sending to a connection the other end has closed would raise SIGPIPE, which
// by default ends the process.
constexpr int sendFlags = MSG_NOSIGNAL;
#endif
} // namespace

RigSocket::RigSocket()
{
#ifdef Q_OS_WIN
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
}

RigSocket::~RigSocket()
{
    // The socket has to be closed while Winsock is still up, hence before the cleanup that pairs
    // with the constructor's startup.
    close();
#ifdef Q_OS_WIN
    WSACleanup();
#endif
}

// Returns 1 when the socket is ready, 0 on timeout or cancel and -1 on failure. It polls in steps
// of at most 100 ms and checks the cancel flag after each one that brings nothing. A timeout
// already used up still gets one immediate look.
int RigSocket::wait(short events, int timeoutMs, const std::atomic<bool> &cancel) const
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        PollFd fd {};
        fd.fd = Native(m_socket);
        fd.events = events;
        const int left = timeoutMs - int(waited.elapsed());
        const int ready = pollSockets(&fd, std::clamp(left, 0, stepMs));
        // An error with data still to read counts as ready, so that the data is not lost.
        if (ready > 0)
            return (fd.revents & (POLLERR | POLLNVAL)) && !(fd.revents & POLLIN) ? -1 : 1;
#ifndef Q_OS_WIN
        if (ready < 0 && errno != EINTR)
            return -1;
#else
        if (ready < 0)
            return -1;
#endif
        if (cancel.load() || left <= stepMs)
            return 0;
    }
}

bool RigSocket::connectTo(
    const QString &host, quint16 port, int timeoutMs, const std::atomic<bool> &cancel)
{
    close();
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found)
        != 0)
        return false;
    // One allowance covers all the addresses tried: if the first uses 1000 of 1500 ms, the next
    // has 500 left.
    QElapsedTimer waited;
    waited.start();
    for (addrinfo *address = found; address && !cancel.load(); address = address->ai_next) {
        const auto handle
            = Handle(::socket(address->ai_family, address->ai_socktype, address->ai_protocol));
        if (handle == invalid)
            continue;
        // Stored before the attempt succeeds, because wait() and close() work on the member; each
        // failed attempt closes it again, so the result can be read from the socket itself.
        m_socket = handle;
        if (!setNonBlocking(handle)) {
            close();
            continue;
        }
        if (::connect(Native(handle), address->ai_addr, int(address->ai_addrlen)) == 0)
            break;
        if (!connectPending() || wait(POLLOUT, timeoutMs - int(waited.elapsed()), cancel) != 1) {
            close();
            continue;
        }
        // Becoming writable only means that the attempt has ended; SO_ERROR tells whether it
        // succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(
                Native(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length)
                != 0
            || error != 0) {
            close();
            continue;
        }
        break;
    }
    freeaddrinfo(found);
    return isOpen();
}

bool RigSocket::send(const QByteArray &text)
{
    // The system may take only part of the text, so the loop goes on from the first byte not yet
    // sent.
    qsizetype sent = 0;
    while (sent < text.size()) {
        const auto n
            = ::send(Native(m_socket), text.constData() + sent, int(text.size() - sent), sendFlags);
        if (n < 0 && !wouldBlock())
            return false;
        if (n > 0)
            sent += n;
        else if (n == 0)
            return false;
    }
    return true;
}

RigSocket::Read RigSocket::read(QByteArray *into, int timeoutMs, const std::atomic<bool> &cancel)
{
    // Without a wait the socket (not blocking) is read at once: one system call.
    const int ready = timeoutMs > 0 ? wait(POLLIN, timeoutMs, cancel) : 1;
    if (ready < 0)
        return Read::Closed;
    // A cancel during the wait also ends here, as a timeout.
    if (ready == 0)
        return Read::Timeout;
    char chunk[256];
    const auto n = ::recv(Native(m_socket), chunk, int(sizeof chunk), 0);
    if (n > 0) {
        into->append(chunk, n);
        return Read::Data;
    }
    if (n < 0 && wouldBlock())
        return Read::Timeout;
    // Zero bytes mean that the other end closed the connection; an error other than "try again" is
    // treated alike.
    return Read::Closed;
}

void RigSocket::close()
{
    // Makes a repeated close harmless: connectTo() and the destructor call this whether or not a
    // socket is open.
    if (m_socket == invalid)
        return;
    closeSocket(m_socket);
    m_socket = invalid;
}
