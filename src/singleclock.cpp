// One clock per settings file: two would alert twice and overwrite each other's settings.
#include "singleclock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <sddl.h>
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
// machine, so the user's id is part of it.
QString instanceName(const QString &iniFilePath)
{
    QByteArray key = canonicalIniPath(iniFilePath).toUtf8();
#ifdef Q_OS_WIN
    key.prepend(userSid().toUtf8() + '\n');
#endif
    return QStringLiteral("Tavrel-")
        + QString::fromLatin1(
            QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20));
}

#ifndef Q_OS_WIN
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
#ifdef Q_OS_WIN
    , m_socketName(m_name)
#else
    , m_socketName(QDir(runtimeDir()).filePath(m_name))
    , m_lock(m_socketName + QStringLiteral(".lock"))
#endif
{
#ifndef Q_OS_WIN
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
#ifdef Q_OS_WIN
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
#else
    if (!m_lock.tryLock() && m_lock.error() == QLockFile::LockFailedError) {
        askRunningClockToRaise();
        return false;
    }
    if (!m_lock.isLocked())
        return true;
    QLocalServer::removeServer(m_socketName); // the socket of a clock that crashed
#endif
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_socketName);
    return true;
}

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
