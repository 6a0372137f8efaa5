// The alert sound and its settings: which sound, how loud, the custom file, and where the settings
// file lives.
#include "settingsmanager.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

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

bool canWriteSettingsFile(const QString &filePath)
{
    const QFileInfo file(filePath);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo dir(file.absolutePath());
    return dir.isDir() && dir.isWritable();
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
    if (canWriteSettingsFile(besideExecutable))
        return besideExecutable;
    QDir().mkpath(userConfigDir);
    return QDir::cleanPath(userConfigDir) + QLatin1Char('/') + iniFileName;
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

void SettingsManager::playSound()
{
    if (!m_player)
        return;
    if (m_probing)
        endLatencyProbe();
    m_probeClock.start();
    restartPlayer();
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
    // start at once, from its beginning.
    const QUrl source = m_player->source();
    m_player->setSource(QUrl());
    m_player->setSource(source);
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
    if (!m_probing && m_player->playbackState() == QMediaPlayer::PlayingState) {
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
    m_probePoll->start();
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
        const int latency = int(std::floor(elapsedMs - double(position)));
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
    const int latency = std::max(0, int(std::floor(elapsedMs - double(position))));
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
        m_player->setSource(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/bell.wav")));
        break;
    case int(SoundType::Chime):
        m_player->setSource(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/chime.wav")));
        break;
    case int(SoundType::Ping):
        m_player->setSource(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/ping.wav")));
        break;
    case int(SoundType::Custom):
        if (!m_wavFile.isEmpty()) {
            QUrl url(m_wavFile, QUrl::TolerantMode);
            // "file:///" followed by an absolute path that itself starts with "/" has four
            // slashes; it names the same file as the plain path.
            if (url.isLocalFile())
                url = QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
            m_player->setSource(url);
        }
        break;
    default:
        break;
    }
}

void SettingsManager::writeValue(const QString &key, const QVariant &value) const
{
    QSettings settings(m_iniFilePath, QSettings::IniFormat);
    settings.setValue(key, value);
}
