// One clock per settings file: two would alert twice and overwrite each other's settings.
#include "singleclock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

QString instanceName(const QString &iniFilePath)
{
    const QFileInfo file(iniFilePath);
    const QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString path
        = (dir.isEmpty() ? file.absolutePath() : dir) + QLatin1Char('/') + file.fileName();
    return QStringLiteral("Tavrel-")
        + QString::fromLatin1(
            QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

// The user's own runtime directory (not the shared temporary one, where another user could take
// the name first and keep the clock from starting).
QString runtimeDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

} // namespace

SingleClock::SingleClock(const QString &iniFilePath, QObject *parent)
    : QObject(parent)
    , m_name(instanceName(iniFilePath))
    , m_dir(runtimeDir())
    , m_lock(QDir(m_dir).filePath(m_name + QStringLiteral(".lock")))
{
    // A lock whose clock has gone (a crash, a kill) is taken over, however recent.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
        }
        emit raiseRequested();
    });
}

bool SingleClock::claim()
{
    if (!m_lock.tryLock() && m_lock.error() == QLockFile::LockFailedError) {
        askRunningClockToRaise();
        return false;
    }
    if (m_lock.isLocked()) {
        const QString socketPath = QDir(m_dir).filePath(m_name);
        QLocalServer::removeServer(socketPath); // the socket of a clock that crashed
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        m_server.listen(socketPath);
    }
    return true;
}

// Waits a few seconds for the running clock to listen when it is still starting.
void SingleClock::askRunningClockToRaise() const
{
    const QString socketPath = QDir(m_dir).filePath(m_name);
    for (int attempt = 0; attempt < 25; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(200)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(100);
    }
}
