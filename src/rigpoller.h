// Asks Hamlib's rigctld for the transmitter's PTT state, once a second, on a thread of its own.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The worker of RigLink. Each start begins a thread of its own that keeps one connection to
// rigctld and, once a period, reads the answer ("0" or "1") to the "t" (get PTT) it sent the period
// before and sends the next; it reconnects by itself after any failure. So a rig that is slow,
// stopped or gone never holds up the GUI thread, and a stop never waits for that thread (it ends by
// itself at its next wake-up). Every change of what the thread knows is reported through
// `reported`, on the GUI thread, and nothing else: while the rig's word stays the same, the GUI
// thread is not woken. The thread sleeps between questions without an event loop and reads without
// waiting: each period costs one wake-up, a send and a receive.
class RigPoller : public QObject
{
    Q_OBJECT

public:
    // What the rig says, as reported.
    enum class Link { Waiting, Answering, NotAnswering, NoPtt };
    Q_ENUM(Link)

    // How often the PTT state is asked; how long after a question its answer is first looked for
    // (then again a period later); how long an answer (or a connection) may take (one is given up
    // on at the first look this long after its question); how long after a failure the next
    // connection is tried. The count follows the transmitter to the whole second, so once a second
    // is often enough: what the clock sees is at most a period old. Each period costs the clock
    // about a tenth of what it spends idle.
    static constexpr int pollMs = 1000;
    static constexpr int answerPeekMs = 20;
    static constexpr int answerTimeoutMs = 1500;
    static constexpr int retryMs = 1000;

    explicit RigPoller(QObject *parent = nullptr);
    ~RigPoller() override;

    // What one line of an answer to "t" means: the keyed state for "0" or "1", NoPtt for Hamlib's
    // "feature not available" or "not implemented", NotAnswering for anything else (another
    // error, garbage).
    static Link readAnswer(const QByteArray &line, bool *keyed);

    // Starts asking the rig at this host and port (after stopping any earlier link); its reports
    // carry `run`, so those of an earlier link can be told apart.
    void start(const QString &host, quint16 port, int run);
    // Stops asking; the connection is closed at once or within a moment, by its thread.
    void stop();

    // What a link's thread shares with the poller (rigpoller.cpp).
    struct Run;

signals:
    void reported(int run, RigPoller::Link link, bool keyed);

private:
    std::shared_ptr<Run> m_run;
};
