// Asks Hamlib's rigctld for the transmitter's PTT state, once a second, on a thread of its own.
#include "rigpoller.h"

#include "rigsocket.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
// An answer line longer than this is no answer to "t".
constexpr int longestAnswer = 64;
} // namespace

// What a link's thread shares with the poller that started it: where to ask, whom to tell, and
// whether to stop. The poller forgets it on a stop; the thread ends with it.
struct RigPoller::Run
{
    QString host;
    quint16 port = 0;
    int run = 0;
    std::mutex mutex;
    // Under the mutex: null once stopped.
    RigPoller *receiver = nullptr;
    std::atomic<bool> cancel { false };
};

namespace {

// The link's thread: asks, waits for the answer, sleeps until the next question.
class Asker
{
public:
    explicit Asker(std::shared_ptr<RigPoller::Run> run)
        : m_run(std::move(run))
    { }

    void follow();

private:
    using Link = RigPoller::Link;

    void poll();
    bool connect();
    void ask();
    bool takeAnswer();
    void take(const QByteArray &line);
    void fail();
    void lose();
    void report(Link link, bool keyed);

    std::shared_ptr<RigPoller::Run> m_run;
    RigSocket m_socket;
    QByteArray m_buffer;
    // Whether a question is out, and since when.
    bool m_asked = false;
    QElapsedTimer m_waiting;
    QElapsedTimer m_sinceFailure;
    // Hamlib 4.5's rigctld answers "feature not available" to the first "t" only and the PTT
    // state it keeps (always 0) after: a rig that said so once is taken to have no PTT state until
    // it reports a key-down, or until rigctld closes or refuses the connection (it may be another
    // one then).
    bool m_noPtt = false;
    Link m_link = Link::Waiting;
    bool m_keyed = false;
};

// Sleeps between questions without anything to wake it: a stop is seen at the next wake-up, and
// the thread ends then, closing its connection (nothing waits for it).
void Asker::follow()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(RigPoller::pollMs);
    auto next = Clock::now();
    while (!m_run->cancel.load()) {
        poll();
        // rigctld answers within a millisecond or two: the answer is taken a moment after the
        // question, so a key-down is seen within a period of it, not two.
        if (m_asked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(RigPoller::answerPeekMs));
            if (!m_run->cancel.load())
                takeAnswer();
        }
        next += period;
        const auto now = Clock::now();
        if (next < now)
            next = now + period;
        std::this_thread::sleep_until(next);
    }
}

// Takes the answer to the last question where it was not taken just after the question (a rig
// slower than that has had a whole period to answer), and asks the next, on a connection made
// first where there is none.
void Asker::poll()
{
    if (!m_socket.isOpen()) {
        if (m_sinceFailure.isValid() && m_sinceFailure.elapsed() < RigPoller::retryMs)
            return;
        if (!connect())
            return;
    } else if (m_asked && !takeAnswer()) {
        return;
    }
    ask();
}

bool Asker::connect()
{
    m_buffer.clear();
    m_asked = false;
    if (m_socket.connectTo(m_run->host, m_run->port, RigPoller::answerTimeoutMs, m_run->cancel))
        return true;
    lose();
    return false;
}

void Asker::ask()
{
    if (!m_socket.send("t\n")) {
        lose();
        return;
    }
    m_asked = true;
    m_waiting.start();
}

// Reads what has come; true once the answer is taken and the next question may go. A rig that
// has not answered within the answer time, or answers what is no answer, has failed.
bool Asker::takeAnswer()
{
    while (!m_buffer.contains('\n')) {
        const RigSocket::Read read = m_socket.read(&m_buffer, 0, m_run->cancel);
        if (read == RigSocket::Read::Closed) {
            lose();
            return false;
        }
        if (read == RigSocket::Read::Timeout)
            break;
    }
    if (!m_buffer.contains('\n')) {
        if (m_buffer.size() > longestAnswer || m_waiting.elapsed() > RigPoller::answerTimeoutMs)
            fail();
        return false;
    }
    for (int end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        bool keyed = false;
        if (RigPoller::readAnswer(line, &keyed) == Link::NotAnswering) {
            fail();
            return false;
        }
        take(line);
    }
    m_asked = false;
    return true;
}

// One answer read: the PTT state, or that the rig has none.
void Asker::take(const QByteArray &line)
{
    bool keyed = false;
    const Link link = RigPoller::readAnswer(line, &keyed);
    if (keyed)
        m_noPtt = false;
    if (link == Link::NoPtt)
        m_noPtt = true;
    report(m_noPtt ? Link::NoPtt : Link::Answering, keyed && !m_noPtt);
}

// The connection was refused or closed, not given up by this side.
void Asker::lose()
{
    m_noPtt = false;
    fail();
}

// Whatever went wrong, the connection starts afresh a little later.
void Asker::fail()
{
    m_sinceFailure.start();
    m_asked = false;
    m_buffer.clear();
    m_socket.close();
    report(Link::NotAnswering, false);
}

// Tells the poller on its own thread, only what has changed, and nothing once it has stopped.
void Asker::report(Link link, bool keyed)
{
    if (m_run->cancel.load() || (link == m_link && keyed == m_keyed))
        return;
    m_link = link;
    m_keyed = keyed;
    const std::lock_guard lock(m_run->mutex);
    RigPoller *receiver = m_run->receiver;
    if (!receiver)
        return;
    QMetaObject::invokeMethod(
        receiver,
        [receiver, run = m_run->run, link, keyed]() { emit receiver->reported(run, link, keyed); },
        Qt::QueuedConnection);
}

} // namespace

RigPoller::RigPoller(QObject *parent)
    : QObject(parent)
{ }

RigPoller::~RigPoller()
{
    stop();
}

RigPoller::Link RigPoller::readAnswer(const QByteArray &line, bool *keyed)
{
    const QByteArray word = line.trimmed();
    *keyed = false;
    if (word == "0" || word == "1") {
        *keyed = word == "1";
        return Link::Answering;
    }
    // RIG_ENAVAIL (-11) and RIG_ENIMPL (-4): the rig cannot tell its PTT state.
    if (word == "RPRT -11" || word == "RPRT -4")
        return Link::NoPtt;
    return Link::NotAnswering;
}

void RigPoller::start(const QString &host, quint16 port, int run)
{
    stop();
    m_run = std::make_shared<Run>();
    m_run->host = host;
    m_run->port = port;
    m_run->run = run;
    m_run->receiver = this;
    std::thread([run = m_run]() { Asker(run).follow(); }).detach();
}

void RigPoller::stop()
{
    if (!m_run)
        return;
    m_run->cancel.store(true);
    {
        const std::lock_guard lock(m_run->mutex);
        m_run->receiver = nullptr;
    }
    m_run.reset();
}
