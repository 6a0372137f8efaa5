// The alert sound and its settings: which sound, how loud, the custom file, and where the settings
// file lives.
#include "settingsmanager.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

namespace {

const QString iniFileName = QStringLiteral("Selvane.ini");
const QString volumeKey = QStringLiteral("Sound/Volume");
const QString wavFileKey = QStringLiteral("Sound/WavFile");
const QString typeKey = QStringLiteral("Sound/Type");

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

void SettingsManager::playSound()
{
    if (!m_player)
        return;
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
void SettingsManager::setPlayerSource(const QUrl &source)
{
    m_source = source;
    m_player->setSource(isSafeToOpen(source) ? source : QUrl());
}

void SettingsManager::writeValue(const QString &key, const QVariant &value) const
{
    QSettings settings(m_iniFilePath, QSettings::IniFormat);
    settings.setValue(key, value);
}
