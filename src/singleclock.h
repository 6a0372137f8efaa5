// One clock per settings file: two would alert twice and overwrite each other's settings.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// The clock of a settings file holds a lock named after the file's path and the user, and listens
// on a local socket of the same name; a later start finds the lock taken, asks the running clock
// to show its window and ends. On Linux the lock is the socket itself, bound in the abstract
// namespace: the name is held exactly as long as its process lives, however it ends, and it does
// not depend on where the user's runtime directory happens to be (sessions of one user can have
// different ones). Other Unix systems use a lock file and a socket in the user's runtime
// directory. On Windows the lock is a named mutex of the user's session, which the system releases
// when its process ends however it ends (process ids are reused too soon for a lock file that
// names one), and the socket is a named pipe; both names include the user's security id.
class SingleClock : public QObject
{
    Q_OBJECT

public:
    explicit SingleClock(const QString &iniFilePath, QObject *parent = nullptr);
    ~SingleClock() override;

    // True when this is the only clock of the file (or no lock can be made at all, in which case
    // it runs unguarded); false when another clock runs, which has been asked to show itself.
    bool claim();

signals:
    // Another start asked this clock to show its window.
    void raiseRequested();

private:
    bool askRunningClockToRaise() const;

    QString m_name;
    QString m_socketName;
#if defined(Q_OS_WIN)
    void *m_mutex = nullptr; // HANDLE
#elif !defined(Q_OS_LINUX)
    QLockFile m_lock;
#endif
    QLocalServer m_server;
};
