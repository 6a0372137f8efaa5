// Asks Hamlib's rigctld for the transmitter's PTT state, once a second, on its own thread.
#pragma once

#include "rigsocket.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>

class QTimer;

// The worker of RigLink: lives on the link's thread and is driven only by queued calls, so a rig
// that is slow, stopped or gone never holds up the GUI thread. It keeps one connection to
// rigctld, sends "t" (get PTT) and waits there for the answer ("0" or "1"), and reconnects by
// itself after any failure. Every change of what it knows is reported through `reported`, and
// nothing else: while the rig's word stays the same, the GUI thread is not woken.
class RigPoller : public QObject
{
    Q_OBJECT

public:
    // What the rig says, as reported.
    enum class Link { Waiting, Answering, NotAnswering, NoPtt };
    Q_ENUM(Link)

    // How often the PTT state is asked, how long an answer (or a connection) may take, and how
    // long after a failure the next connection is tried.
    static constexpr int pollMs = 1000;
    static constexpr int answerTimeoutMs = 1500;
    static constexpr int retryMs = 1000;

    explicit RigPoller(QObject *parent = nullptr);

    // What one line of an answer to "t" means: the keyed state for "0" or "1", NoPtt for Hamlib's
    // "feature not available" or "not implemented", NotAnswering for anything else (another
    // error, garbage).
    static Link readAnswer(const QByteArray &line, bool *keyed);

public slots:
    // Starts asking the rig at this host and port (after stopping any earlier link); its reports
    // carry `run`, so those of an earlier link can be told apart.
    void start(const QString &host, quint16 port, int run);
    // Stops asking and closes the connection.
    void stop();

public:
    // From any thread: gives up the question or connection in hand at once (before a stop or a
    // new start, queued behind it).
    void cancel() { m_cancel.store(true); }

signals:
    void reported(int run, RigPoller::Link link, bool keyed);

private:
    void poll();
    bool connect();
    bool ask();
    void take(const QByteArray &line);
    void fail();
    void lose();
    void report(Link link, bool keyed);

    RigSocket m_socket;
    QTimer *m_timer = nullptr;
    std::atomic<bool> m_cancel { false };
    QString m_host;
    quint16 m_port = 0;
    int m_run = 0;
    QByteArray m_buffer;
    QElapsedTimer m_sinceFailure;
    // Hamlib 4.5's rigctld answers "feature not available" to the first "t" only and the PTT
    // state it keeps (always 0) after: a rig that said so once is taken to have no PTT state until
    // it reports a key-down, or until rigctld closes or refuses the connection (it may be another
    // one then).
    bool m_noPtt = false;
    Link m_link = Link::Waiting;
    bool m_keyed = false;
};
