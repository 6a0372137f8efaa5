// A desktop notification that stands in for the alert window where it cannot be kept in front.
#pragma once

#include <QObject>
#include <QString>

class QThread;
class NotificationPoster;

// Posts the alert as a desktop notification (freedesktop.org Notifications over the session bus,
// urgency critical) and withdraws it again. Posting is on by default where Qt runs on native
// Wayland: a Wayland window cannot ask to stay above the others, and GNOME and KDE Plasma let
// the alert window sink behind the first window the user clicks, while a critical notification
// stays on screen until it is withdrawn. Elsewhere the alert window stays in front by itself and
// nothing is posted.
//
// The bus is spoken to from a worker thread and nothing waits for an answer: a missing, slow or
// hung notification service (or session bus) never holds up the caller.
class DesktopNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled CONSTANT)

public:
    // Enabled as described above, from the platform the application runs on.
    explicit DesktopNotifier(QObject *parent = nullptr);
    DesktopNotifier(bool enabled, QObject *parent);
    ~DesktopNotifier() override;

    bool isEnabled() const { return m_enabled; }

    // Posts a notification with that summary, in place of the one posted before (if any).
    Q_INVOKABLE void post(const QString &summary);
    // Withdraws the posted notification; one still on its way is withdrawn as soon as it arrives.
    Q_INVOKABLE void withdraw();

signals:
    // The notification service's answers, for whoever wants to follow them: the id the service
    // gave a posted notification (0 when it could not be posted), and the id of one withdrawn.
    void posted(uint id);
    void withdrawn(uint id);

private:
    void startWorker();

    bool m_enabled = false;
    QThread *m_thread = nullptr;
    NotificationPoster *m_poster = nullptr;
};
