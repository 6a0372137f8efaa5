// The alert sound and its settings: which sound, how loud, the custom file, and where the settings
// file lives.
#include "settingsmanager.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString iniFileName = QStringLiteral("Selvane.ini");
const QString volumeKey = QStringLiteral("Sound/Volume");
const QString wavFileKey = QStringLiteral("Sound/WavFile");
const QString typeKey = QStringLiteral("Sound/Type");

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

// How long a sound took to start, in whole milliseconds, from the time since the call that started
// it and the position it has reached; never more than it took.
int startLatency(double elapsedMs, qint64 position)
{
    return int(std::floor(elapsedMs - double(position))) - positionLeadMs;
}

// Opens a local sound file for reading, or gives null when it is not a regular file. On Unix the
// file is opened without blocking and checked once open, so a file replaced by a named pipe in the
// meantime can never hold the program in open().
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

// Copies the settings file to a new place, with the permissions a new file gets (the original's
// may be read-only). Gives false, leaving nothing behind, when that fails.
bool copySettingsFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile copy(to);
    if (!copy.open(QIODevice::WriteOnly))
        return false;
    copy.write(source.readAll());
    return copy.commit();
}

} // namespace

SettingsManager::SettingsManager(QObject *parent)
    : SettingsManager(defaultIniFilePath(), parent)
{ }

SettingsManager::SettingsManager(const QString &iniFilePath, QObject *parent)
    : QObject(parent)
    , m_iniFilePath(iniFilePath)
{
    {
        const QSettings settings(m_iniFilePath, QSettings::IniFormat);
        m_volume = settings.value(volumeKey, 100).toInt();
        m_wavFile = settings.value(wavFileKey, QString()).toString();
        m_soundType = settings.value(typeKey, 0).toInt();
    }

    m_player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(this);
    m_player->setAudioOutput(m_audioOutput);
    m_audioOutput->setVolume(float(m_volume / 100.0));
    updatePlayerSource();

    m_probeDelay = new QTimer(this);
    m_probeDelay->setSingleShot(true);
    m_probeDelay->setInterval(latencyProbeDelayMs);
    connect(m_probeDelay, &QTimer::timeout, this, &SettingsManager::startLatencyProbe);
    m_probePoll = new QTimer(this);
    m_probePoll->setTimerType(Qt::PreciseTimer);
    m_probePoll->setInterval(1);
    connect(m_probePoll, &QTimer::timeout, this, &SettingsManager::checkLatencyProbe);
}

SettingsManager::~SettingsManager()
{
    // The GStreamer player of Qt 6.4 can crash while it is destroyed with a stream still loaded
    // (a pad of its decoder reports its removal to the half-destroyed player), most often after
    // playback failed for want of an audio server. Unloading the stream first takes the decoder
    // down while the player is whole.
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

QString SettingsManager::chooseIniFilePath(
    const QString &applicationDir, const QString &userConfigDir)
{
    const QString besideExecutable = applicationDir + QLatin1Char('/') + iniFileName;
    if (canReplaceSettingsFile(besideExecutable))
        return besideExecutable;
    QDir().mkpath(userConfigDir);
    const QString perUser = QDir::cleanPath(userConfigDir) + QLatin1Char('/') + iniFileName;
    if (QFileInfo::exists(perUser) || !QFileInfo(besideExecutable).isFile())
        return perUser;
    // The values kept beside the executable carry over; changes go to the per-user copy.
    return copySettingsFile(besideExecutable, perUser) ? perUser : besideExecutable;
}

bool SettingsManager::canReplaceSettingsFile(const QString &filePath)
{
    const QFileInfo file(filePath);
    if (!file.dir().exists())
        return false;
    QTemporaryFile probe(file.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(file.fileName())));
    if (!probe.open())
        return false;
    probe.close();
    if (!file.exists())
        return true;
    QFile existing(filePath);
    return file.isFile() && existing.open(QIODevice::ReadWrite);
}

QUrl SettingsManager::wavFileUrl(const QString &text)
{
    // A scheme has two characters at least: "C:/sounds/my.wav" is a Windows path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (!scheme.match(text).hasMatch())
        return QUrl::fromLocalFile(text);
    QUrl url(text, QUrl::TolerantMode);
    if (url.isLocalFile())
        url = QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
    return url;
}

bool SettingsManager::isSafeToOpen(const QUrl &source)
{
    if (!source.isLocalFile())
        return true;
    const QFileInfo file(source.toLocalFile());
    return !file.exists() || file.isFile();
}

QString SettingsManager::defaultIniFilePath()
{
    return chooseIniFilePath(QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

int SettingsManager::volume() const
{
    return m_volume;
}

void SettingsManager::setVolume(int v)
{
    if (v == m_volume)
        return;
    m_volume = v;
    if (m_audioOutput)
        m_audioOutput->setVolume(float(v / 100.0));
    writeValue(volumeKey, v);
    emit volumeChanged();
}

void SettingsManager::saveWavFile(const QString &fileName)
{
    if (fileName == m_wavFile)
        return;
    m_wavFile = fileName;
    writeValue(wavFileKey, fileName);
}

QString SettingsManager::loadWavFile()
{
    return m_wavFile;
}

QString SettingsManager::iniFilePath() const
{
    return m_iniFilePath;
}

QUrl SettingsManager::iniFileUrl() const
{
    return QUrl::fromLocalFile(m_iniFilePath);
}

void SettingsManager::playSound()
{
    if (!m_player)
        return;
    if (m_probing)
        endLatencyProbe();
    m_probeClock.start();
    restartPlayer();
    m_soundAsked = true;
    // Every start is timed too: a start quicker than the figure lowers it, so a figure taken while
    // the machine was busy does not stay.
    if (m_outputLatency > 0) {
        m_watchingStart = true;
        m_probePoll->start();
    }
}

void SettingsManager::restartPlayer()
{
    m_player->stop();
    // A source that has sat loaded and stopped plays late: GStreamer drops as much of the start
    // as the time it waited (all of it after a few seconds). Loading it afresh makes every alert
    // start at once, from its beginning. The file is looked at again each time, as it may have
    // been replaced since.
    m_player->setSource(QUrl());
    setPlayerSource(m_source);
    if (!m_player->source().isEmpty())
        m_player->play();
}

void SettingsManager::stopSound()
{
    if (!m_player)
        return;
    if (m_probing)
        endLatencyProbe();
    if (m_watchingStart) {
        m_watchingStart = false;
        m_probePoll->stop();
    }
    m_soundAsked = false;
    m_player->stop();
}

int SettingsManager::outputLatency() const
{
    return m_outputLatency;
}

void SettingsManager::measureOutputLatency()
{
    if (!m_latencyWanted) {
        m_latencyWanted = true;
        m_devices = new QMediaDevices(this);
        connect(m_devices, &QMediaDevices::audioOutputsChanged, this, [this]() {
            m_outputChanged = true;
            scheduleLatencyProbe();
        });
    }
    if (!m_probing)
        startLatencyProbe();
}

void SettingsManager::scheduleLatencyProbe()
{
    if (m_latencyWanted && !m_probing)
        m_probeDelay->start();
}

// One muted play: the clock runs from the call that starts the sound, and the player's position
// starts to move once its first sample is played out; the time until then, less the position
// reached, is how long the sound took to start. A busy thread makes a start slower, never faster,
// so the figure is the least one seen on the same output: a sound started that much ahead of an
// instant never sounds before it.
void SettingsManager::startLatencyProbe()
{
    if (!m_player || m_player->source().isEmpty())
        return;
    if (!m_probing && playerBusy()) {
        m_probeDelay->start();
        return;
    }
    m_watchingStart = false;
    if (!m_probing) {
        m_probing = true;
        m_probeRuns = 0;
        m_probeBest = m_outputChanged || m_outputLatency <= 0 ? -1 : m_outputLatency;
        m_outputChanged = false;
        m_audioOutput->setMuted(true);
    }
    m_probeClock.start();
    restartPlayer();
    m_soundAsked = false;
    m_probePoll->start();
}

// Whether the player is playing, or about to play the sound asked for. Qt 6.8's FFmpeg player
// loads a new source on a thread of its own and holds a play() asked for meanwhile, still
// stopped, until the source is loaded (some 20 ms; 100 ms and more on a busy machine); GStreamer's
// player (Qt 6.4) is playing as soon as play() returns.
bool SettingsManager::playerBusy() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState
        || (m_soundAsked && m_player->mediaStatus() == QMediaPlayer::LoadingMedia);
}

void SettingsManager::checkLatencyProbe()
{
    const double elapsedMs = m_probeClock.nsecsElapsed() / 1e6;
    const qint64 position = m_player->position();
    if (m_watchingStart) {
        if (position <= 0 && elapsedMs <= latencyProbeGiveUpMs)
            return;
        m_watchingStart = false;
        m_probePoll->stop();
        const int latency = startLatency(elapsedMs, position);
        if (position > 0 && latency > 0 && latency < m_outputLatency) {
            m_outputLatency = latency;
            emit outputLatencyChanged();
        }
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
    const int latency = std::max(0, startLatency(elapsedMs, position));
    m_probeBest = m_probeBest < 0 ? latency : std::min(m_probeBest, latency);
    m_player->stop();
    if (++m_probeRuns < latencyProbeRuns) {
        startLatencyProbe();
        return;
    }
    endLatencyProbe();
}

// Ends a measurement, keeping its figure when it is complete; an interrupted one is taken up again
// later.
void SettingsManager::endLatencyProbe()
{
    m_probePoll->stop();
    m_probing = false;
    m_player->stop();
    m_audioOutput->setMuted(false);
    if (m_probeRuns < latencyProbeRuns) {
        scheduleLatencyProbe();
        return;
    }
    if (m_probeBest != m_outputLatency) {
        m_outputLatency = m_probeBest;
        emit outputLatencyChanged();
    }
}

void SettingsManager::setSoundType(int type)
{
    if (type == m_soundType && type != int(SoundType::Custom))
        return;
    m_soundType = type;
    writeValue(typeKey, type);
    updatePlayerSource();
    scheduleLatencyProbe();
    emit soundTypeChanged();
}

int SettingsManager::soundType() const
{
    return m_soundType;
}

void SettingsManager::updatePlayerSource()
{
    if (!m_player)
        return;
    switch (m_soundType) {
    case int(SoundType::Bell):
        setPlayerSource(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/bell.wav")));
        break;
    case int(SoundType::Chime):
        setPlayerSource(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/chime.wav")));
        break;
    case int(SoundType::Ping):
        setPlayerSource(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/ping.wav")));
        break;
    case int(SoundType::Custom):
        if (!m_wavFile.isEmpty())
            setPlayerSource(wavFileUrl(m_wavFile));
        break;
    default:
        break;
    }
}

// A source the player must not open (a named pipe, a device, a directory) leaves it without one,
// silent like a missing file; the next play looks at the file again.
//
// A local file goes to the player as an open device rather than as a URL: the player then reads
// it through the GUI thread, so its decoder finds the stream only after the call that loads it
// has returned. Given a URL, Qt 6.4's GStreamer player reads the file on a streaming thread, and
// when its decoder connects the audio output there while the loading call is still seeking the
// new pipeline, each side waits for a lock the other holds: the GUI thread never returns.
void SettingsManager::setPlayerSource(const QUrl &source)
{
    m_source = source;
    std::unique_ptr<QFile> previous = std::move(m_sourceFile);
    if (!source.isLocalFile()) {
        m_player->setSource(source);
        return;
    }
    if (!isSafeToOpen(source)) {
        m_player->setSource(QUrl());
        return;
    }
    m_sourceFile = openSoundFile(source.toLocalFile());
    if (m_sourceFile)
        m_player->setSourceDevice(m_sourceFile.get(), source);
    else
        m_player->setSource(source); // missing: the player reports it, and nothing sounds
}

void SettingsManager::writeValue(const QString &key, const QVariant &value) const
{
    QSettings settings(m_iniFilePath, QSettings::IniFormat);
    settings.setValue(key, value);
}
