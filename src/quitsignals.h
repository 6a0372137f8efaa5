// Termination signals end the clock through its event loop, so nothing it holds is lost.
#pragma once

class QCoreApplication;

// SIGTERM (a logout), SIGINT and SIGHUP end the event loop as closing the window does: the
// windows are destroyed in order and their settings elements write what they still hold.
void quitOnTerminationSignals(QCoreApplication *app);
