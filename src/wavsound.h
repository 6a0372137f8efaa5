// PCM WAV sounds played straight to the audio output.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QUrl>

class QAudioSink;
class QBuffer;
class QIODevice;
class QMediaDevices;
class QTimer;

// Plays a WAV file of PCM samples through Qt's audio output (QAudioSink: a PulseAudio stream on
// Linux, a WASAPI stream on Windows) instead of a media player: the samples are decoded once, when
// the sound is chosen, so a play only opens a stream and hands them over. That starts a sound in a
// few milliseconds where a media player builds a decoding pipeline for each play, and it keeps the
// media framework (GStreamer, FFmpeg, Media Foundation) out of the process. The samples are
// converted here to the format the output mixes in, so the output takes them as they are (on
// Windows Qt's own conversion is a Media Foundation resampler, which Wine lacks). The sound
// follows the default output.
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

    // Takes the source read from `file` when it is a PCM WAV and gives true; otherwise drops the
    // source it had and gives false. A null file stands for one that is not there: the source is
    // kept, and plays nothing (isInvalid()).
    bool setSource(const QUrl &source, QIODevice *file);
    // The same, reading a resource or a local file itself; anything else is not taken.
    bool setSource(const QUrl &source);
    void clearSource() { setSource(QUrl(), nullptr); }
    QUrl source() const { return m_source; }
    bool hasSource() const { return !m_source.isEmpty(); }
    // The source has no sound to play: a missing file, or no audio output to play it on.
    bool isInvalid() const { return hasSource() && !m_sink; }

    // Plays the source from its beginning, also when it is playing already; false when there is
    // nothing to play.
    bool play();
    void stop();
    void setVolume(float volume);
    // Muted, the sound plays on at no volume.
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }

    bool isPlaying() const { return m_playing; }
    // Whether the last play reached the sound's end.
    bool hasEnded() const { return m_ended; }
    // Milliseconds of the sound played out since the play began, as the output reports them.
    qint64 position() const;

signals:
    // The sound started, stopped or ended, or played on (every few tens of milliseconds).
    void changed();
    // The output failed to open a stream, or lost it (its sound server gone).
    void failed();

private:
    bool load(QIODevice *file);
    void makeSink(const QByteArray &samples, const QAudioFormat &format);
    void followDefaultOutput();
    void sinkStateChanged();
    void progress();
    void applyVolume();
    bool serverAnswers();
    void releaseSink();

    QUrl m_source;
    float m_volume = 1.0f;
    bool m_muted = false;
    bool m_playing = false;
    bool m_ended = false;
    QTimer *m_progress = nullptr;
    QElapsedTimer m_started;
    bool m_silenceLogged = false;
    QByteArray m_samples; // in the output's mix format, or as read while there is no output
    QAudioFormat m_format; // of m_samples
    QBuffer *m_buffer = nullptr;
    QAudioSink *m_sink = nullptr;
    QMediaDevices *m_devices = nullptr;
    QAudioDevice m_output;
};
