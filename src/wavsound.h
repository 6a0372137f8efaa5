// PCM WAV sounds played straight to the audio output.
#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QUrl>

class QIODevice;
class QMediaDevices;
class QSoundEffect;

// Plays a WAV file of PCM samples through Qt's audio output (QSoundEffect; on Windows a WASAPI
// stream) instead of a media player. On Windows the media player goes through Media Foundation,
// which under Wine opens no stream at all; the audio output plays there as on Windows itself.
// The sound follows the default output when that changes.
class WavSound : public QObject
{
    Q_OBJECT

public:
    explicit WavSound(QObject *parent = nullptr);

    // Whether the data starts as a WAV file this class plays: RIFF, WAVE, and a format chunk of
    // 8-, 16- or 32-bit integer PCM with channels and a sample rate.
    static bool isPcmWav(QIODevice *device);
    // The same for a resource or a local file; false for anything else.
    static bool isPcmWav(const QUrl &source);

    // Takes the source when it is a PCM WAV resource or file and gives true; otherwise drops the
    // source it had and gives false.
    bool setSource(const QUrl &source);
    bool hasSource() const { return !m_source.isEmpty(); }

    // Plays the source from its beginning, also when it is playing already.
    void play();
    void stop();
    void setVolume(float volume);
    bool isPlaying() const;

private:
    void makeEffect();
    void followDefaultOutput();

    QUrl m_source;
    float m_volume = 1.0f;
    QSoundEffect *m_effect = nullptr;
    QMediaDevices *m_devices = nullptr;
    QAudioDevice m_output;
};
