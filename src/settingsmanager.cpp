// The alert sound and its settings: which sound, how loud, the custom file, and where the settings
// file lives.
#include "settingsmanager.h"

#include "audioendpoints.h"
#include "settingswriter.h"
#include "soundplayer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <iterator>

namespace {
// The sounds the settings window offers, in the order of their `Type` values: the name in the
// list and the packaged file (none for the user's own, whose file is `WavFile`). The packaged
// files are listed for the resources in CMakeLists.txt and made by scripts/make-assets.sh.
struct SoundEntry
{
    const char *name;
    const char *file;
};
constexpr SoundEntry soundCatalogue[] = {
    { QT_TRANSLATE_NOOP("SettingsManager", "Bell"), "bell.wav" },
    { QT_TRANSLATE_NOOP("SettingsManager", "Chime"), "chime.wav" },
    { QT_TRANSLATE_NOOP("SettingsManager", "Ping"), "ping.wav" },
    { QT_TRANSLATE_NOOP("SettingsManager", "Custom WAV..."), nullptr },
    { QT_TRANSLATE_NOOP("SettingsManager", "Tone 500 Hz"), "tone500.wav" },
    { QT_TRANSLATE_NOOP("SettingsManager", "Tone 1000 Hz"), "tone1000.wav" },
    { QT_TRANSLATE_NOOP("SettingsManager", "Tone 2000 Hz"), "tone2000.wav" },
};
static_assert(std::size(soundCatalogue) == int(SettingsManager::SoundType::Tone2000) + 1,
    "one entry for each sound type");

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
    , m_fileUsed(isUsableSize(iniFilePath))
{
    if (m_fileUsed) {
        const QSettings settings(m_iniFilePath, QSettings::IniFormat);
        m_volume = settings.value(volumeKey, 100).toInt();
        m_wavFile = settings.value(wavFileKey, QString()).toString();
        m_soundType = settings.value(typeKey, 0).toInt();
    } else {
        // Reading and rewriting megabytes on every change would stall the clock for seconds.
        qWarning().noquote()
            << "The settings file" << QDir::toNativeSeparators(m_iniFilePath) << "is larger than"
            << SettingsWriter::maximumFileSize
            << "bytes: it is not read, nor written, and settings hold for this run only";
        m_readProblem = tr("The settings file %1 is larger than 1 MB, so it is not read: the "
                           "clock starts with its default settings.")
                            .arg(QDir::toNativeSeparators(m_iniFilePath));
    }
    if (m_readProblem.isEmpty())
        m_readProblem = unreadFileNote(QCoreApplication::applicationDirPath(), m_iniFilePath);
    // A type that names none of the sounds (from an edited file) reads as the default sound.
    if (m_soundType < int(SoundType::Bell) || m_soundType >= int(std::size(soundCatalogue)))
        m_soundType = int(SoundType::Bell);

    m_playback = new SoundStatus(this);
    m_writer = new SettingsWriter(m_iniFilePath, this);
    connect(m_writer, &SettingsWriter::problemChanged, this, &SettingsManager::saveProblemChanged);
    // Where the system cannot list audio endpoints there is no player: alerts are silent, and
    // everything else runs (see audioendpoints.h).
    if (!audioEndpointsListable())
        return;
    m_sound = new SoundPlayer;
    m_soundThread = new QThread;
    m_soundThread->setObjectName(QStringLiteral("sound"));
    m_sound->moveToThread(m_soundThread);
    connect(m_sound, &SoundPlayer::statusChanged, m_playback, &SoundStatus::update);
    connect(m_sound, &SoundPlayer::outputLatencyChanged, this, [this](int latencyMs) {
        m_outputLatency = latencyMs;
        emit outputLatencyChanged();
    });
    m_soundThread->start();
    requested(m_sound->setVolume(m_volume));
    updatePlayerSource();
}

SettingsManager::~SettingsManager()
{
    endSound(5000);
}

bool SettingsManager::endSound(int timeoutMs)
{
    if (!m_soundThread)
        return true;
    QMetaObject::invokeMethod(m_sound, &SoundPlayer::shutDown, Qt::QueuedConnection);
    // Polled rather than waited for with a time-out, which libfaketime (of the tests) cuts short.
    QElapsedTimer waited;
    waited.start();
    while (!m_sound->hasEnded() && waited.elapsed() < timeoutMs)
        QThread::msleep(2);
    if (!m_sound->hasEnded()) {
        // Destroying a running thread would end the process; it is left as it is.
        qWarning("The sound player has not ended within %d ms (its audio server may not answer); "
                 "the clock does not wait for it",
            timeoutMs);
        m_soundThread = nullptr;
        m_sound = nullptr;
        return false;
    }
    m_soundThread->wait();
    // A player given up while it waited for the audio server is left to the end of the process.
    const bool whole = !m_sound->hasLeftPlayers();
    delete m_sound;
    delete m_soundThread;
    m_soundThread = nullptr;
    m_sound = nullptr;
    return whole;
}

void SettingsManager::requested(quint64 serial)
{
    m_playback->requested(serial);
}

QString SettingsManager::chooseIniFilePath(
    const QString &applicationDir, const QString &userConfigDir)
{
    const QString besideExecutable = applicationDir + QLatin1Char('/') + iniFileName;
    const bool usableBeside = isUsableSize(besideExecutable);
    if (usableBeside && canReplaceSettingsFile(besideExecutable))
        return besideExecutable;
    QDir().mkpath(userConfigDir);
    const QString perUser = QDir::cleanPath(userConfigDir) + QLatin1Char('/') + iniFileName;
    if (!usableBeside)
        qWarning().noquote() << "The settings file" << QDir::toNativeSeparators(besideExecutable)
                             << "is larger than" << SettingsWriter::maximumFileSize
                             << "bytes: it is left as it is, and settings go to"
                             << QDir::toNativeSeparators(perUser);
    if (QFileInfo::exists(perUser) || !QFileInfo(besideExecutable).isFile() || !usableBeside)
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
    // "localhost" is this computer: file://localhost/home/x.wav is /home/x.wav.
    if (url.isLocalFile()
        && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    if (url.isLocalFile() && url.host().isEmpty())
        url = QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
    return url;
}

bool SettingsManager::isSafeToOpen(const QUrl &source)
{
    return SoundPlayer::isSafeToOpen(source);
}

QString SettingsManager::unreadFileNote(const QString &applicationDir, const QString &usedFilePath)
{
    const QString besideExecutable = applicationDir + QLatin1Char('/') + iniFileName;
    if (isUsableSize(besideExecutable)
        || QFileInfo(besideExecutable).absoluteFilePath()
            == QFileInfo(usedFilePath).absoluteFilePath())
        return {};
    return tr("The settings file %1 is larger than 1 MB, so it is left as it is and not read: the "
              "clock keeps its settings in %2 instead.")
        .arg(QDir::toNativeSeparators(besideExecutable), QDir::toNativeSeparators(usedFilePath));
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
    if (m_sound)
        requested(m_sound->setVolume(v));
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
    // A path under a regular file names nothing, on every platform, and no folder can be made
    // for it.
    return m_fileUsed ? m_iniFilePath : m_iniFilePath + QStringLiteral("/") + iniFileName;
}

void SettingsManager::watchSettings(QObject *settingsElement)
{
    m_writer->watch(settingsElement);
}

QString SettingsManager::saveProblem() const
{
    return m_writer->problem();
}

bool SettingsManager::isUsableSize(const QString &filePath)
{
    const QFileInfo file(filePath);
    return !file.isFile() || file.size() <= SettingsWriter::maximumFileSize;
}

QUrl SettingsManager::iniFileUrl() const
{
    return QUrl::fromLocalFile(iniFilePath());
}

void SettingsManager::playSound()
{
    if (m_sound)
        requested(m_sound->play(SoundPlayer::Clock::now()));
}

void SettingsManager::stopSound()
{
    if (m_sound)
        requested(m_sound->stop());
}

int SettingsManager::outputLatency() const
{
    return m_outputLatency;
}

void SettingsManager::measureOutputLatency()
{
    if (m_sound)
        requested(m_sound->measureLatency());
}

void SettingsManager::preparePlayer()
{
    if (m_sound)
        requested(m_sound->prepare());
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

QStringList SettingsManager::soundNames()
{
    QStringList names;
    for (const SoundEntry &entry : soundCatalogue)
        names << tr(entry.name);
    return names;
}

// The player takes the new source on its own thread, where it also decides whether the file may
// be opened.
void SettingsManager::updatePlayerSource()
{
    if (!m_sound)
        return;
    QUrl source;
    if (m_soundType == int(SoundType::Custom)) {
        if (!m_wavFile.isEmpty())
            source = wavFileUrl(m_wavFile);
    } else if (m_soundType >= 0 && m_soundType < int(std::size(soundCatalogue))) {
        source = QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/")
            + QLatin1String(soundCatalogue[m_soundType].file));
    }
    // Said before the player refuses it: no address elsewhere ever reaches the media framework.
    const bool refused = !source.isEmpty() && !SoundPlayer::isOnThisComputer(source);
    const QString problem = refused
        ? tr("Only a sound file on this computer is played; %1 is not one.").arg(m_wavFile)
        : QString();
    if (problem != m_soundFileProblem) {
        m_soundFileProblem = problem;
        emit soundFileProblemChanged();
    }
    if (source.isEmpty())
        return;
    requested(m_sound->setSource(refused ? QUrl() : source));
}

void SettingsManager::writeValue(const QString &key, const QVariant &value) const
{
    if (!m_fileUsed)
        return;
    {
        QSettings settings(m_iniFilePath, QSettings::IniFormat);
        settings.setValue(key, value);
    }
    m_writer->checkFile();
}
