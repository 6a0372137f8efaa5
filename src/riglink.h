// The link to the station's rig through Hamlib's rigctld, as the user interface sees it.
#pragma once

#include "rigpoller.h"

#include <QObject>
#include <QString>

// A non-visual object the main window reads: whether the rig answers and whether its
// transmitter is keyed. While `enabled`, a RigPoller with a thread of its own asks rigctld at
// `address` ("host:port", "localhost:4532" by default); while not, no connection is made.
class RigLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // "waiting", "answering", "notAnswering" or "noPtt" (the alert rule's names).
    Q_PROPERTY(QString link READ link NOTIFY linkChanged)
    Q_PROPERTY(bool keyed READ keyed NOTIFY linkChanged)

public:
    static constexpr quint16 defaultPort = 4532;

    explicit RigLink(QObject *parent = nullptr);
    ~RigLink() override;

    // Host and port of an address: "host:port", "host" (the default port), "[::1]:4532"; an empty
    // host is localhost. False where the port is no port.
    static bool parseAddress(const QString &address, QString *host, quint16 *port);

    QString address() const { return m_address; }
    void setAddress(const QString &address);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QString link() const;
    bool keyed() const { return m_keyed; }

signals:
    void addressChanged();
    void enabledChanged();
    void linkChanged();

private:
    void restart();
    void take(int run, RigPoller::Link link, bool keyed);

    RigPoller m_poller;
    QString m_address = QStringLiteral("localhost:4532");
    bool m_enabled = false;
    // Counts the links begun, so that reports of an earlier one are dropped.
    int m_run = 0;
    RigPoller::Link m_link = RigPoller::Link::Waiting;
    bool m_keyed = false;
};
