// PCM WAV sounds played straight to the audio output.
#include "wavsound.h"

#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QtEndian>

namespace {

// The header of a RIFF chunk: its id and the size of its data.
struct ChunkHeader
{
    char id[4];
    quint32 size;
};

bool readChunkHeader(QIODevice *device, ChunkHeader *header)
{
    if (device->read(reinterpret_cast<char *>(header), sizeof(ChunkHeader))
        != qint64(sizeof(ChunkHeader)))
        return false;
    header->size = qFromLittleEndian(header->size);
    return true;
}

} // namespace

WavSound::WavSound(QObject *parent)
    : QObject(parent)
{ }

bool WavSound::isPcmWav(QIODevice *device)
{
    ChunkHeader riff;
    char wave[4];
    if (!readChunkHeader(device, &riff) || qstrncmp(riff.id, "RIFF", 4) != 0
        || device->read(wave, 4) != 4 || qstrncmp(wave, "WAVE", 4) != 0)
        return false;
    // The format chunk comes before the data; other chunks may come before it. A file whose
    // format is not among its first few chunks is left to the media player.
    for (int chunks = 0; chunks < 16; ++chunks) {
        ChunkHeader chunk;
        if (!readChunkHeader(device, &chunk))
            return false;
        if (qstrncmp(chunk.id, "fmt ", 4) != 0) {
            // Chunks are padded to an even size.
            const qint64 skip = qint64(chunk.size) + (chunk.size & 1);
            if (device->skip(skip) != skip)
                return false;
            continue;
        }
        uchar format[16];
        if (chunk.size < sizeof(format) || device->read(reinterpret_cast<char *>(format), 16) != 16)
            return false;
        const quint16 tag = qFromLittleEndian<quint16>(format);
        const quint16 channels = qFromLittleEndian<quint16>(format + 2);
        const quint32 rate = qFromLittleEndian<quint32>(format + 4);
        const quint16 bits = qFromLittleEndian<quint16>(format + 14);
        return tag == 1 && channels > 0 && rate > 0 && (bits == 8 || bits == 16 || bits == 32);
    }
    return false;
}

bool WavSound::isPcmWav(const QUrl &source)
{
    QString path;
    if (source.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + source.path();
    else if (source.isLocalFile())
        path = source.toLocalFile();
    else
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && isPcmWav(&file);
}

bool WavSound::setSource(const QUrl &source)
{
    const QUrl wanted = isPcmWav(source) ? source : QUrl();
    if (wanted != m_source) {
        m_source = wanted;
        makeEffect();
    }
    return !m_source.isEmpty();
}

// A new effect loads its source at once, so the first play finds it ready; its output is the
// default one at that time.
void WavSound::makeEffect()
{
    delete m_effect;
    m_effect = nullptr;
    if (m_source.isEmpty())
        return;
    if (!m_devices) {
        m_devices = new QMediaDevices(this);
        connect(
            m_devices, &QMediaDevices::audioOutputsChanged, this, &WavSound::followDefaultOutput);
    }
    m_output = QMediaDevices::defaultAudioOutput();
    m_effect = new QSoundEffect(m_output, this);
    m_effect->setVolume(m_volume);
    m_effect->setSource(m_source);
}

void WavSound::followDefaultOutput()
{
    if (m_effect && QMediaDevices::defaultAudioOutput() != m_output) {
        const bool playing = m_effect->isPlaying();
        makeEffect();
        if (playing)
            play();
    }
}

void WavSound::play()
{
    if (!m_effect)
        return;
    // QSoundEffect::play() on a playing effect stops its output without starting it again.
    m_effect->stop();
    m_effect->play();
}

void WavSound::stop()
{
    if (m_effect)
        m_effect->stop();
}

void WavSound::setVolume(float volume)
{
    m_volume = volume;
    if (m_effect)
        m_effect->setVolume(volume);
}

bool WavSound::isPlaying() const
{
    return m_effect && m_effect->isPlaying();
}
