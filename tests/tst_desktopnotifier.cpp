// The alert's desktop notification, posted to and withdrawn from a real notification service.
#include "desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

namespace {

const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// A session bus of the test's own, with no services to start: what it offers is what the test runs.
const char busConfig[]
    = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:path=%1</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";

} // namespace

class TestDesktopNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hungBusWaitsForNothing();
    void postedCriticalAndWithdrawn();
    void withdrawnBeforeTheAnswer();
    void withdrawnWhenTheClockEnds();
    void offPostsNothing();

private:
    QString monitorSince(qsizetype from);

    QTemporaryDir m_dir;
    QString m_address;
    QProcess m_bus;
    QProcess m_monitor;
    QProcess m_daemon;
    QByteArray m_monitorLog; // what dbus-monitor saw of the notification interface
};

void TestDesktopNotifier::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString socket = m_dir.filePath(QStringLiteral("bus"));
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QString::fromLatin1(busConfig).arg(socket).toUtf8());
    config.close();
    m_bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config.fileName() });
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is not installed");
    QTRY_VERIFY(QFile::exists(socket));
    m_address = QStringLiteral("unix:path=") + socket;
    // Every later session-bus connection of this process, the notifier's included, goes there.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());

    m_monitor.setProcessChannelMode(QProcess::MergedChannels);
    connect(
        &m_monitor, &QProcess::readyRead, this, [this]() { m_monitorLog += m_monitor.readAll(); });
    m_monitor.start(QStringLiteral("dbus-monitor"),
        { QStringLiteral("--address"), m_address,
            QStringLiteral("interface='org.freedesktop.Notifications'") });
    QVERIFY(m_monitor.waitForStarted());
    QTRY_VERIFY(m_monitorLog.contains("NameAcquired") || m_monitorLog.contains("signal"));
}

void TestDesktopNotifier::cleanupTestCase()
{
    for (QProcess *process : { &m_daemon, &m_monitor, &m_bus }) {
        if (process->state() != QProcess::NotRunning) {
            ::kill(pid_t(process->processId()), SIGCONT);
            process->terminate();
            process->waitForFinished();
        }
    }
}

QString TestDesktopNotifier::monitorSince(qsizetype from)
{
    return QString::fromUtf8(m_monitorLog.mid(from));
}

// The first contact with a session bus that does not answer (its daemon stopped) and then has no
// notification service: the caller's event loop runs on meanwhile, and the post fails quietly.
void TestDesktopNotifier::hungBusWaitsForNothing()
{
    QVERIFY(::kill(pid_t(m_bus.processId()), SIGSTOP) == 0);
    DesktopNotifier notifier(true, nullptr);
    QSignalSpy posted(&notifier, &DesktopNotifier::posted);
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&ticks]() { ++ticks; });
    tick.start(20);
    notifier.post(QStringLiteral("Time to ID!"));
    notifier.withdraw();
    notifier.post(QStringLiteral("Time to ID!"));
    QTRY_VERIFY(ticks >= 10);
    QCOMPARE(posted.count(), 0);
    QVERIFY(::kill(pid_t(m_bus.processId()), SIGCONT) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 30000);
    QCOMPARE(posted.first().first().toUInt(), 0u);
}

// With a notification service: Notify with urgency critical, then CloseNotification for the id
// it answered, which the service confirms as closed on request.
void TestDesktopNotifier::postedCriticalAndWithdrawn()
{
    QDBusConnection test = QDBusConnection::connectToBus(m_address, QStringLiteral("test"));
    QVERIFY(test.isConnected());
    m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
    m_daemon.start(QStringLiteral("/usr/lib/notification-daemon/notification-daemon"), {});
    QVERIFY2(m_daemon.waitForStarted(), "notification-daemon is not installed");
    QTRY_VERIFY_WITH_TIMEOUT(
        test.interface()->isServiceRegistered(notificationsInterface).value(), 10000);

    const qsizetype from = m_monitorLog.size();
    DesktopNotifier notifier(true, nullptr);
    QSignalSpy posted(&notifier, &DesktopNotifier::posted);
    QSignalSpy withdrawn(&notifier, &DesktopNotifier::withdrawn);
    notifier.post(QStringLiteral("Time to ID!"));
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 10000);
    const uint id = posted.first().first().toUInt();
    QVERIFY(id != 0);
    QTRY_VERIFY(monitorSince(from).contains(QStringLiteral("member=Notify")));
    const QString notify = monitorSince(from);
    QVERIFY2(notify.contains(QStringLiteral("string \"Time to ID!\"")), qPrintable(notify));
    QVERIFY2(notify.contains(
                 QRegularExpression(QStringLiteral("string \"urgency\"\\s+variant\\s+byte 2\\b"))),
        qPrintable(notify));

    notifier.withdraw();
    QTRY_COMPARE(withdrawn.count(), 1);
    QCOMPARE(withdrawn.first().first().toUInt(), id);
    const QRegularExpression close(
        QStringLiteral("member=CloseNotification\\s+uint32 %1\\b").arg(id));
    QTRY_VERIFY2(monitorSince(from).contains(close), qPrintable(monitorSince(from)));
    const QRegularExpression closed(
        QStringLiteral("member=NotificationClosed\\s+uint32 %1\\s+uint32 3\\b").arg(id));
    QTRY_VERIFY2(monitorSince(from).contains(closed), qPrintable(monitorSince(from)));
}

// An alert dismissed before the service has answered: the notification goes once it arrives.
void TestDesktopNotifier::withdrawnBeforeTheAnswer()
{
    const qsizetype from = m_monitorLog.size();
    DesktopNotifier notifier(true, nullptr);
    QSignalSpy posted(&notifier, &DesktopNotifier::posted);
    QSignalSpy withdrawn(&notifier, &DesktopNotifier::withdrawn);
    notifier.post(QStringLiteral("Time to ID!"));
    notifier.withdraw();
    QTRY_COMPARE_WITH_TIMEOUT(withdrawn.count(), 1, 10000);
    QCOMPARE(posted.count(), 0);
    const uint id = withdrawn.first().first().toUInt();
    QVERIFY(id != 0);
    QTRY_VERIFY2(
        monitorSince(from).contains(QRegularExpression(
            QStringLiteral("member=NotificationClosed\\s+uint32 %1\\s+uint32 3\\b").arg(id))),
        qPrintable(monitorSince(from)));
}

// The clock ending (the notifier destroyed) with an alert up takes its notification along.
void TestDesktopNotifier::withdrawnWhenTheClockEnds()
{
    const qsizetype from = m_monitorLog.size();
    uint id = 0;
    {
        DesktopNotifier notifier(true, nullptr);
        QSignalSpy posted(&notifier, &DesktopNotifier::posted);
        notifier.post(QStringLiteral("Time to ID!"));
        QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 10000);
        id = posted.first().first().toUInt();
        QVERIFY(id != 0);
    }
    QTRY_VERIFY2(
        monitorSince(from).contains(QRegularExpression(
            QStringLiteral("member=NotificationClosed\\s+uint32 %1\\s+uint32 3\\b").arg(id))),
        qPrintable(monitorSince(from)));
}

// Where the alert window stays in front by itself, nothing reaches the service.
void TestDesktopNotifier::offPostsNothing()
{
    const qsizetype from = m_monitorLog.size();
    DesktopNotifier off(false, nullptr);
    off.post(QStringLiteral("Time to ID!"));
    // A post of an enabled notifier after it, to know the first would have been seen by now.
    DesktopNotifier on(true, nullptr);
    QSignalSpy posted(&on, &DesktopNotifier::posted);
    on.post(QStringLiteral("Second"));
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 10000);
    QTRY_VERIFY(monitorSince(from).contains(QStringLiteral("string \"Second\"")));
    QVERIFY2(!monitorSince(from).contains(QStringLiteral("string \"Time to ID!\"")),
        qPrintable(monitorSince(from)));
}

QTEST_MAIN(TestDesktopNotifier)

#include "tst_desktopnotifier.moc"
