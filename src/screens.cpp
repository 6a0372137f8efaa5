#include "screens.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRectF>
#include <QScreen>
#include <QWindow>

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
    const QMargins margins = qwindow ? qwindow->frameMargins() : QMargins();
    return { { QStringLiteral("left"), margins.left() }, { QStringLiteral("top"), margins.top() },
        { QStringLiteral("right"), margins.right() },
        { QStringLiteral("bottom"), margins.bottom() } };
}
