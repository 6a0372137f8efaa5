// Termination signals end the clock through its event loop, so nothing it holds is lost.
#include "quitsignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int quitSignalFds[2] = { -1, -1 };

// The handler only wakes the event loop through a socket pair.
void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(quitSignalFds[0], &byte, 1);
}

} // namespace

void quitOnTerminationSignals(QCoreApplication *app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitSignalFds) != 0)
        return;
    ::fcntl(quitSignalFds[0], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(quitSignalFds[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier]() {
        char byte;
        [[maybe_unused]] const auto read = ::read(quitSignalFds[1], &byte, 1);
        notifier->setEnabled(false);
        // exit() rather than quit(): quit() first asks every window to close, and one may refuse.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}
#else
void quitOnTerminationSignals(QCoreApplication *) { }
#endif
