// One clock per settings file: two would alert twice and overwrite each other's settings.
#pragma once

#include "raisethrottle.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

// The running clock's end of the socket, on a thread of its own: whatever comes in, and however
// much, is handled there, away from the clock's tick. On Linux a connection from another user is
// closed unread and does nothing; requests of the user's own become raises at most a few times a
// second (RaiseThrottle).
class ClockServer : public QLocalServer
{
    Q_OBJECT

public:
    explicit ClockServer(QObject *parent = nullptr);

signals:
    // Emitted on the server's thread; at most twice in RaiseInterval.
    void raiseRequested();

protected:
    void incomingConnection(quintptr socketDescriptor) override;

private:
    void requestRaise();
    void raiseIfOwed();

    static constexpr int RaiseInterval = 300; // ms
    RaiseThrottle m_throttle { RaiseInterval };
    QElapsedTimer m_clock;
    QTimer m_owed;
};

// The clock of a settings file holds a lock named after the file's path and the user, and listens
// on a local socket of the same name; a later start finds the lock taken, asks the running clock
// to show its window and ends. On Linux the lock is the socket itself, bound in the abstract
// namespace: the name is held exactly as long as its process lives, however it ends, and it does
// not depend on where the user's runtime directory happens to be (sessions of one user can have
// different ones). Abstract names are open to every user, so the name's holder is asked who it
// is (SO_PEERCRED) and so is every connection to it: a name held by another user's program, or by
// one that does not answer within a second, is not a clock of ours, and the start then runs
// unguarded (unguarded() tells, for the main window to say so). Other Unix systems use a lock
// file and a socket in the user's runtime directory. On Windows the lock is a named mutex of the
// user's session, which the system releases when its process ends however it ends (process ids
// are reused too soon for a lock file that names one), and the socket is a named pipe; both names
// include the user's security id.
class SingleClock : public QObject
{
    Q_OBJECT

public:
    explicit SingleClock(const QString &iniFilePath, QObject *parent = nullptr);
    ~SingleClock() override;

    // True when this is the only clock of the file (or no lock can be made or checked, in which
    // case it runs unguarded); false when another clock runs, which has been asked to show itself.
    bool claim();
    // Whether claim() let this clock run without the one-clock guard.
    bool unguarded() const { return m_unguarded; }

signals:
    // Another start asked this clock to show its window.
    void raiseRequested();

private:
#if defined(Q_OS_LINUX)
    enum class Holder { ThisUser, OtherUser, Silent };
    Holder askHolderToRaise() const;
#else
    void askRunningClockToRaise() const;
#endif
    bool serve();
    bool runUnguarded();

    QString m_name;
    QString m_socketName;
#if defined(Q_OS_WIN)
    void *m_mutex = nullptr; // HANDLE
#elif !defined(Q_OS_LINUX)
    QLockFile m_lock;
#endif
    // Made here, moved to m_thread once it listens; deleted on that thread when it ends.
    ClockServer *m_server;
    QThread m_thread;
    bool m_unguarded = false;
};
