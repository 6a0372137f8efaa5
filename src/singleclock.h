// One clock per settings file: two would alert twice and overwrite each other's settings.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// The clock of a settings file holds a lock named after the file's path and listens on a local
// socket of the same name; a later start finds the lock taken, asks the running clock to show its
// window and ends. On Linux the lock is a file and the socket lives in the user's runtime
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
    void askRunningClockToRaise() const;

    QString m_name;
    QString m_socketName;
#ifdef Q_OS_WIN
    void *m_mutex = nullptr; // HANDLE
#else
    QLockFile m_lock;
#endif
    QLocalServer m_server;
};
