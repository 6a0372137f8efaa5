// The alert sound and its settings: which sound, how loud, the custom file, and where the settings
// file lives.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QAudioOutput;
class QFile;
class QMediaDevices;
class QMediaPlayer;
class QTimer;
class WavSound;

class SettingsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(int soundType READ soundType NOTIFY soundTypeChanged)
    // Milliseconds from playSound() to the sound's first sample leaving the player, as measured
    // on this machine's output; 0 until measured, or when it cannot be.
    Q_PROPERTY(int outputLatency READ outputLatency NOTIFY outputLatencyChanged)

public:
    enum class SoundType { Bell = 0, Chime = 1, Ping = 2, Custom = 3 };
    Q_ENUM(SoundType)

    explicit SettingsManager(QObject *parent = nullptr);
    // Uses the given settings file instead of the one next to the executable.
    SettingsManager(const QString &iniFilePath, QObject *parent);
    ~SettingsManager() override;

    int volume() const;
    void setVolume(int v);

    // The settings file beside the executable where the program can replace it, so portable
    // copies keep their own file; otherwise Selvane.ini in the per-user configuration directory,
    // which starts as a copy of the file beside the executable when it does not exist yet. Where
    // no per-user file can be made, the file beside the executable is still read.
    static QString chooseIniFilePath(const QString &applicationDir, const QString &userConfigDir);
    static QString defaultIniFilePath();
    // Whether the settings facility can save this file: it writes a new file in the same
    // directory and renames it over the old one, so the directory must take a new file (tried
    // by creating one, which also holds where permission bits tell nothing, as on NTFS) and an
    // existing file must open for writing.
    static bool canReplaceSettingsFile(const QString &filePath);
    // The custom sound's file as a URL: text without a scheme is a local path; a file URL (also
    // "file:" followed by four slashes) names the same file as its local path.
    static QUrl wavFileUrl(const QString &text);
    // Whether the player may open this source: anything but a local file that exists and is not a
    // regular file (after following links). Opening a named pipe or a device would block.
    static bool isSafeToOpen(const QUrl &source);

    Q_INVOKABLE void saveWavFile(const QString &fileName);
    Q_INVOKABLE QString loadWavFile();
    Q_INVOKABLE QString iniFilePath() const;
    // The settings file as a file URL, for settings elements that take a location.
    Q_INVOKABLE QUrl iniFileUrl() const;
    Q_INVOKABLE void playSound();
    Q_INVOKABLE void stopSound();
    Q_INVOKABLE void setSoundType(int type);
    Q_INVOKABLE int soundType() const;

    int outputLatency() const;
    // Measures outputLatency with a few muted plays of the current sound, and measures it again
    // from then on whenever the sound or the audio outputs change; every later play that starts
    // quicker lowers it. A sound played meanwhile cancels the measurement, which is taken up again
    // once the player is idle.
    Q_INVOKABLE void measureOutputLatency();

    // The player's current source; for inspection.
    QMediaPlayer *player() const { return m_player; }

signals:
    void volumeChanged();
    void soundTypeChanged();
    void outputLatencyChanged();

private:
    void updatePlayerSource();
    void setPlayerSource(const QUrl &source);
    void writeValue(const QString &key, const QVariant &value) const;
    void restartPlayer();
    void scheduleLatencyProbe();
    void startLatencyProbe();
    void checkLatencyProbe();
    void endLatencyProbe();

    int m_soundType = 0;
    int m_volume = 100;
    QString m_wavFile;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audioOutput = nullptr;
    QString m_iniFilePath;
    QUrl m_source; // the sound to play; the player has it while it is safe to open
    std::unique_ptr<QFile> m_sourceFile; // the open local file the player reads

    int m_outputLatency = 0;
    bool m_latencyWanted = false;
    bool m_probing = false;
    bool m_outputChanged = false;
    bool m_watchingStart = false;
    int m_probeRuns = 0;
    int m_probeBest = -1;
    QElapsedTimer m_probeClock;
    QTimer *m_probeDelay = nullptr;
    QTimer *m_probePoll = nullptr;
    QMediaDevices *m_devices = nullptr;
#ifdef Q_OS_WIN
    WavSound *m_wavSound = nullptr; // plays the WAV sources, see setPlayerSource()
#endif
};
