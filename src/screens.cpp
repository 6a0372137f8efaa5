#include "screens.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMargins>
#include <QRectF>
#include <QScreen>
#include <QWindow>
#include <QtMath>

#ifdef Q_OS_WIN
#include <windows.h>

#include <dwmapi.h>

#include <cwchar>
#endif

#ifdef Q_OS_WIN
namespace {

// Visible top-level windows of other processes that are a clock's main window: a Qt window titled
// as the clock's main window is. Reading another process's title this way sends it no message,
// so a clock that hangs cannot hold this one up.
BOOL CALLBACK collectClockWindow(HWND hwnd, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process == GetCurrentProcessId() || !IsWindowVisible(hwnd) || IsIconic(hwnd))
        return TRUE;
    wchar_t title[8] = {};
    wchar_t windowClass[8] = {};
    if (GetWindowTextW(hwnd, title, 8) == 6 && std::wcscmp(title, L"Tavrel") == 0
        && GetClassNameW(hwnd, windowClass, 8) > 2 && std::wcsncmp(windowClass, L"Qt", 2) == 0)
        reinterpret_cast<QList<HWND> *>(found)->append(hwnd);
    return TRUE;
}

// A point in the native pixels of the desktop in device-independent pixels: Qt keeps each
// screen's top-left corner and scales from there by the screen's device pixel ratio.
QPointF fromNativePixels(const QPoint &point)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect native(logical.topLeft(), logical.size() * ratio);
        if (native.contains(point))
            return QPointF(logical.topLeft()) + QPointF(point - logical.topLeft()) / ratio;
    }
    return QPointF(point);
}

// The margins of a window's frame as Windows draws it: from the visible frame (as the desktop
// window manager reports it; else the window's rectangle) to the client area, in device-independent
// pixels. Qt's own figure leaves them out where it takes the frame's shadow for invisible borders.
QMargins windowsFrameMargins(const QWindow *window)
{
    const HWND hwnd = HWND(window->winId());
    RECT frame;
    RECT client;
    POINT origin { 0, 0 };
    if (DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof(frame)) != S_OK
        && !GetWindowRect(hwnd, &frame))
        return {};
    if (!GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin))
        return {};
    const qreal ratio = window->devicePixelRatio();
    // Rounded up: a frame placed by a margin a fraction too small would lose its last pixel.
    const auto scaled = [ratio](LONG pixels) { return std::max(0, qCeil(pixels / ratio)); };
    return QMargins(scaled(origin.x - frame.left), scaled(origin.y - frame.top),
        scaled(frame.right - origin.x - client.right),
        scaled(frame.bottom - origin.y - client.bottom));
}

} // namespace
#endif

Screens::Screens(QObject *parent)
    : QObject(parent)
{
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watch(screen);
        emit availableAreasChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &Screens::availableAreasChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &Screens::availableAreasChanged);
}

void Screens::watch(QScreen *screen)
{
    connect(screen, &QScreen::availableGeometryChanged, this, &Screens::availableAreasChanged);
    connect(screen, &QScreen::virtualGeometryChanged, this, &Screens::availableAreasChanged);
}

QVariantList Screens::availableAreas() const
{
    // QGuiApplication::screens() lists the primary screen first, as Application.screens does.
    QVariantList areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(QRectF(screen->availableGeometry()));
    return areas;
}

QVariantMap Screens::frameMargins(QObject *window) const
{
    const auto *qwindow = qobject_cast<QWindow *>(window);
#ifdef Q_OS_WIN
    const QMargins margins
        = qwindow && qwindow->handle() ? windowsFrameMargins(qwindow) : QMargins();
#else
    const QMargins margins = qwindow ? qwindow->frameMargins() : QMargins();
#endif
    return { { QStringLiteral("left"), margins.left() }, { QStringLiteral("top"), margins.top() },
        { QStringLiteral("right"), margins.right() },
        { QStringLiteral("bottom"), margins.bottom() } };
}

QVariantList Screens::otherClockWindows() const
{
    QVariantList places;
#ifdef Q_OS_WIN
    QList<HWND> windows;
    EnumWindows(collectClockWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND hwnd : windows) {
        RECT client;
        POINT topLeft { 0, 0 };
        POINT bottomRight;
        if (!GetClientRect(hwnd, &client))
            continue;
        bottomRight = { client.right, client.bottom };
        if (!ClientToScreen(hwnd, &topLeft) || !ClientToScreen(hwnd, &bottomRight))
            continue;
        places.append(QRectF(fromNativePixels(QPoint(topLeft.x, topLeft.y)),
            fromNativePixels(QPoint(bottomRight.x, bottomRight.y))));
    }
#endif
    return places;
}
