// Which window-system platform the clock asks Qt for on a Wayland desktop, before Qt chooses one.
#pragma once

#include <QByteArray>

// What the platform choice looks at, as the process found it.
struct PlatformEnvironment
{
    QByteArray qpaPlatform; // QT_QPA_PLATFORM
    bool platformArgument = false; // -platform on the command line
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType; // XDG_SESSION_TYPE
    bool xServerReachable = false; // DISPLAY names an X server that accepts connections
};

// The platform list to give Qt, or empty to leave the choice to Qt. On a Wayland desktop that also
// runs an X server (XWayland), the X11 platform comes first: there the desktops keep an
// always-on-top window above the others, leave the keyboard focus where it is and honour the
// window's position, none of which a Wayland window can ask for. Native Wayland stays the
// fallback, and whoever names a platform (QT_QPA_PLATFORM, -platform) decides.
QByteArray preferredPlatform(const PlatformEnvironment &environment);

// The environment of this process; the X server is tried only when the choice depends on it.
PlatformEnvironment currentPlatformEnvironment(int argc, char **argv);

// Makes the choice above for this process. Call it before the application object exists.
void choosePlatform(int argc, char **argv);
