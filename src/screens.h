// The screens' available areas and the window manager's frames, for placing windows.
#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

class QScreen;

// What QML's Screen and Application.screens leave out: the area each screen leaves to windows
// (without panels and task bars), and how far a window's frame reaches past its content.
class Screens : public QObject
{
    Q_OBJECT
    // The available area of each screen, in the order of Application.screens (the primary
    // screen's first), in device-independent pixels.
    Q_PROPERTY(QVariantList availableAreas READ availableAreas NOTIFY availableAreasChanged)

public:
    explicit Screens(QObject *parent = nullptr);

    QVariantList availableAreas() const;

    // The window's frame margins ("left", "top", "right", "bottom"), all 0 while the window
    // manager has not framed the window (or frames none, or the object is no window).
    Q_INVOKABLE QVariantMap frameMargins(QObject *window) const;

    // The places of the other clocks' main windows on this desktop (their content, as the
    // window's x, y, width and height), where the platform tells: a portable copy with a settings
    // file of its own may have stored the same place as another clock. Empty elsewhere.
    Q_INVOKABLE QVariantList otherClockWindows() const;

signals:
    void availableAreasChanged();

private:
    void watch(QScreen *screen);
};
