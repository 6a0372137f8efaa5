// The end of the run and of the desktop session: what the settings elements hold is written first.
#pragma once

#include <QList>

class QGuiApplication;
class QObject;
class QQmlApplicationEngine;

// Writes at once the changes the settings elements among the objects and their children still
// hold. A settings element writes a change only a moment after it is made.
void writePendingSettings(const QList<QObject *> &roots);

// Writes the pending settings of the engine's windows when the session manager asks the program
// to save its data (on Windows WM_QUERYENDSESSION, at a log off or shut down) and when the
// application is about to quit. On Windows, Qt also emits aboutToQuit while it handles
// WM_ENDSESSION, after which the system ends the process without letting the event loop return:
// nothing is destroyed then, so no settings element writes on its own. The same happens when the
// process ends through exit() while the engine is alive (Qt's X11 connection exits when the display
// goes away).
void writeSettingsAtSessionEnd(QGuiApplication *app, QQmlApplicationEngine *engine);
