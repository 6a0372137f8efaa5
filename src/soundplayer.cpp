// The alert sound's player on a thread of its own, so that nothing the sound system does (a slow
// load, a stop that waits for the audio server, a server that does not answer) holds up the clock.
#include "soundplayer.h"

#include "audioserver.h"
#include "wavsound.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The output latency is the least of a few muted plays, and of the plays since; a play whose sound
// has not begun after the give-up time tells that this output cannot be measured.
constexpr int latencyProbeRuns = 5;
constexpr int latencyProbeGiveUpMs = 3000;
// A measurement waits this long after a change, and for the player to fall idle.
constexpr int latencyProbeDelayMs = 1000;
// How much longer a start timed by the player's position can read than the sound took. Since Qt
// 6.5 the player is FFmpeg's by default, whose position is the time of the audio handed to the
// output, kept within a band of the output's buffer, rather than the time heard: with Qt 6.8.2 on
// PulseAudio, sounds started ahead by the quickest start seen came before the minute in 4 to 5 of
// 30 alerts, the earliest by 10 ms. With GStreamer's player (Qt 6.4) none came early.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
constexpr int positionLeadMs = 15;
#else
constexpr int positionLeadMs = 0;
#endif

// A sound not seen to start this long after play() may have a player that waits for the sound
// server without end; what is asked of the player then goes to a new one, if the server answers
// within the check's time. A play held longer than the late limit (by a start not seen, and the
// check) is dropped: heard that late it would no longer tell the minute.
constexpr int startWatchMs = 1000;
constexpr int serverCheckMs = 1000;
constexpr int latePlayMs = 2500;
// Longer than any load of an alert sound takes, and than the wait of a call made during one.
constexpr int loadWatchMs = 2000;

// How long a sound took to start, in whole milliseconds, from the time since the call that started
// it and the position it has reached, less the lead of that position over what is heard; never
// more than it took.
int startLatency(double elapsedMs, qint64 position, int leadMs)
{
    return int(std::floor(elapsedMs - double(position))) - leadMs;
}

// Opens a local sound file for reading, or gives null when it is not a regular file. On Unix the
// file is opened without blocking and checked once open, so a file replaced by a named pipe in the
// meantime can never hold the player in open().
std::unique_ptr<QFile> openSoundFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
#else
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly))
        return nullptr;
#endif
    return file;
}

} // namespace

SoundPlayer::SoundPlayer()
{
    qRegisterMetaType<SoundPlayer::Status>();
    m_probeDelay = new QTimer(this);
    m_probeDelay->setSingleShot(true);
    m_probeDelay->setInterval(latencyProbeDelayMs);
    connect(m_probeDelay, &QTimer::timeout, this, &SoundPlayer::startLatencyProbe);
    m_probePoll = new QTimer(this);
    m_probePoll->setTimerType(Qt::PreciseTimer);
    m_probePoll->setInterval(1);
    connect(m_probePoll, &QTimer::timeout, this, &SoundPlayer::checkLatencyProbe);
    m_startWatch = new QTimer(this);
    m_startWatch->setSingleShot(true);
    m_startWatch->setInterval(startWatchMs);
    connect(m_startWatch, &QTimer::timeout, this, &SoundPlayer::startOverdue);
    m_loadWatch = new QTimer(this);
    m_loadWatch->setSingleShot(true);
    m_loadWatch->setInterval(loadWatchMs);
    connect(m_loadWatch, &QTimer::timeout, this, &SoundPlayer::loadOverdue);
}

SoundPlayer::~SoundPlayer()
{
    if (!m_ended)
        shutDown();
}

void SoundPlayer::shutDown()
{
    // The GStreamer player of Qt 6.4 can crash while it is destroyed with a stream still loaded
    // (a pad of its decoder reports its removal to the half-destroyed player), most often after
    // playback failed for want of an audio server. Unloading the stream first takes the decoder
    // down while the player is whole; the file it reads goes after it.
    m_probePoll->stop();
    m_probeDelay->stop();
    m_startWatch->stop();
    m_loadWatch->stop();
    if (m_player && m_startPending)
        leavePlayer(); // stopping it would wait for the server
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
        delete m_player;
        m_player = nullptr;
    }
    if (m_wavSound) {
        m_wavSound->stop();
        delete m_wavSound;
        m_wavSound = nullptr;
    }
    m_sourceFile.reset();
    m_ended = true;
    if (thread() == QThread::currentThread() && thread() != QCoreApplication::instance()->thread())
        thread()->quit();
}

template <typename Change> quint64 SoundPlayer::post(Change change)
{
    return m_requests.post(change,
        [this]() { QMetaObject::invokeMethod(this, &SoundPlayer::serve, Qt::QueuedConnection); });
}

quint64 SoundPlayer::setSource(const QUrl &source)
{
    return post([&](Requests &requests) { requests.source = source; });
}

quint64 SoundPlayer::setVolume(int percent)
{
    return post([&](Requests &requests) { requests.volume = percent; });
}

quint64 SoundPlayer::play(Clock::time_point requestedAt)
{
    return post([&](Requests &requests) {
        requests.action = Action::Play;
        requests.playRequestedAt = requestedAt;
    });
}

quint64 SoundPlayer::stop()
{
    return post([](Requests &requests) { requests.action = Action::Stop; });
}

quint64 SoundPlayer::prepare()
{
    return post([](Requests &requests) { requests.prepare = true; });
}

quint64 SoundPlayer::measureLatency()
{
    return post([](Requests &requests) { requests.measure = true; });
}

bool SoundPlayer::isOnThisComputer(const QUrl &source)
{
    if (!source.isLocalFile())
        return source.scheme() == QLatin1String("qrc");
#ifdef Q_OS_WIN
    return true;
#else
    return source.host().isEmpty();
#endif
}

bool SoundPlayer::isSafeToOpen(const QUrl &source)
{
    if (!isOnThisComputer(source))
        return false;
    if (!source.isLocalFile())
        return true;
    const QFileInfo file(source.toLocalFile());
    return !file.exists() || file.isFile();
}

// Takes up everything requested since the last turn, as one request.
void SoundPlayer::serve()
{
    take(m_requests.takeAll());
}

// Carries out requests; those of a turn of serve() bear a serial, what was held has none.
void SoundPlayer::take(Requests requests)
{
    if (requests.volume) {
        m_volume = *requests.volume;
        if (m_audioOutput)
            m_audioOutput->setVolume(float(m_volume / 100.0));
        if (m_wavSound)
            m_wavSound->setVolume(float(m_volume / 100.0));
    }
    if (m_player && m_startPending) {
        hold(requests);
        report();
        return;
    }
    if (waitsForLoad()) {
        hold(requests);
        if (!m_loadWatch->isActive())
            m_loadWatch->start();
        report();
        return;
    }
    takeHeld(requests);
    const bool needed = requests.prepare || requests.measure || requests.action == Action::Play;
    if (requests.source) {
        // A play loads the sound afresh anyway.
        if (m_wavSound && requests.action != Action::Play) {
            m_retryAllowed = false;
            setPlayerSource(*requests.source);
        } else
            m_source = *requests.source;
        scheduleLatencyProbe();
    }
    if (!m_wavSound && needed)
        createPlayer();
    if (requests.measure)
        m_latencyWanted = true;
    if (requests.measure && !m_probing)
        startLatencyProbe();
    if (requests.action == Action::Play)
        playNow(requests.playRequestedAt);
    else if (requests.action == Action::Stop)
        stopNow();
    if (requests.serial)
        m_status.served = requests.serial;
    report();
}

// The output for WAV sounds, and what watches the audio outputs; the media player comes only for a
// sound that is not a WAV (see setPlayerSource()).
void SoundPlayer::createPlayer()
{
    m_wavSound = new WavSound(this);
    m_wavSound->setVolume(float(m_volume / 100.0));
    connect(m_wavSound, &WavSound::changed, this, &SoundPlayer::report);
    connect(m_wavSound, &WavSound::failed, this, &SoundPlayer::wavOutputFailed);
    // The outputs are watched from the start, so that a change of them is measured anew.
    if (!m_devices) {
        m_devices = new QMediaDevices(this);
        connect(m_devices, &QMediaDevices::audioOutputsChanged, this, [this]() {
            m_outputChanged = true;
            scheduleLatencyProbe();
        });
    }
    setPlayerSource(m_source);
}

void SoundPlayer::createMediaPlayer()
{
    m_player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(this);
    m_player->setAudioOutput(m_audioOutput);
    m_audioOutput->setVolume(float(m_volume / 100.0));
    m_audioOutput->setMuted(m_wavSound->isMuted());
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &SoundPlayer::report);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &SoundPlayer::report);
    connect(m_player, &QMediaPlayer::errorChanged, this, &SoundPlayer::report);
    connect(m_player, &QMediaPlayer::positionChanged, this, &SoundPlayer::report);
    connect(m_audioOutput, &QAudioOutput::mutedChanged, this, &SoundPlayer::report);
#ifdef TAVREL_PLAYER_LOADS_ON_ITS_THREAD
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &SoundPlayer::loaded);
#endif
#ifdef TAVREL_PLAYER_MAY_HANG
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (position > 0)
            startSeen();
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                startSeen();
        });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) {
            if (state == QMediaPlayer::StoppedState)
                startSeen();
        });
#endif
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &SoundPlayer::retryFailedStart);
}

void SoundPlayer::report()
{
    if (m_wavSound && m_wavSound->hasSource()) {
        m_status.source = m_wavSound->source();
        m_status.playbackState
            = m_wavSound->isPlaying() ? QMediaPlayer::PlayingState : QMediaPlayer::StoppedState;
        m_status.mediaStatus = m_wavSound->isInvalid() ? QMediaPlayer::InvalidMedia
            : m_wavSound->isPlaying()                  ? QMediaPlayer::BufferedMedia
            : m_wavSound->hasEnded()                   ? QMediaPlayer::EndOfMedia
                                                       : QMediaPlayer::LoadedMedia;
        m_status.error
            = m_wavSound->isInvalid() ? QMediaPlayer::ResourceError : QMediaPlayer::NoError;
        m_status.position = m_wavSound->position();
        m_status.muted = m_wavSound->isMuted();
    } else if (m_player) {
        m_status.source = m_player->source();
        m_status.playbackState = m_player->playbackState();
        m_status.mediaStatus = m_player->mediaStatus();
        m_status.error = m_player->error();
        m_status.position = m_player->position();
        m_status.muted = m_audioOutput->isMuted();
    } else if (m_wavSound) {
        m_status.source = QUrl();
        m_status.playbackState = QMediaPlayer::StoppedState;
        m_status.mediaStatus = QMediaPlayer::NoMedia;
        m_status.error = QMediaPlayer::NoError;
        m_status.position = 0;
        m_status.muted = m_wavSound->isMuted();
    }
    emit statusChanged(m_status);
}

// Qt's PulseAudio output keeps one connection to the server for the whole process, and does not
// make a new one once that has failed (the server stopped long enough for it to time out, or
// ended): every stream it opens after that fails. The media player connects anew for each sound,
// so from then on it plays every sound, WAV or not; a sound that failed just now is played again
// through it, unless it would come too late.
void SoundPlayer::wavOutputFailed()
{
    if (m_wavFailed)
        return;
    m_wavFailed = true;
    qWarning("The audio output lost its sound server: sounds go through the media player from now");
    const bool replay = m_soundAsked && msSince(m_playAskedAt) <= latePlayMs;
    QMetaObject::invokeMethod(
        this,
        [this, replay]() {
            setPlayerSource(m_source);
            if (replay)
                restartPlayer(false);
            report();
        },
        Qt::QueuedConnection);
}

bool SoundPlayer::playsWav() const
{
    return m_wavSound && m_wavSound->hasSource();
}

qint64 SoundPlayer::position() const
{
    if (playsWav())
        return m_wavSound->position();
    return m_player ? m_player->position() : 0;
}

QMediaPlayer::MediaStatus SoundPlayer::mediaStatus() const
{
    if (playsWav())
        return m_wavSound->isInvalid() ? QMediaPlayer::InvalidMedia : QMediaPlayer::LoadedMedia;
    return m_player ? m_player->mediaStatus() : QMediaPlayer::NoMedia;
}

bool SoundPlayer::hasPlayableSource() const
{
    return playsWav() || (m_player && !m_player->source().isEmpty());
}

bool SoundPlayer::isMuted() const
{
    return m_wavSound && m_wavSound->isMuted();
}

void SoundPlayer::setMuted(bool muted)
{
    if (m_wavSound)
        m_wavSound->setMuted(muted);
    if (m_audioOutput)
        m_audioOutput->setMuted(muted);
}

void SoundPlayer::stopOutputs()
{
    if (m_wavSound)
        m_wavSound->stop();
    if (m_player)
        m_player->stop();
}

int SoundPlayer::positionLead() const
{
    // The audio output's position is what the server has played out.
    return playsWav() ? 0 : positionLeadMs;
}

void SoundPlayer::playNow(Clock::time_point requestedAt)
{
    if (m_probing)
        endLatencyProbe();
    m_probeStart = requestedAt;
    m_playAskedAt = requestedAt;
    restartPlayer();
    m_soundAsked = true;
    m_retryAllowed = true;
    // Every start is timed too: a start quicker than the figure lowers it, so a figure taken while
    // the machine was busy does not stay.
    if (m_outputLatency > 0) {
        m_watchingStart = true;
        m_probePoll->start();
    }
}

void SoundPlayer::stopNow()
{
    if (!m_wavSound)
        return;
    if (m_probing)
        endLatencyProbe();
    if (m_watchingStart) {
        m_watchingStart = false;
        m_probePoll->stop();
    }
    m_soundAsked = false;
    stopOutputs();
    startShown();
}

// The file is looked at again for each play, as it may have been replaced since.
void SoundPlayer::restartPlayer(bool counted)
{
    stopOutputs();
    // A source that has sat loaded and stopped plays late: Qt 6.4's GStreamer player drops as much
    // of the start as the time it waited (all of it after a few seconds). Loading it afresh makes
    // every alert start at once, from its beginning.
    if (m_player)
        m_player->setSource(QUrl());
    setPlayerSource(m_source);
    if (playsWav()) {
        if (m_wavSound->play())
            m_status.plays += counted ? 1 : 0;
        return;
    }
    if (m_player && !m_player->source().isEmpty()) {
        m_player->play();
        m_status.plays += counted ? 1 : 0;
        watchStart();
    }
}

// Qt 6.4's GStreamer player, restarted on a busy machine shortly after its previous sound began,
// now and then finds no sound in a file it has just played ("No valid input found before end of
// stream"), and the alert would be silent. A sound asked for that fails to load is loaded once
// more (on the next turn, not inside the player's signal), unless something else was asked
// meanwhile or it would now come too late; a file that is not a sound fails again and stays
// silent.
void SoundPlayer::retryFailedStart(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::InvalidMedia || !m_soundAsked || !m_retryAllowed
        || msSince(m_playAskedAt) > latePlayMs)
        return;
    m_retryAllowed = false;
    const int plays = m_status.plays;
    QMetaObject::invokeMethod(
        this,
        [this, plays]() {
            if (!m_player || playsWav() || !m_soundAsked || m_status.plays != plays
                || m_startPending || waitsForLoad())
                return;
            restartPlayer(false);
            report();
        },
        Qt::QueuedConnection);
}

// From here until the sound is seen to start, the player is not called (see
// TAVREL_PLAYER_MAY_HANG); elsewhere a player answers at once.
void SoundPlayer::watchStart()
{
#ifdef TAVREL_PLAYER_MAY_HANG
    m_startPending = true;
    m_startedAt = Clock::now();
    m_startWatch->start();
#endif
}

void SoundPlayer::startShown()
{
    m_startPending = false;
    m_startWatch->stop();
}

// The player has played, stopped or given up on its own: it answers again, and takes up what was
// held meanwhile on the next turn (not inside its own signal).
void SoundPlayer::startSeen()
{
    if (!m_startPending)
        return;
    m_startSeenLate = msSince(m_startedAt) > latePlayMs;
    startShown();
    QMetaObject::invokeMethod(this, &SoundPlayer::takeUpHeld, Qt::QueuedConnection);
}

// What is asked of a player whose start has not been seen; it counts as taken up once it is
// carried out or dropped. The sound, should it start late, is not heard once something else has
// been asked: a play replaces it, a stop ends it.
void SoundPlayer::hold(const Requests &requests)
{
    if (requests.serial)
        m_heldSerial = requests.serial;
    if (requests.source) {
        m_source = *requests.source;
        m_heldSource = true;
        scheduleLatencyProbe();
    }
    if (requests.measure) {
        m_latencyWanted = true;
        scheduleLatencyProbe();
    }
    if (requests.action != Action::None) {
        m_heldAction = requests.action;
        m_heldPlayAt = requests.playRequestedAt;
        setMuted(true);
    }
    if (m_heldAction != Action::None && msSince(m_startedAt) >= startWatchMs)
        startOverdue();
}

// A sound that started far later than asked is stopped as soon as it is seen, unless something
// was asked since.
void SoundPlayer::takeUpHeld()
{
    if (!m_wavSound || m_startPending)
        return;
    if (std::exchange(m_startSeenLate, false) && m_heldAction == Action::None)
        m_heldAction = Action::Stop;
    Requests requests;
    requests.serial = std::exchange(m_heldSerial, 0);
    take(requests);
}

// Whether the player is loading a source it reads through this thread, which a call to it would
// hold up (see TAVREL_PLAYER_LOADS_ON_ITS_THREAD); not once the watch has run out.
bool SoundPlayer::waitsForLoad() const
{
#ifdef TAVREL_PLAYER_LOADS_ON_ITS_THREAD
    return m_player && !m_loadWaitOver && m_player->mediaStatus() == QMediaPlayer::LoadingMedia;
#else
    return false;
#endif
}

// The player has loaded its source, or given up on it: what was held meanwhile is taken up on the
// next turn (not inside the player's signal).
void SoundPlayer::loaded()
{
    if (!m_loadWatch->isActive() || waitsForLoad())
        return;
    m_loadWatch->stop();
    QMetaObject::invokeMethod(this, &SoundPlayer::takeUpHeld, Qt::QueuedConnection);
}

// A load that has not ended long after it began: what was held is carried out all the same.
void SoundPlayer::loadOverdue()
{
    m_loadWaitOver = true;
    takeUpHeld();
    m_loadWaitOver = false;
}

// Adds what was held to the requests of this turn, the later of each kind winning; a play held
// too long is dropped.
void SoundPlayer::takeHeld(Requests &requests)
{
    if (m_wavSound && isMuted() != m_probing)
        setMuted(m_probing);
    const Action held = std::exchange(m_heldAction, Action::None);
    if (requests.action == Action::None && held == Action::Play
        && msSince(m_heldPlayAt) <= latePlayMs) {
        requests.action = Action::Play;
        requests.playRequestedAt = m_heldPlayAt;
    } else if (requests.action == Action::None && held == Action::Stop) {
        requests.action = Action::Stop;
    }
    if (std::exchange(m_heldSource, false) && !requests.source)
        requests.source = m_source;
}

// The sound has not started long after play() and something else is asked of the player: if the
// sound server answers, the player waits for a stream the server will never give it, and a new
// player takes over; if the server does not answer, a held play is dropped, and the player stays
// until the server answers (a new one would only wait as well).
void SoundPlayer::startOverdue()
{
    if (!m_startPending)
        return;
    // Heard this late, the sound would mislead; if it starts at all, it is stopped once seen.
    m_audioOutput->setMuted(true);
    if (m_heldAction == Action::None)
        return;
    if (!AudioServer::answers(serverCheckMs)) {
        if (!m_serverSilenceLogged) {
            m_serverSilenceLogged = true;
            qWarning("The sound server does not answer: alerts are silent until it does");
        }
        if (m_heldAction == Action::Play) {
            m_heldAction = Action::None;
            if (!m_heldSource)
                m_status.served = std::max(m_status.served, std::exchange(m_heldSerial, 0));
            report();
        }
        return;
    }
    if (m_serverSilenceLogged) {
        m_serverSilenceLogged = false;
        qWarning("The sound server answers again");
    }
    // A measurement under way is taken up again later, on the new player.
    m_probePoll->stop();
    m_watchingStart = false;
    if (m_probing) {
        m_probing = false;
        scheduleLatencyProbe();
    }
    leavePlayer();
    createMediaPlayer();
    setPlayerSource(m_source);
    takeUpHeld();
}

// Gives the player up without calling it: muted, unparented (so that nothing destroys it) and
// kept with its output and its file until it is seen to play or stop, if ever.
void SoundPlayer::leavePlayer()
{
    QMediaPlayer *player = std::exchange(m_player, nullptr);
    QAudioOutput *output = std::exchange(m_audioOutput, nullptr);
    output->setMuted(true);
    player->disconnect(this);
    output->disconnect(this);
    player->setParent(nullptr);
    output->setParent(nullptr);
    m_leftPlayers.push_back({ player, output, m_sourceFile.release() });
    m_playersLeft = true;
    startShown();
    const auto release = [this, player]() {
        QMetaObject::invokeMethod(
            this,
            [this, player]() {
                const auto left = std::find_if(m_leftPlayers.begin(), m_leftPlayers.end(),
                    [player](const LeftPlayer &entry) { return entry.player == player; });
                if (left == m_leftPlayers.end())
                    return;
                const LeftPlayer entry = *left;
                m_leftPlayers.erase(left);
                m_playersLeft = !m_leftPlayers.empty();
                delete entry.player;
                delete entry.output;
                delete entry.file;
            },
            Qt::QueuedConnection);
    };
    connect(player, &QMediaPlayer::positionChanged, this, [release](qint64 position) {
        if (position > 0)
            release();
    });
    connect(player, &QMediaPlayer::playbackStateChanged, this,
        [release](QMediaPlayer::PlaybackState state) {
            if (state == QMediaPlayer::StoppedState)
                release();
        });
}

// A source the player must not open (a named pipe, a device, a directory, a file far larger than
// any sound) leaves it without one, silent like a missing file; the next play looks at the file
// again. A PCM WAV sound (every packaged one) goes to the audio output itself, read and decoded
// here once; only another kind of file needs the media player, made for it then.
//
// A local file goes to the media player as an open device rather than as a URL: the player then
// reads it through this thread, so its decoder finds the stream only after the call that loads it
// has returned. Given a URL, Qt 6.4's GStreamer player reads the file on a streaming thread, and
// when its decoder connects the audio output there while the loading call is still seeking the
// new pipeline, each side waits for a lock the other holds: the loading thread never returns.
void SoundPlayer::setPlayerSource(const QUrl &source)
{
    m_source = source;
    std::unique_ptr<QFile> previous = std::move(m_sourceFile);
    const auto toMediaPlayer = [this](const QUrl &url, QFile *file) {
        m_wavSound->clearSource();
        if (!m_player && url.isEmpty())
            return;
        if (!m_player)
            createMediaPlayer();
        if (file)
            m_player->setSourceDevice(file, url);
        else
            m_player->setSource(url);
    };
    const auto toWavSound = [this](const QUrl &url, QIODevice *file) {
        if (m_wavFailed) {
            m_wavSound->clearSource();
            return false;
        }
        if (!m_wavSound->setSource(url, file) && file)
            return false;
        if (m_player)
            m_player->setSource(QUrl());
        return true;
    };
    if (!isSafeToOpen(source)) {
        toMediaPlayer(QUrl(), nullptr);
        return;
    }
    if (!source.isLocalFile()) {
        QFile resource(QLatin1Char(':') + source.path());
        if (!resource.open(QIODevice::ReadOnly) || !toWavSound(source, &resource))
            toMediaPlayer(source, nullptr);
        return;
    }
    m_sourceFile = openSoundFile(source.toLocalFile());
    if (m_sourceFile && m_sourceFile->size() > maxSoundFileBytes) {
        if (m_refusedFile != source.toLocalFile()) {
            m_refusedFile = source.toLocalFile();
            qWarning("The sound file %s is %lld bytes, far more than an alert sound; it is not "
                     "played",
                qUtf8Printable(m_refusedFile), m_sourceFile->size());
        }
        m_sourceFile.reset();
        toMediaPlayer(QUrl(), nullptr);
        return;
    }
    if (!m_sourceFile) {
        // Missing: nothing sounds, and the status says so.
        if (!toWavSound(source, nullptr))
            toMediaPlayer(source, nullptr);
        return;
    }
    if (toWavSound(source, m_sourceFile.get())) {
        m_sourceFile.reset();
        return;
    }
    m_sourceFile->seek(0);
    toMediaPlayer(source, m_sourceFile.get());
}

void SoundPlayer::scheduleLatencyProbe()
{
    if (m_latencyWanted && !m_probing)
        m_probeDelay->start();
}

double SoundPlayer::msSince(Clock::time_point start) const
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One muted play: the clock runs from the call that starts the sound, and the player's position
// starts to move once its first sample is played out; the time until then, less the position
// reached, is how long the sound took to start. A busy thread makes a start slower, never faster,
// so the figure is the least one seen on the same output: a sound started that much ahead of an
// instant never sounds before it.
void SoundPlayer::startLatencyProbe()
{
    if (!hasPlayableSource())
        return;
    if (m_startPending) {
        m_probeDelay->start();
        return;
    }
    if (!m_probing && playerBusy()) {
        m_probeDelay->start();
        return;
    }
    m_watchingStart = false;
    if (!m_probing) {
        m_probing = true;
        m_probeRuns = 0;
        m_probeReloads = 0;
        m_probeBest = m_outputChanged || m_outputLatency <= 0 ? -1 : m_outputLatency;
        m_outputChanged = false;
        setMuted(true);
    }
    m_probeStart = Clock::now();
    restartPlayer();
    m_soundAsked = false;
    m_probePoll->start();
}

// Whether the player is playing, or about to play the sound asked for. Qt 6.8's FFmpeg player
// loads a new source on a thread of its own and holds a play() asked for meanwhile, still
// stopped, until the source is loaded (some 20 ms; 100 ms and more on a busy machine); GStreamer's
// player (Qt 6.4) is playing as soon as play() returns.
bool SoundPlayer::playerBusy() const
{
    if (playsWav())
        return m_wavSound->isPlaying();
    return m_player->playbackState() == QMediaPlayer::PlayingState
        || (m_soundAsked && m_player->mediaStatus() == QMediaPlayer::LoadingMedia);
}

void SoundPlayer::checkLatencyProbe()
{
    const double elapsedMs = msSince(m_probeStart);
    const qint64 position = this->position();
    if (m_watchingStart) {
        if (position <= 0 && elapsedMs <= latencyProbeGiveUpMs)
            return;
        m_watchingStart = false;
        m_probePoll->stop();
        const int latency = startLatency(elapsedMs, position, positionLead());
        if (position > 0 && latency > 0 && latency < m_outputLatency)
            setOutputLatency(latency);
        return;
    }
    // A run whose sound failed to load (see retryFailedStart) tells nothing of the output: it is
    // run again, on the next turn.
    if (position <= 0 && mediaStatus() == QMediaPlayer::InvalidMedia
        && m_probeReloads < latencyProbeRuns) {
        ++m_probeReloads;
        m_probePoll->stop();
        QMetaObject::invokeMethod(
            this,
            [this]() {
                if (m_probing)
                    startLatencyProbe();
            },
            Qt::QueuedConnection);
        return;
    }
    if (position <= 0) {
        if (elapsedMs > latencyProbeGiveUpMs) {
            m_probeBest = 0;
            m_probeRuns = latencyProbeRuns;
            endLatencyProbe();
        }
        return;
    }
    const int latency = std::max(0, startLatency(elapsedMs, position, positionLead()));
    m_probeBest = m_probeBest < 0 ? latency : std::min(m_probeBest, latency);
    startShown();
    stopOutputs();
    // What was asked during this run (held while its start was not seen) comes before the next
    // run: a play would otherwise wait for the whole measurement, and a stop outlast it.
    const bool asked = m_heldAction != Action::None || m_heldSource || m_heldSerial != 0;
    if (++m_probeRuns < latencyProbeRuns && !asked) {
        startLatencyProbe();
        return;
    }
    endLatencyProbe();
    if (asked)
        takeUpHeld();
}

// Ends a measurement, keeping its figure when it is complete; an interrupted one is taken up again
// later.
void SoundPlayer::endLatencyProbe()
{
    m_probePoll->stop();
    m_probing = false;
    // A sound not yet started stays muted until it is: it is not called meanwhile.
    if (!m_startPending)
        stopOutputs();
    setMuted(m_startPending);
    if (m_probeRuns < latencyProbeRuns) {
        scheduleLatencyProbe();
        return;
    }
    setOutputLatency(m_probeBest);
}

void SoundPlayer::setOutputLatency(int latencyMs)
{
    if (latencyMs == m_outputLatency)
        return;
    m_outputLatency = latencyMs;
    emit outputLatencyChanged(latencyMs);
}
