// The end of the run and of the desktop session: what the settings elements hold is written first.
#include "sessionend.h"

#include "settingswriter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>

#include <cstdlib>

namespace {

// The engine whose windows' settings are written when the process ends through exit(), as Qt's
// X11 connection does when the display goes away: no event loop returns and nothing is destroyed
// then, so no settings element writes on its own.
QPointer<QQmlApplicationEngine> engineAtExit;

void writeSettingsAtExit()
{
    if (engineAtExit)
        writePendingSettings(engineAtExit->rootObjects());
}

} // namespace

void writePendingSettings(const QList<QObject *> &roots)
{
    for (QObject *root : roots) {
        if (!root)
            continue;
        if (SettingsWriter::isSettingsElement(root))
            SettingsWriter::writeNow(root);
        for (QObject *child : root->findChildren<QObject *>()) {
            if (SettingsWriter::isSettingsElement(child))
                SettingsWriter::writeNow(child);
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
    if (!engineAtExit)
        std::atexit(writeSettingsAtExit);
    engineAtExit = engine;
}
