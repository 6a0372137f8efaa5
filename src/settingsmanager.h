// The alert sound and its settings: which sound, how loud, the custom file, and where the settings
// file lives.
#pragma once

#include "soundstatus.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QThread;
class SettingsWriter;
class SoundPlayer;

class SettingsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(int soundType READ soundType NOTIFY soundTypeChanged)
    // The names of the sounds the settings window offers, in the order of their types.
    Q_PROPERTY(QStringList soundNames READ soundNames CONSTANT)
    // Milliseconds from playSound() to the sound's first sample leaving the player, as measured
    // on this machine's output; 0 until measured, or when it cannot be.
    Q_PROPERTY(int outputLatency READ outputLatency NOTIFY outputLatencyChanged)
    // What the player has and does, as it last reported; for inspection.
    Q_PROPERTY(SoundStatus *playback READ playback CONSTANT)
    // Empty while changes reach the settings file; otherwise a sentence for the user saying that
    // they cannot be saved, where the clock tried and why.
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)
    // Empty unless a settings file was found that the clock could not read (one far larger than
    // any it writes); then a sentence for the user saying which, and what the clock does instead.
    Q_PROPERTY(QString readProblem READ readProblem CONSTANT)
    // Empty unless the custom sound is chosen and its file is one the clock does not play (an
    // address on the network, anything but a file on this computer); then a sentence saying so.
    Q_PROPERTY(QString soundFileProblem READ soundFileProblem NOTIFY soundFileProblemChanged)

public:
    // The stored `Type` values; the tones come after Custom, so stored files keep their meaning.
    enum class SoundType {
        Bell = 0,
        Chime = 1,
        Ping = 2,
        Custom = 3,
        Tone500 = 4,
        Tone1000 = 5,
        Tone2000 = 6
    };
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
    // "file:" followed by four slashes, or with the host "localhost") names the same file as its
    // local path. Anything else is kept as it is, and the player refuses it (see isSafeToOpen).
    static QUrl wavFileUrl(const QString &text);
    // Whether the player may open this source: a packaged sound, or a local file that is a regular
    // file (after following links) or not there at all. Opening a named pipe or a device would
    // block, and an address elsewhere would have the media framework fetch it or listen for it.
    static bool isSafeToOpen(const QUrl &source);
    // What the user is told of a settings file beside the executable that is too large to read,
    // when the clock keeps its settings in `usedFilePath` instead; empty when there is none.
    static QString unreadFileNote(const QString &applicationDir, const QString &usedFilePath);

    // The player works on a thread of its own: every call below returns at once, and the player
    // carries out the latest of the requests it has not got to yet.

    Q_INVOKABLE void saveWavFile(const QString &fileName);
    Q_INVOKABLE QString loadWavFile();
    // Where the settings elements keep their values: the settings file, except when that file is
    // not used (larger than SettingsWriter::maximumFileSize, so nothing the clock wrote): then a
    // path under it, where nothing can be read or written, and the values hold for the run.
    Q_INVOKABLE QString iniFilePath() const;
    // The settings file as a file URL, for settings elements that take a location.
    Q_INVOKABLE QUrl iniFileUrl() const;
    // Writes a settings element's changes to the file a moment after each one, and checks after
    // each write that the file can be saved.
    Q_INVOKABLE void watchSettings(QObject *settingsElement);
    QString saveProblem() const;
    QString readProblem() const { return m_readProblem; }
    QString soundFileProblem() const { return m_soundFileProblem; }
    // Whether a settings file is small enough to be one the clock wrote (or absent).
    static bool isUsableSize(const QString &filePath);

    Q_INVOKABLE void playSound();
    Q_INVOKABLE void stopSound();
    Q_INVOKABLE void setSoundType(int type);
    static QStringList soundNames();
    Q_INVOKABLE int soundType() const;

    int outputLatency() const;
    // Measures outputLatency with a few muted plays of the current sound, and measures it again
    // from then on whenever the sound or the audio outputs change; every later play that starts
    // quicker lowers it. A sound played meanwhile cancels the measurement, which is taken up again
    // once the player is idle.
    Q_INVOKABLE void measureOutputLatency();
    // Makes the player ready (loading the media framework and connecting to the audio server)
    // without playing; the first play does it otherwise.
    Q_INVOKABLE void preparePlayer();

    SoundStatus *playback() const { return m_playback; }
    // The thread the player works on; for tests that keep it busy.
    QThread *soundThread() const { return m_soundThread; }

    // Stops the sound and ends the player's thread, waiting for it at most this long. False when
    // the player did not end in time (waiting for an audio server that does not answer), or left
    // behind a player that still waits for it: that is then left to the end of the process.
    bool endSound(int timeoutMs);

signals:
    void volumeChanged();
    void soundTypeChanged();
    void outputLatencyChanged();
    void saveProblemChanged();
    void soundFileProblemChanged();

private:
    void updatePlayerSource();
    void writeValue(const QString &key, const QVariant &value) const;
    void requested(quint64 serial);

    int m_soundType = 0;
    int m_volume = 100;
    QString m_wavFile;
    QString m_iniFilePath;
    QString m_readProblem;
    QString m_soundFileProblem;
    bool m_fileUsed = true; // false for a file too large to be read or written
    SettingsWriter *m_writer = nullptr;
    int m_outputLatency = 0;
    QThread *m_soundThread = nullptr;
    SoundPlayer *m_sound = nullptr; // lives on m_soundThread
    SoundStatus *m_playback = nullptr;
};
