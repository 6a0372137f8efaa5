// The alert sound and its settings: which sound, how loud, the custom file, and where the settings
// file lives.
#include "settingsmanager.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString iniFileName = QStringLiteral("Selvane.ini");
const QString volumeKey = QStringLiteral("Sound/Volume");
const QString wavFileKey = QStringLiteral("Sound/WavFile");
const QString typeKey = QStringLiteral("Sound/Type");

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
    if (m_player)
        m_player->stop();
}

void SettingsManager::setSoundType(int type)
{
    if (type == m_soundType && type != int(SoundType::Custom))
        return;
    m_soundType = type;
    writeValue(typeKey, type);
    updatePlayerSource();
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
