// The link to the station's rig through Hamlib's rigctld, as the user interface sees it.
#include "riglink.h"

// Keeps the address and the on/off switch the user interface sets, and turns each change of either
// into a fresh run of the poller. Both setters end in restart(), which stops the old run, shows
// the waiting state and, when enabled with a usable address, starts the next run under a new
// number. Reports come back through take(), which passes on only those of the current run that
// change the state.
RigLink::RigLink(QObject *parent)
    : QObject(parent)
{
    connect(&m_poller, &RigPoller::reported, this, &RigLink::take);
}

// The poller's thread closes its connection and ends by itself; nothing here waits for it.
RigLink::~RigLink() = default;

bool RigLink::parseAddress(const QString &address, QString *host, quint16 *port)
{
    const QString text = address.trimmed();
    QString hostPart = text;
    QString portPart;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        // "[::1]:4532" has its closing bracket at index 4, so these three characters are "::1" and
        // the rest is ":4532".
        hostPart = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            portPart = rest.mid(1);
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        // Only a single colon separates a port: a bare "::1" has two and stays whole as the host,
        // with the default port.
        const int colon = text.indexOf(QLatin1Char(':'));
        hostPart = text.left(colon);
        portPart = text.mid(colon + 1);
    }
    *host = hostPart.isEmpty() ? QStringLiteral("localhost") : hostPart;
    *port = defaultPort;
    if (portPart.isEmpty())
        return true;
    bool ok = false;
    // Read wider than a port, so that 70000 fails the range check instead of wrapping to 4464.
    const uint value = portPart.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return false;
    *port = static_cast<quint16>(value);
    return true;
}

void RigLink::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    restart();
}

void RigLink::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
    restart();
}

QString RigLink::link() const
{
    switch (m_link) {
    case RigPoller::Link::Waiting:
        return QStringLiteral("waiting");
    case RigPoller::Link::Answering:
        return QStringLiteral("answering");
    case RigPoller::Link::NotAnswering:
        return QStringLiteral("notAnswering");
    case RigPoller::Link::NoPtt:
        return QStringLiteral("noPtt");
    }
    return QStringLiteral("waiting");
}

// Reports of a link stopped or begun anew are dropped: only the new one's count.
void RigLink::restart()
{
    // A report already queued by the old run still arrives after stop(); its older number makes
    // take() drop it.
    ++m_run;
    m_poller.stop();
    m_link = RigPoller::Link::Waiting;
    m_keyed = false;
    emit linkChanged();
    if (!m_enabled)
        return;
    QString host;
    quint16 port = 0;
    // No thread is started for a bad address, so this state stays until the address or the switch
    // changes.
    if (!parseAddress(m_address, &host, &port)) {
        m_link = RigPoller::Link::NotAnswering;
        emit linkChanged();
        return;
    }
    m_poller.start(host, port, m_run);
}

void RigLink::take(int run, RigPoller::Link link, bool keyed)
{
    if (run != m_run || !m_enabled || (link == m_link && keyed == m_keyed))
        return;
    m_link = link;
    m_keyed = keyed;
    emit linkChanged();
}
