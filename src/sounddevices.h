// Whether the system has an audio output for the alert sound.
#pragma once

#include <QObject>

class QMediaDevices;

// The audio outputs as the user interface asks about them: whether there is one at all. The
// devices are looked at first when asked, then followed as they come and go.
class SoundDevices : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

public:
    explicit SoundDevices(QObject *parent = nullptr);

    bool available();

signals:
    void availableChanged();

private:
    void update();

    QMediaDevices *m_devices = nullptr;
    bool m_available = true;
};
