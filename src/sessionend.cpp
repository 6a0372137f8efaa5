// The end of the run and of the desktop session: what the settings elements hold is written first.
#include "sessionend.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTimerEvent>

namespace {

// The settings element of Qt.labs.settings (and of QtCore from Qt 6.5).
bool isSettingsElement(const QObject *object)
{
    return object->inherits("QQmlSettings") || object->inherits("QQmlSettingsLabs");
}

// A settings element keeps its changes until its write timer fires; firing the timer now makes
// it write exactly those, as it would have done a moment later.
void writeNow(QObject *settings)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(settings->thread());
    if (!dispatcher)
        return;
    const QList<QAbstractEventDispatcher::TimerInfo> timers
        = dispatcher->registeredTimers(settings);
    if (timers.isEmpty())
        return;
    for (const QAbstractEventDispatcher::TimerInfo &timer : timers) {
        QTimerEvent event(timer.timerId);
        QCoreApplication::sendEvent(settings, &event);
    }
    QMetaObject::invokeMethod(settings, "sync");
}

} // namespace

void writePendingSettings(const QList<QObject *> &roots)
{
    for (QObject *root : roots) {
        if (!root)
            continue;
        if (isSettingsElement(root))
            writeNow(root);
        for (QObject *child : root->findChildren<QObject *>()) {
            if (isSettingsElement(child))
                writeNow(child);
        }
    }
}

void writeSettingsAtSessionEnd(QGuiApplication *app, QQmlApplicationEngine *engine)
{
    const auto write = [engine]() { writePendingSettings(engine->rootObjects()); };
#if QT_CONFIG(sessionmanager)
    QObject::connect(app, &QGuiApplication::commitDataRequest, engine, write, Qt::DirectConnection);
#endif
    QObject::connect(app, &QCoreApplication::aboutToQuit, engine, write, Qt::DirectConnection);
}
