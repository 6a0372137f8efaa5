// Which window-system platform the clock asks Qt for on a Wayland desktop, before Qt chooses one.
#include "platformchoice.h"

#include <QtGlobal>

#include <cstring>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <cstddef>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

bool waylandSession(const PlatformEnvironment &environment)
{
    return !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// Whether a local socket at that address accepts a connection (an abstract address starts with a
// zero byte).
bool socketAccepts(const std::string &address)
{
    sockaddr_un socketAddress {};
    if (address.size() >= sizeof(socketAddress.sun_path))
        return false;
    socketAddress.sun_family = AF_UNIX;
    std::memcpy(socketAddress.sun_path, address.data(), address.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + address.size());
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr *>(&socketAddress), length) == 0;
    ::close(fd);
    return accepted;
}

// Whether DISPLAY names an X server that takes connections. A local display (":1", "unix:1",
// ":1.0") is tried at its socket, as libxcb would connect; any other (a host name, a path) is left
// for Qt's X11 platform to try, which falls back to Wayland if it cannot connect.
bool xServerReachable(const QByteArray &display)
{
    if (display.isEmpty())
        return false;
    QByteArray number;
    if (display.startsWith(':'))
        number = display.mid(1);
    else if (display.startsWith("unix:"))
        number = display.mid(5);
    else
        return true;
    const int screen = number.indexOf('.');
    if (screen >= 0)
        number.truncate(screen);
    bool isNumber = false;
    number.toUInt(&isNumber);
    if (!isNumber)
        return true;
    const std::string path = "/tmp/.X11-unix/X" + number.toStdString();
    return socketAccepts(std::string(1, '\0') + path) || socketAccepts(path);
}
#endif

} // namespace

QByteArray preferredPlatform(const PlatformEnvironment &environment)
{
    if (!environment.qpaPlatform.isEmpty() || environment.platformArgument)
        return {};
    if (!waylandSession(environment) || !environment.xServerReachable)
        return {};
    return QByteArrayLiteral("xcb;wayland");
}

PlatformEnvironment currentPlatformEnvironment(int argc, char **argv)
{
    PlatformEnvironment environment;
    environment.qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    // Qt reads -platform and --platform alike.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            environment.platformArgument = true;
    }
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    environment.sessionType = qgetenv("XDG_SESSION_TYPE");
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (environment.qpaPlatform.isEmpty() && !environment.platformArgument
        && waylandSession(environment))
        environment.xServerReachable = xServerReachable(qgetenv("DISPLAY"));
#endif
    return environment;
}

void choosePlatform(int argc, char **argv)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QByteArray platform = preferredPlatform(currentPlatformEnvironment(argc, argv));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
}
