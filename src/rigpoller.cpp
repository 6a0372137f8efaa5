// Asks Hamlib's rigctld for the transmitter's PTT state, a few times a second, on its own thread.
#include "rigpoller.h"

#include <QTcpSocket>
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
    m_host = host;
    m_port = port;
    m_run = run;
    m_link = Link::Waiting;
    m_keyed = false;
    m_noPtt = false;
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::readyRead, this, &RigPoller::readAnswers);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &RigPoller::lose);
        connect(m_socket, &QTcpSocket::disconnected, this, &RigPoller::lose);
        m_timer = new QTimer(this);
        m_timer->setInterval(pollMs);
        connect(m_timer, &QTimer::timeout, this, &RigPoller::poll);
    }
    m_sinceFailure.invalidate();
    m_timer->start();
    poll();
}

void RigPoller::stop()
{
    if (!m_socket)
        return;
    m_timer->stop();
    m_failing = true;
    m_socket->abort();
    m_failing = false;
    m_buffer.clear();
    m_asked = false;
}

void RigPoller::poll()
{
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState:
        if (m_sinceFailure.isValid() && m_sinceFailure.elapsed() < retryMs)
            return;
        m_buffer.clear();
        m_asked = false;
        m_waiting.start();
        m_socket->connectToHost(m_host, m_port);
        return;
    case QAbstractSocket::ConnectedState:
        if (m_asked) {
            if (m_waiting.elapsed() > answerTimeoutMs)
                fail();
            return;
        }
        m_socket->write("t\n");
        m_asked = true;
        m_waiting.start();
        return;
    default:
        // Still looking the host up or connecting.
        if (m_waiting.elapsed() > answerTimeoutMs)
            fail();
        return;
    }
}

void RigPoller::readAnswers()
{
    m_buffer += m_socket->readAll();
    for (int end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        bool keyed = false;
        const Link link = readAnswer(line, &keyed);
        if (link == Link::NotAnswering) {
            fail();
            return;
        }
        m_asked = false;
        if (keyed)
            m_noPtt = false;
        if (link == Link::NoPtt)
            m_noPtt = true;
        report(m_noPtt ? Link::NoPtt : Link::Answering, keyed && !m_noPtt);
    }
    if (m_buffer.size() > longestAnswer)
        fail();
}

// The connection was refused or closed, not given up by this side.
void RigPoller::lose()
{
    if (m_failing)
        return;
    m_noPtt = false;
    fail();
}

// Whatever went wrong, the connection starts afresh a little later.
void RigPoller::fail()
{
    // Closing the connection reports it closed: that is this failure, not another.
    if (m_failing)
        return;
    m_failing = true;
    m_sinceFailure.start();
    m_asked = false;
    m_buffer.clear();
    m_socket->abort();
    m_failing = false;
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
