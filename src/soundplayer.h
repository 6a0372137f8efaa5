// The alert sound's player on a thread of its own, so that nothing the sound system does (a slow
// load, a stop that waits for the audio server, a server that does not answer) holds up the clock.
#pragma once

#include "soundrequests.h"

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// Every WAV sound plays through the audio output (WavSound); the media player, and the two guards
// below, serve only a custom sound in another format (MP3, Ogg, float or 24-bit WAV).
//
// Qt 6.8's FFmpeg player (the default from Qt 6.5) starts a sound on a thread of its own, which
// waits without end for a PulseAudio stream that failed while it was being opened (a server that
// has not answered for 30 s, stopped rather than ended); every later call that stops, loads or
// destroys that player waits for that thread in turn. Such a player is left alone until its sound
// is seen to start, and given up for a new one once the server answers again. No Qt bug report
// for it was found; it can go once reliability_sound_server_stopped passes with a custom non-WAV
// sound without it.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) && defined(Q_OS_LINUX)
#define TAVREL_PLAYER_MAY_HANG
#endif

// Qt 6.4's GStreamer player reads a source device through the thread that loaded it, so a load
// goes on only while that thread runs its event loop. A call that changes the pipeline's state
// meanwhile (stop, a new source) waits for the load, which waits for the thread: the call returns
// after GStreamer's time-out of 1 s, and the next source sometimes fails to load ("Internal data
// stream error"), leaving the sound silent. Requests are held while the player loads, and taken
// up once it has loaded. It goes with Qt 6.4 (Debian 12).
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define TAVREL_PLAYER_LOADS_ON_ITS_THREAD
#endif

// Qt 6.4's PulseAudio output (QAudioSink), made and destroyed for each alert, hung now and then in
// a start, and the process crashed, in the full test suite with other suites running beside it
// (a settings window choosing a custom file, a burst of "Display Alert" clicks); it was not seen in
// runs of those tests alone, nor with Qt 6.8, and its cause is not found yet. On Linux with Qt 6.4
// the media player (GStreamer) therefore still plays the WAV sounds as well. This goes once those
// tests hold with the audio output under load (reliability_sound_bursts, e2e_settings_window and
// qml side by side with another suite).
#if defined(Q_OS_LINUX) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define TAVREL_WAV_THROUGH_MEDIA_PLAYER
constexpr bool wavThroughMediaPlayer = true;
#else
constexpr bool wavThroughMediaPlayer = false;
#endif

class QAudioOutput;
class QFile;
class QMediaDevices;
class QTimer;
class WavSound;

// A worker object (QObject::moveToThread): it is created on the GUI thread and moved to a thread
// with its own event loop, which alone touches the media player, its audio output and the sound
// file. Other threads only post requests. Requests not yet taken up are merged, the later one of
// a kind replacing the earlier, so a burst of requests (a button clicked again and again) costs
// the player one load and one start, however long a load it is busy with takes.
class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // What the player has and does, reported after every change.
    struct Status
    {
        QUrl source; // as given to the player: empty when the sound must not be opened
        QMediaPlayer::PlaybackState playbackState = QMediaPlayer::StoppedState;
        QMediaPlayer::MediaStatus mediaStatus = QMediaPlayer::NoMedia;
        QMediaPlayer::Error error = QMediaPlayer::NoError;
        qint64 position = 0;
        bool muted = false;
        int plays = 0; // how many times a sound has been started
        quint64 served = 0; // the last request taken up
    };

    // Far larger than any alert sound: such a file is refused rather than given to the player.
    static constexpr qint64 maxSoundFileBytes = 50 * 1024 * 1024;

    SoundPlayer();
    ~SoundPlayer() override;

    // Requests, from any thread; each returns its number, which Status::served reaches once the
    // player has taken it up.
    quint64 setSource(const QUrl &source);
    quint64 setVolume(int percent);
    // Plays the sound from its beginning; the start is timed from `requestedAt`.
    quint64 play(Clock::time_point requestedAt);
    quint64 stop();
    // Creates the player (the first play or measurement does so as well).
    quint64 prepare();
    // Measures the output latency now, and again whenever the sound or the audio outputs change.
    quint64 measureLatency();

    // Stops the sound, unloads and destroys the player, then ends the thread's event loop; posted
    // to the player's thread. hasEnded() tells, from any thread, once that is done.
    void shutDown();
    bool hasEnded() const { return m_ended.load(); }
    // Whether a player given up as hanging is still waiting for the sound server: it can be
    // neither stopped nor destroyed, and the process must end without tearing down the media
    // framework under it.
    bool hasLeftPlayers() const { return m_playersLeft.load(); }

    // Whether the player may open this source: a packaged sound (qrc:), or a local file on this
    // computer that is a regular file (after following links) or not there at all. Opening a named
    // pipe or a device would block; any other address would have the media framework fetch it,
    // connect to it or listen for it.
    static bool isSafeToOpen(const QUrl &source);
    // Whether a source is on this computer: a packaged sound (qrc:) or a local file. A file URL
    // with a host names another computer (on Windows, a share that the file system opens itself).
    static bool isOnThisComputer(const QUrl &source);

signals:
    void statusChanged(const SoundPlayer::Status &status);
    // Milliseconds from a play request to the sound's first sample leaving the player, as measured
    // on this output; 0 when it cannot be measured.
    void outputLatencyChanged(int latencyMs);

private:
    using Action = SoundRequests::Action;
    using Requests = SoundRequests;

    template <typename Change> quint64 post(Change change);
    void serve();
    void createPlayer();
    void createMediaPlayer();
    void report();
    bool playsWav() const;
    void wavOutputFailed();
    bool hasPlayableSource() const;
    qint64 position() const;
    QMediaPlayer::MediaStatus mediaStatus() const;
    bool isMuted() const;
    void setMuted(bool muted);
    void stopOutputs();
    int positionLead() const;
    void playNow(Clock::time_point requestedAt);
    void stopNow();
    void setPlayerSource(const QUrl &source);
    void restartPlayer(bool counted = true);
    void retryFailedStart(QMediaPlayer::MediaStatus status);
    bool playerBusy() const;
    void scheduleLatencyProbe();
    void startLatencyProbe();
    void checkLatencyProbe();
    void endLatencyProbe();
    void setOutputLatency(int latencyMs);
    double msSince(Clock::time_point start) const;
    void watchStart();
    void startShown();
    void startSeen();
    void hold(const Requests &requests);
    void take(Requests requests);
    void takeUpHeld();
    void takeHeld(Requests &requests);
    void startOverdue();
    void leavePlayer();
    bool waitsForLoad() const;
    void loaded();
    void loadOverdue();

    SoundRequestQueue m_requests;
    std::atomic<bool> m_ended { false };
    std::atomic<bool> m_playersLeft { false };

    // Everything below belongs to the player's thread.
    WavSound *m_wavSound = nullptr; // plays the WAV sources; made when the player is
    QMediaPlayer *m_player = nullptr; // plays any other sound, made for the first one
    QAudioOutput *m_audioOutput = nullptr;
    // The media player plays every sound: where the audio output is not used for WAVs (see
    // TAVREL_WAV_THROUGH_MEDIA_PLAYER), or once its connection to the server failed (see
    // wavOutputFailed()).
    bool m_wavFailed = wavThroughMediaPlayer;
    QMediaDevices *m_devices = nullptr;
    QUrl m_source; // the sound to play; the player has it while it is safe to open
    std::unique_ptr<QFile> m_sourceFile; // the open local file the player reads
    QString m_refusedFile; // the oversized file last refused, logged once
    int m_volume = 100;
    Status m_status;

    int m_outputLatency = 0;
    bool m_latencyWanted = false;
    bool m_probing = false;
    bool m_outputChanged = false;
    bool m_watchingStart = false;
    bool m_soundAsked = false; // the player's last play() was for a sound to be heard
    bool m_retryAllowed = false; // the sound asked for may be loaded once more if it fails
    Clock::time_point m_playAskedAt;
    int m_probeRuns = 0;
    int m_probeReloads = 0; // runs whose sound failed to load, loaded again
    int m_probeBest = -1;
    Clock::time_point m_probeStart;
    QTimer *m_probeDelay = nullptr;
    QTimer *m_probePoll = nullptr;

    // A start not yet seen (see TAVREL_PLAYER_MAY_HANG): the player is not called until it is,
    // and what is asked meanwhile is held.
    bool m_startPending = false;
    Clock::time_point m_startedAt;
    QTimer *m_startWatch = nullptr;
    Action m_heldAction = Action::None;
    Clock::time_point m_heldPlayAt;
    bool m_heldSource = false;
    quint64 m_heldSerial = 0; // the last request held
    bool m_startSeenLate = false;
    // A load that keeps the player busy (see TAVREL_PLAYER_LOADS_ON_ITS_THREAD): what is asked
    // meanwhile is held, until it has loaded or the watch runs out.
    QTimer *m_loadWatch = nullptr;
    bool m_loadWaitOver = false;
    bool m_serverSilenceLogged = false;
    // Players given up while they waited for the server, with their outputs and the files they
    // read; one that turns out only slow is destroyed once it is seen to play or stop.
    struct LeftPlayer
    {
        QMediaPlayer *player;
        QAudioOutput *output;
        QFile *file;
    };
    std::vector<LeftPlayer> m_leftPlayers;
};

Q_DECLARE_METATYPE(SoundPlayer::Status)
