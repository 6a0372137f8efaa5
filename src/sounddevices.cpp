// Whether the system has an audio output for the alert sound.
#include "sounddevices.h"

#include "audioendpoints.h"

#include <QAudioDevice>
#include <QMediaDevices>

SoundDevices::SoundDevices(QObject *parent)
    : QObject(parent)
{ }

bool SoundDevices::available()
{
    // Where no endpoint can be listed there is no device, and the media framework's list of them
    // is not made (see audioendpoints.h).
    if (!audioEndpointsListable())
        return false;
    if (!m_devices) {
        m_devices = new QMediaDevices(this);
        connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &SoundDevices::update);
        m_available = !QMediaDevices::audioOutputs().isEmpty();
    }
    return m_available;
}

void SoundDevices::update()
{
    const bool available = !QMediaDevices::audioOutputs().isEmpty();
    // Going from two outputs to one leaves this true and emits nothing; losing the last one does
    // emit.
    if (available == m_available)
        return;
    m_available = available;
    emit availableChanged();
}
