// One clock per settings file: two would alert twice and overwrite each other's settings.
#include "singleclock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#include <sddl.h>
#elif defined(Q_OS_LINUX)
#include <QDebug>

#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// The file's full path, with links resolved in its directory. Windows file names ignore case, so
// there every spelling of a path names one clock.
QString canonicalIniPath(const QString &iniFilePath)
{
    const QFileInfo file(iniFilePath);
    const QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString path
        = (dir.isEmpty() ? file.absolutePath() : dir) + QLatin1Char('/') + file.fileName();
#ifdef Q_OS_WIN
    return path.toLower();
#else
    return path;
#endif
}

#ifdef Q_OS_WIN
// The security id of the user the process runs as ("S-1-5-21-..."), empty when it cannot be read.
QString userSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    QString sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(int(size), Qt::Uninitialized);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.constData());
        wchar_t *text = nullptr;
        if (ConvertSidToStringSidW(user->User.Sid, &text)) {
            sid = QString::fromWCharArray(text);
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}
#endif

// The name of the clock of one settings file. On Windows, pipe names are seen by every user of the
// machine, and so are abstract socket names on Linux, so the user's id is part of it.
QString instanceName(const QString &iniFilePath)
{
    QByteArray key = canonicalIniPath(iniFilePath).toUtf8();
#if defined(Q_OS_WIN)
    key.prepend(userSid().toUtf8() + '\n');
#elif defined(Q_OS_LINUX)
    key.prepend(QByteArray::number(::getuid()) + '\n');
#endif
    return QStringLiteral("Tavrel-")
        + QString::fromLatin1(
            QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20));
}

#if defined(Q_OS_LINUX)
// Whether the process at the other end of a connected local socket runs as this user. Any user can
// bind any abstract name and connect to it: a name taken by someone else is not a clock of ours,
// and a connection from someone else is not a start of ours.
bool peerIsThisUser(int socketDescriptor)
{
    struct ucred peer = {};
    socklen_t size = sizeof(peer);
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}
#elif !defined(Q_OS_WIN)
// The user's own runtime directory (not the shared temporary one, where another user could take
// the name first and keep the clock from starting).
QString runtimeDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}
#endif

} // namespace

ClockServer::ClockServer(QObject *parent)
    : QLocalServer(parent)
    , m_owed(this)
{
    m_clock.start();
    m_owed.setSingleShot(true);
    m_owed.setTimerType(Qt::PreciseTimer);
    connect(&m_owed, &QTimer::timeout, this, &ClockServer::raiseIfOwed);
}

// Each connection is closed at once, unread: the connection itself is the request.
void ClockServer::incomingConnection(quintptr socketDescriptor)
{
#if defined(Q_OS_LINUX)
    const int descriptor = int(socketDescriptor);
    const bool ours = peerIsThisUser(descriptor);
    ::close(descriptor);
    if (ours)
        requestRaise();
#else
    // Elsewhere only the user reaches the socket (a pipe or a socket file of the user's own).
    QLocalServer::incomingConnection(socketDescriptor);
    while (QLocalSocket *socket = nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromServer();
    }
    requestRaise();
#endif
}

void ClockServer::requestRaise()
{
    if (m_throttle.request(m_clock.elapsed()))
        emit raiseRequested();
    else if (!m_owed.isActive())
        m_owed.start(int(qMax<qint64>(0, m_throttle.dueAt() - m_clock.elapsed())));
}

void ClockServer::raiseIfOwed()
{
    if (m_throttle.take(m_clock.elapsed()))
        emit raiseRequested();
    else if (m_throttle.dueAt() >= 0)
        m_owed.start(int(qMax<qint64>(0, m_throttle.dueAt() - m_clock.elapsed())));
}

SingleClock::SingleClock(const QString &iniFilePath, QObject *parent)
    : QObject(parent)
    , m_name(instanceName(iniFilePath))
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    , m_socketName(m_name)
#else
    , m_socketName(QDir(runtimeDir()).filePath(m_name))
    , m_lock(m_socketName + QStringLiteral(".lock"))
#endif
    , m_server(new ClockServer)
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_LINUX)
    // A lock whose clock has gone (a crash, a kill) is taken over, however recent.
    m_lock.setStaleLockTime(0);
#endif
    // Queued: the server emits on its own thread.
    connect(m_server, &ClockServer::raiseRequested, this, &SingleClock::raiseRequested);
    m_thread.setObjectName(QStringLiteral("SingleClock"));
}

SingleClock::~SingleClock()
{
    if (m_server->thread() == &m_thread) {
        // The server is deleted on its thread as the thread ends.
        m_thread.quit();
        m_thread.wait();
    } else {
        delete m_server;
    }
#ifdef Q_OS_WIN
    if (m_mutex) {
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }
#endif
}

bool SingleClock::claim()
{
#if defined(Q_OS_WIN)
    // "Local\" is the namespace of the user's session. A mutex whose owner ended without
    // releasing it (a crash, a kill) is handed to the next waiter as abandoned: it is ours then.
    const QString mutexName = QStringLiteral("Local\\") + m_name;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(mutexName.utf16()));
    if (!mutex)
        return runUnguarded(); // no lock can be made
    const DWORD wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_TIMEOUT) {
        CloseHandle(mutex);
        askRunningClockToRaise();
        return false;
    }
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return runUnguarded();
    }
    m_mutex = mutex;
#elif defined(Q_OS_LINUX)
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    // A clock of ours listens from the instant it binds the name, and its server's thread takes
    // every connection at once: a holder that is not reached within a second is someone else's
    // (a name bound without listening, a queue of connections never taken).
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (m_server->listen(m_socketName))
            return serve();
        if (m_server->serverError() != QAbstractSocket::AddressInUseError)
            return runUnguarded(); // no lock can be made
        switch (askHolderToRaise()) {
        case Holder::ThisUser:
            return false;
        case Holder::OtherUser:
            qWarning() << "Another user's program holds the name" << m_socketName
                       << "of this settings file's clock; running without the one-clock guard";
            return runUnguarded();
        case Holder::Silent:
            break;
        }
        if (waited.elapsed() >= 1000)
            break;
        // It may also have ended meanwhile, leaving the name free.
        QThread::msleep(50);
    }
    qWarning() << "The holder of the name" << m_socketName
               << "of this settings file's clock does not answer; running without the one-clock"
                  " guard";
    return runUnguarded();
#else
    if (!m_lock.tryLock() && m_lock.error() == QLockFile::LockFailedError) {
        askRunningClockToRaise();
        return false;
    }
    if (!m_lock.isLocked())
        return runUnguarded();
    QLocalServer::removeServer(m_socketName); // the socket of a clock that crashed
#endif
#if !defined(Q_OS_LINUX)
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_socketName);
    return serve();
#endif
}

// From here on the server takes connections on its own thread.
bool SingleClock::serve()
{
    m_server->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_server, &QObject::deleteLater);
    m_thread.start();
    return true;
}

bool SingleClock::runUnguarded()
{
    m_unguarded = true;
    return true;
}

#if defined(Q_OS_LINUX)
// One attempt to reach the name's holder, waiting up to a quarter of a second to be let in.
SingleClock::Holder SingleClock::askHolderToRaise() const
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_socketName);
    if (!socket.waitForConnected(250))
        return Holder::Silent;
    if (!peerIsThisUser(int(socket.socketDescriptor())))
        return Holder::OtherUser;
    socket.write("raise\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return Holder::ThisUser;
}
#else
// Waits a few seconds for the running clock to listen when it is still starting.
void SingleClock::askRunningClockToRaise() const
{
#ifdef Q_OS_WIN
    // Windows lets only the process the user works with bring a window to the front; this start
    // passes that right on to the running clock.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    for (int attempt = 0; attempt < 25; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_socketName);
        if (socket.waitForConnected(200)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(100);
    }
}
#endif
