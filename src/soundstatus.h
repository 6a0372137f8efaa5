// What the alert sound's player has and does, as last reported to the GUI thread; for inspection.
#pragma once

#include "soundplayer.h"

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

class SoundStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(QMediaPlayer::PlaybackState playbackState READ playbackState NOTIFY changed)
    Q_PROPERTY(QMediaPlayer::MediaStatus mediaStatus READ mediaStatus NOTIFY changed)
    Q_PROPERTY(QMediaPlayer::Error error READ error NOTIFY changed)
    Q_PROPERTY(qint64 position READ position NOTIFY changed)
    Q_PROPERTY(bool muted READ isMuted NOTIFY changed)
    // How many times the player has started a sound.
    Q_PROPERTY(int plays READ plays NOTIFY playsChanged)
    // Whether the player has taken up every request made so far.
    Q_PROPERTY(bool settled READ isSettled NOTIFY changed)

public:
    using QObject::QObject;

    QUrl source() const { return m_status.source; }
    QMediaPlayer::PlaybackState playbackState() const { return m_status.playbackState; }
    QMediaPlayer::MediaStatus mediaStatus() const { return m_status.mediaStatus; }
    QMediaPlayer::Error error() const { return m_status.error; }
    qint64 position() const { return m_status.position; }
    bool isMuted() const { return m_status.muted; }
    int plays() const { return m_status.plays; }
    bool isSettled() const { return m_status.served == m_requested; }

    void requested(quint64 serial) { m_requested = serial; }
    void update(const SoundPlayer::Status &status)
    {
        const bool newSource = status.source != m_status.source;
        const bool newPlay = status.plays != m_status.plays;
        m_status = status;
        if (newSource)
            emit sourceChanged();
        if (newPlay)
            emit playsChanged();
        emit changed();
    }

signals:
    void sourceChanged();
    void playsChanged();
    void changed();

private:
    SoundPlayer::Status m_status;
    quint64 m_requested = 0;
};
