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
// bind any abstract name: a name taken by someone else is not a clock of ours.
bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred peer = {};
    socklen_t size = sizeof(peer);
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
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

SingleClock::SingleClock(const QString &iniFilePath, QObject *parent)
    : QObject(parent)
    , m_name(instanceName(iniFilePath))
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    , m_socketName(m_name)
#else
    , m_socketName(QDir(runtimeDir()).filePath(m_name))
    , m_lock(m_socketName + QStringLiteral(".lock"))
#endif
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_LINUX)
    // A lock whose clock has gone (a crash, a kill) is taken over, however recent.
    m_lock.setStaleLockTime(0);
#endif
    connect(&m_server, &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
        }
        emit raiseRequested();
    });
}

SingleClock::~SingleClock()
{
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
        return true; // no lock can be made: run unguarded
    const DWORD wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_TIMEOUT) {
        CloseHandle(mutex);
        askRunningClockToRaise();
        return false;
    }
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return true;
    }
    m_mutex = mutex;
#elif defined(Q_OS_LINUX)
    m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (m_server.listen(m_socketName))
        return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return true; // no lock can be made: run unguarded
    if (askRunningClockToRaise())
        return false;
    qWarning() << "Another user's program holds the name" << m_socketName
               << "of this settings file's clock; running without the one-clock guard";
    return true;
#else
    if (!m_lock.tryLock() && m_lock.error() == QLockFile::LockFailedError) {
        askRunningClockToRaise();
        return false;
    }
    if (!m_lock.isLocked())
        return true;
    QLocalServer::removeServer(m_socketName); // the socket of a clock that crashed
#endif
#if !defined(Q_OS_LINUX)
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_socketName);
    return true;
#endif
}

// Waits a few seconds for the running clock to listen when it is still starting. Gives whether a
// clock of this user was reached (always true where the lock tells that already).
bool SingleClock::askRunningClockToRaise() const
{
#ifdef Q_OS_WIN
    // Windows lets only the process the user works with bring a window to the front; this start
    // passes that right on to the running clock.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    for (int attempt = 0; attempt < 25; ++attempt) {
        QLocalSocket socket;
#ifdef Q_OS_LINUX
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
#endif
        socket.connectToServer(m_socketName);
        if (socket.waitForConnected(200)) {
#ifdef Q_OS_LINUX
            if (!peerIsThisUser(socket))
                return false;
#endif
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return true;
        }
        QThread::msleep(100);
    }
    return true;
}
