// A desktop notification that stands in for the alert window where it cannot be kept in front.
#include "desktopnotifier.h"

#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#endif

#include <algorithm>
#include <functional>

namespace {

// The name of the clock's menu entry, which the desktop shows the notification under: the one
// Qt gives the clock's windows on Wayland (the organization domain reversed, then the name).
QString desktopEntryName()
{
    if (!QGuiApplication::desktopFileName().isEmpty())
        return QGuiApplication::desktopFileName();
    QStringList parts = QCoreApplication::organizationDomain().split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    parts.append(QCoreApplication::applicationName());
    parts.removeAll(QString());
    return parts.join(QLatin1Char('.'));
}

} // namespace

// Lives on the notifier's worker thread; every call reaches it queued.
class NotificationPoster : public QObject
{
public:
    std::function<void(uint)> onPosted;
    std::function<void(uint)> onWithdrawn;

    void post(const QString &summary, const QString &appName, const QString &desktopEntry);
    void withdraw();

private:
    void close(uint id);

    // The id of the notification on screen, 0 for none; and a count of the posts and
    // withdrawals, so an answer that comes after a later call is known to be out of date.
    uint m_id = 0;
    quint64 m_generation = 0;
};

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

void NotificationPoster::post(
    const QString &summary, const QString &appName, const QString &desktopEntry)
{
    withdraw();
    const quint64 generation = ++m_generation;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        onPosted(0);
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Critical: the desktop shows it over full-screen windows and keeps it until withdrawn.
    const QVariantMap hints {
        { QStringLiteral("urgency"), QVariant::fromValue(uchar(2)) },
        { QStringLiteral("desktop-entry"), desktopEntry },
    };
    call << appName << uint(0) << desktopEntry << summary << QString() << QStringList() << hints
         << qint32(0);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, generation](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            const uint id = reply.isValid() ? reply.value() : 0;
            if (generation != m_generation) {
                // Withdrawn (or posted anew) while the answer was on its way.
                if (id != 0) {
                    close(id);
                    onWithdrawn(id);
                }
                return;
            }
            m_id = id;
            onPosted(id);
        });
}

void NotificationPoster::close(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, interface, QStringLiteral("CloseNotification"));
    call << id;
    call.setAutoStartService(false);
    QDBusConnection::sessionBus().send(call);
}

#else

// No notification service to speak to here.
void NotificationPoster::post(const QString &, const QString &, const QString &)
{
    onPosted(0);
}

void NotificationPoster::close(uint) { }

#endif

void NotificationPoster::withdraw()
{
    ++m_generation;
    if (m_id == 0)
        return;
    const uint id = m_id;
    m_id = 0;
    close(id);
    onWithdrawn(id);
}

DesktopNotifier::DesktopNotifier(QObject *parent)
    : DesktopNotifier(QGuiApplication::platformName().startsWith(QLatin1String("wayland")), parent)
{ }

DesktopNotifier::DesktopNotifier(bool enabled, QObject *parent)
    : QObject(parent)
    , m_enabled(enabled)
{ }

DesktopNotifier::~DesktopNotifier()
{
    if (!m_thread)
        return;
    // A notification still up goes with the clock.
    QMetaObject::invokeMethod(m_poster, [poster = m_poster]() { poster->withdraw(); });
    QMetaObject::invokeMethod(m_poster, [poster = m_poster]() { delete poster; });
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void DesktopNotifier::startWorker()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("notifications"));
    m_poster = new NotificationPoster;
    m_poster->moveToThread(m_thread);
    // Answers come back to this object's thread, and are dropped once it is gone.
    m_poster->onPosted = [this](uint id) {
        QMetaObject::invokeMethod(
            this, [this, id]() { emit posted(id); }, Qt::QueuedConnection);
    };
    m_poster->onWithdrawn = [this](uint id) {
        QMetaObject::invokeMethod(
            this, [this, id]() { emit withdrawn(id); }, Qt::QueuedConnection);
    };
    m_thread->start();
}

void DesktopNotifier::post(const QString &summary)
{
    if (!m_enabled)
        return;
    if (!m_thread)
        startWorker();
    QMetaObject::invokeMethod(m_poster,
        [poster = m_poster, summary, appName = QCoreApplication::applicationName(),
            desktopEntry = desktopEntryName()]() { poster->post(summary, appName, desktopEntry); });
}

void DesktopNotifier::withdraw()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_poster, [poster = m_poster]() { poster->withdraw(); });
}
