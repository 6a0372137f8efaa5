// Asks Hamlib's rigctld for the transmitter's PTT state, once a second, on its own thread.
#include "rigpoller.h"

#include <QTimer>

namespace {
// An answer line longer than this is no answer to "t".
constexpr int longestAnswer = 64;
} // namespace

RigPoller::RigPoller(QObject *parent)
    : QObject(parent)
{ }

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
    m_cancel.store(false);
    m_host = host;
    m_port = port;
    m_run = run;
    m_link = Link::Waiting;
    m_keyed = false;
    m_noPtt = false;
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(pollMs);
        QObject::connect(m_timer, &QTimer::timeout, this, &RigPoller::poll);
    }
    m_sinceFailure.invalidate();
    m_timer->start();
    poll();
}

void RigPoller::stop()
{
    if (m_timer)
        m_timer->stop();
    m_socket.close();
    m_buffer.clear();
}

// One question and its answer, on a connection made first where there is none.
void RigPoller::poll()
{
    if (m_cancel.load())
        return;
    if (!m_socket.isOpen()) {
        if (m_sinceFailure.isValid() && m_sinceFailure.elapsed() < retryMs)
            return;
        if (!connect())
            return;
    }
    ask();
}

bool RigPoller::connect()
{
    m_buffer.clear();
    if (m_socket.connectTo(m_host, m_port, answerTimeoutMs, m_cancel))
        return true;
    if (!m_cancel.load())
        lose();
    return false;
}

// Sends "t" and takes the answer, or fails where none comes in time.
bool RigPoller::ask()
{
    if (!m_socket.send("t\n")) {
        lose();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!m_buffer.contains('\n')) {
        if (m_buffer.size() > longestAnswer) {
            fail();
            return false;
        }
        const int left = answerTimeoutMs - int(waited.elapsed());
        const RigSocket::Read read = left > 0 ? m_socket.read(&m_buffer, left, m_cancel)
                                              : RigSocket::Read::Timeout;
        if (m_cancel.load())
            return false;
        if (read == RigSocket::Read::Closed) {
            lose();
            return false;
        }
        if (read == RigSocket::Read::Timeout) {
            fail();
            return false;
        }
    }
    for (int end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        bool keyed = false;
        if (readAnswer(line, &keyed) == Link::NotAnswering) {
            fail();
            return false;
        }
        take(line);
    }
    return true;
}

// One answer read: the PTT state, or that the rig has none.
void RigPoller::take(const QByteArray &line)
{
    bool keyed = false;
    const Link link = readAnswer(line, &keyed);
    if (keyed)
        m_noPtt = false;
    if (link == Link::NoPtt)
        m_noPtt = true;
    report(m_noPtt ? Link::NoPtt : Link::Answering, keyed && !m_noPtt);
}

// The connection was refused or closed, not given up by this side.
void RigPoller::lose()
{
    m_noPtt = false;
    fail();
}

// Whatever went wrong, the connection starts afresh a little later.
void RigPoller::fail()
{
    m_sinceFailure.start();
    m_buffer.clear();
    m_socket.close();
    report(Link::NotAnswering, false);
}

void RigPoller::report(Link link, bool keyed)
{
    if (link == m_link && keyed == m_keyed)
        return;
    m_link = link;
    m_keyed = keyed;
    emit reported(m_run, link, keyed);
}
