// PCM WAV sounds played straight to the audio output.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QUrl>

class QAudioSink;
class QBuffer;
class QIODevice;
class QMediaDevices;

// Plays a WAV file of PCM samples through Qt's audio output (QAudioSink; on Windows a WASAPI
// stream) instead of a media player. On Windows the media player goes through Media Foundation,
// which under Wine opens no stream at all. The samples are converted here to the format the
// output mixes in, so the output takes them as they are: Qt's own conversion on Windows is a
// Media Foundation resampler, which Wine lacks as well. The sound follows the default output.
class WavSound : public QObject
{
    Q_OBJECT

public:
    explicit WavSound(QObject *parent = nullptr);
    ~WavSound() override;

    // The samples of a WAV file of 8-, 16- or 32-bit integer PCM (RIFF, WAVE, a format chunk with
    // channels and a sample rate, then the data chunk), and their format; an empty array and an
    // invalid format for anything else.
    static QByteArray readPcmWav(QIODevice *device, QAudioFormat *format);
    // Whether a resource or a local file is such a file.
    static bool isPcmWav(const QUrl &source);
    // The samples in another format: each sample format, any channel count (channels beyond the
    // source's repeat its last one) and sample rate (linear interpolation).
    static QByteArray convert(
        const QByteArray &samples, const QAudioFormat &from, const QAudioFormat &to);
    // The format the output mixes its streams in (on Windows the shared-mode mix format), or the
    // one it prefers where the platform does not tell.
    static QAudioFormat mixFormat(const QAudioDevice &output);

    // Takes the source when it is a PCM WAV resource or file and gives true; otherwise drops the
    // source it had and gives false.
    bool setSource(const QUrl &source);
    bool hasSource() const { return !m_source.isEmpty(); }

    // Plays the source from its beginning, also when it is playing already.
    void play();
    void stop();
    void setVolume(float volume);

private:
    void load();
    void followDefaultOutput();

    QUrl m_source;
    float m_volume = 1.0f;
    QByteArray m_samples; // in the output's mix format
    QBuffer *m_buffer = nullptr;
    QAudioSink *m_sink = nullptr;
    QMediaDevices *m_devices = nullptr;
    QAudioDevice m_output;
};
