// PCM WAV sounds played straight to the audio output.
#include "wavsound.h"

#include "audioserver.h"

#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#endif

namespace {

// How long after its length a sound still playing is taken to have ended.
constexpr qint64 endSlackMs = 1000;
// How long the sound server is given to answer before a call to the output.
constexpr int serverCheckMs = 250;

// The header of a RIFF chunk: its id and the size of its data.
struct ChunkHeader
{
    // Four characters without a terminating null, so ids are compared with memcmp over 4 bytes.
    char id[4];
    quint32 size;
};

// Leaves the device at the first byte of the chunk's data. Returns false when fewer than 8 bytes
// remain, which is how a search for chunks ends at the end of the file.
bool readChunkHeader(QIODevice *device, ChunkHeader *header)
{
    if (device->read(reinterpret_cast<char *>(header), sizeof(ChunkHeader))
        != qint64(sizeof(ChunkHeader)))
        return false;
    header->size = qFromLittleEndian(header->size);
    return true;
}

// One sample as a value from -1 to 1.
float sampleValue(const char *at, QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit samples have silence at 128: 0 gives -1, 128 gives 0 and 255 gives about
        // 0.992.
        return (float(uchar(*at)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        qint16 value;
        // Copied rather than read through a cast pointer, since the sample may lie at an unaligned
        // address.
        std::memcpy(&value, at, sizeof(value));
        return float(value) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        qint32 value;
        std::memcpy(&value, at, sizeof(value));
        return float(double(value) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }
    default:
        return 0.0f;
    }
}

void writeSample(char *at, float value, QAudioFormat::SampleFormat format)
{
    // Float input may lie outside -1 to 1, and scaling it unclamped would overflow the integer
    // formats below.
    value = std::clamp(value, -1.0f, 1.0f);
    switch (format) {
    case QAudioFormat::UInt8:
        *at = char(uchar(std::lround(value * 127.0f + 128.0f)));
        break;
    case QAudioFormat::Int16: {
        // Scaled by 32767, not the 32768 used for reading, so that 1.0 still fits in 16 bits.
        const qint16 sample = qint16(std::lround(value * 32767.0f));
        std::memcpy(at, &sample, sizeof(sample));
        break;
    }
    case QAudioFormat::Int32: {
        // Computed in double: a float cannot hold 2147483647 and would round it up to 2147483648,
        // one more than fits.
        const qint32 sample = qint32(std::lround(double(value) * 2147483647.0));
        std::memcpy(at, &sample, sizeof(sample));
        break;
    }
    case QAudioFormat::Float:
        std::memcpy(at, &value, sizeof(value));
        break;
    default:
        break;
    }
}

#ifdef Q_OS_WIN
// Accepts null, so the clean-up can run whichever step of the set-up failed.
template <typename T> void release(T *&object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The shared-mode mix format of the output with this id (the id of its QAudioDevice), or an
// invalid format.
QAudioFormat windowsMixFormat(const QByteArray &id)
{
    QAudioFormat format;
    // A failure here may only mean that the thread already uses COM in another mode, so the calls
    // below are tried anyway. The result is kept because only a successful call may be balanced by
    // CoUninitialize().
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IMMDeviceEnumerator *enumerator = nullptr;
    IMMDevice *device = nullptr;
    IAudioClient *client = nullptr;
    WAVEFORMATEX *mix = nullptr;
    const std::wstring wideId = QString::fromUtf8(id).toStdWString();
    // Each step needs the interface the one before it obtained. The first failure ends the chain,
    // leaving the later pointers null and the format invalid.
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
            __uuidof(IMMDeviceEnumerator), reinterpret_cast<void **>(&enumerator)))
        && SUCCEEDED(enumerator->GetDevice(wideId.c_str(), &device))
        && SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_INPROC_SERVER, nullptr,
            reinterpret_cast<void **>(&client)))
        && SUCCEEDED(client->GetMixFormat(&mix))) {
        format.setSampleRate(int(mix->nSamplesPerSec));
        format.setChannelCount(mix->nChannels);
        bool isFloat = mix->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
        // The extensible form has 22 bytes more than WAVEFORMATEX and gives the real sample type
        // in SubFormat; its tag alone does not tell float from integer.
        if (mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mix->cbSize >= 22) {
            const auto *extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE *>(mix);
            // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, which MinGW declares but defines in no library
            // Qt links.
            const GUID ieeeFloat = { 0x00000003, 0x0000, 0x0010,
                { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
            isFloat = IsEqualGUID(extensible->SubFormat, ieeeFloat);
        }
        // Any other size, such as 24 bits, leaves the sample format unknown and so the whole
        // format invalid, which makes mixFormat() fall back to Qt's preferred format.
        if (isFloat && mix->wBitsPerSample == 32)
            format.setSampleFormat(QAudioFormat::Float);
        else if (mix->wBitsPerSample == 16)
            format.setSampleFormat(QAudioFormat::Int16);
        else if (mix->wBitsPerSample == 32)
            format.setSampleFormat(QAudioFormat::Int32);
        else if (mix->wBitsPerSample == 8)
            format.setSampleFormat(QAudioFormat::UInt8);
        CoTaskMemFree(mix);
    }
    // The interfaces must be released before COM is uninitialised.
    release(client);
    release(device);
    release(enumerator);
    if (SUCCEEDED(com))
        CoUninitialize();
    return format;
}
#endif

} // namespace

WavSound::WavSound(QObject *parent)
    : QObject(parent)
{ }

WavSound::~WavSound()
{
    releaseSink();
}

// Qt's PulseAudio output waits without end for a server that does not answer (one stopped rather
// than ended), in any call that opens or closes a stream: a start, a stop or the destruction of an
// output whose stream is open. Such a wait never returns, also once the server goes on (Qt 6.4:
// its connection times out meanwhile, and the call waits for a stream that will never come), and
// the thread is lost. An output in use is therefore only called once the server has just answered
// (a local server answers within a millisecond). An answer is not kept: a server stopped just after
// a sound was stopped would otherwise catch the next play.
bool WavSound::serverAnswers()
{
    if (!AudioServer::answers(serverCheckMs)) {
        if (!std::exchange(m_silenceLogged, true))
            qWarning("The sound server does not answer: alerts are silent until it does");
        return false;
    }
    if (std::exchange(m_silenceLogged, false))
        qWarning("The sound server answers again");
    return true;
}

// Destroys the output, unless its stream is open while the server does not answer: it is then
// left as it is, silent, to the end of the process.
void WavSound::releaseSink()
{
    if (!m_sink)
        return;
    QAudioSink *sink = std::exchange(m_sink, nullptr);
    sink->disconnect(this);
    if (sink->state() == QAudio::StoppedState || serverAnswers()) {
        delete sink;
        return;
    }
    // It may go on reading, from a copy of the samples of its own.
    sink->setVolume(0.0f);
    sink->setParent(nullptr);
    m_buffer->close();
    m_buffer->setBuffer(nullptr);
    m_buffer->setData(m_samples);
    m_buffer->open(QIODevice::ReadOnly);
    m_buffer->setParent(nullptr);
    m_buffer = nullptr;
}

// Returns the sample data and sets the format only when both chunks are found and usable;
// otherwise the result is empty and the format invalid.
QByteArray WavSound::readPcmWav(QIODevice *device, QAudioFormat *format)
{
    *format = QAudioFormat();
    ChunkHeader riff;
    char wave[4];
    if (!readChunkHeader(device, &riff) || std::memcmp(riff.id, "RIFF", 4) != 0
        || device->read(wave, 4) != 4 || std::memcmp(wave, "WAVE", 4) != 0)
        return {};
    QAudioFormat found;
    // The format chunk, then the data chunk; other chunks may come before and between them.
    for (int chunks = 0; chunks < 64; ++chunks) {
        ChunkHeader chunk;
        if (!readChunkHeader(device, &chunk))
            return {};
        // A data chunk that comes before the format, or a second format chunk, matches neither
        // branch and is skipped like any unknown chunk.
        if (std::memcmp(chunk.id, "fmt ", 4) == 0 && !found.isValid()) {
            uchar fmt[16];
            if (chunk.size < sizeof(fmt) || device->read(reinterpret_cast<char *>(fmt), 16) != 16)
                return {};
            const quint16 tag = qFromLittleEndian<quint16>(fmt);
            const quint16 channels = qFromLittleEndian<quint16>(fmt + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
            const quint16 bits = qFromLittleEndian<quint16>(fmt + 14);
            if (tag != 1 || channels == 0 || rate == 0 || rate > 1000000)
                return {};
            found.setChannelCount(channels);
            found.setSampleRate(int(rate));
            found.setSampleFormat(bits == 8 ? QAudioFormat::UInt8
                    : bits == 16            ? QAudioFormat::Int16
                    : bits == 32            ? QAudioFormat::Int32
                                            : QAudioFormat::Unknown);
            if (found.sampleFormat() == QAudioFormat::Unknown)
                return {};
            // Only what is left of the chunk is to be skipped below: a format chunk of 18 bytes
            // leaves 2.
            chunk.size -= 16;
        } else if (std::memcmp(chunk.id, "data", 4) == 0 && found.isValid()) {
            // A data chunk whose size is more than the file holds ends with the file.
            QByteArray samples = device->read(std::min<qint64>(chunk.size, 64 * 1024 * 1024));
            // Drops an incomplete last frame: with 16-bit stereo, 4 bytes a frame, 1002 bytes
            // become 1000.
            samples.chop(samples.size() % found.bytesPerFrame());
            if (samples.isEmpty())
                return {};
            *format = found;
            return samples;
        }
        // Chunks are padded to an even size.
        const qint64 skip = qint64(chunk.size) + (chunk.size & 1);
        if (device->skip(skip) != skip)
            return {};
    }
    return {};
}

// Parses the file as load() does, samples included, so a header without usable data does not
// count.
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
    QAudioFormat format;
    return file.open(QIODevice::ReadOnly) && !readPcmWav(&file, &format).isEmpty();
}

// Resamples by linear interpolation between the two input frames around each output frame's time.
QByteArray WavSound::convert(
    const QByteArray &samples, const QAudioFormat &from, const QAudioFormat &to)
{
    if (from == to)
        return samples;
    const int inChannels = from.channelCount();
    const int outChannels = to.channelCount();
    const qint64 inFrames = samples.size() / from.bytesPerFrame();
    if (inFrames == 0 || outChannels <= 0 || to.sampleRate() <= 0)
        return {};
    // One second at 44100 Hz, 44100 frames, becomes 48000 frames at 48000 Hz, with a step of
    // 0.91875 input frames. Even the shortest sound keeps one frame.
    const qint64 outFrames = std::max<qint64>(1, inFrames * to.sampleRate() / from.sampleRate());
    const double step = double(from.sampleRate()) / double(to.sampleRate());
    QByteArray out(outFrames * to.bytesPerFrame(), Qt::Uninitialized);
    const char *in = samples.constData();
    const auto value = [&](qint64 frame, int channel) {
        return sampleValue(in + frame * from.bytesPerFrame() + channel * from.bytesPerSample(),
            from.sampleFormat());
    };
    for (qint64 frame = 0; frame < outFrames; ++frame) {
        const double at = frame * step;
        const qint64 before = std::min<qint64>(qint64(at), inFrames - 1);
        // Past the last input frame its value is held. Doubling the rate of 2 frames gives 4; the
        // last is at 1.5, where both neighbours are frame 1.
        const qint64 after = std::min<qint64>(before + 1, inFrames - 1);
        const float weight = float(at - double(before));
        for (int channel = 0; channel < outChannels; ++channel) {
            // Output channels beyond the input's repeat its last one, so a mono sound is heard on
            // both sides of a stereo output.
            const int source = std::min(channel, inChannels - 1);
            const float sample
                = value(before, source) * (1.0f - weight) + value(after, source) * weight;
            writeSample(out.data() + frame * to.bytesPerFrame() + channel * to.bytesPerSample(),
                sample, to.sampleFormat());
        }
    }
    return out;
}

QAudioFormat WavSound::mixFormat(const QAudioDevice &output)
{
#ifdef Q_OS_WIN
    const QAudioFormat mix = windowsMixFormat(output.id());
    if (mix.isValid())
        return mix;
#endif
    return output.preferredFormat();
}

bool WavSound::setSource(const QUrl &source)
{
    QFile file(source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path()
            : source.isLocalFile()                     ? source.toLocalFile()
                                                       : QString());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return setSource(QUrl(), nullptr);
    return setSource(source, &file);
}

bool WavSound::setSource(const QUrl &source, QIODevice *file)
{
    m_source = source;
    if (!load(file) && file)
        m_source.clear();
    emit changed();
    return !m_source.isEmpty() && file;
}

// Reads the source and makes an output for it, so that a play starts at once: the default output
// at this time, its stream in the output's own format.
bool WavSound::load(QIODevice *file)
{
    stop();
    releaseSink();
    delete m_buffer;
    m_buffer = nullptr;
    m_samples.clear();
    m_ended = false;
    if (m_source.isEmpty() || !file)
        return false;
    QAudioFormat format;
    const QByteArray samples = readPcmWav(file, &format);
    if (samples.isEmpty())
        return false;
    if (!m_devices) {
        m_devices = new QMediaDevices(this);
        connect(
            m_devices, &QMediaDevices::audioOutputsChanged, this, &WavSound::followDefaultOutput);
        m_progress = new QTimer(this);
        m_progress->setInterval(50);
        connect(m_progress, &QTimer::timeout, this, &WavSound::progress);
    }
    m_output = QMediaDevices::defaultAudioOutput();
    if (m_output.isNull()) {
        // Kept, so that an output that comes later plays it.
        m_samples = samples;
        m_format = format;
        return true;
    }
    makeSink(samples, format);
    return true;
}

void WavSound::makeSink(const QByteArray &samples, const QAudioFormat &format)
{
    QAudioFormat mix = mixFormat(m_output);
    if (!mix.isValid())
        mix = format;
    m_samples = convert(samples, format, mix);
    m_format = mix;
    m_buffer = new QBuffer(&m_samples, this);
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(m_output, mix, this);
    applyVolume();
    connect(m_sink, &QAudioSink::stateChanged, this, &WavSound::sinkStateChanged);
}

void WavSound::followDefaultOutput()
{
    if (m_source.isEmpty() || m_samples.isEmpty()
        || (m_sink && QMediaDevices::defaultAudioOutput() == m_output))
        return;
    const bool playing = m_playing;
    stop();
    releaseSink();
    delete m_buffer;
    m_buffer = nullptr;
    const QByteArray samples = std::exchange(m_samples, QByteArray());
    const QAudioFormat format = m_format;
    m_output = QMediaDevices::defaultAudioOutput();
    if (m_output.isNull()) {
        m_samples = samples;
        return;
    }
    makeSink(samples, format);
    if (playing)
        play();
}

bool WavSound::play()
{
    if (!m_sink || !serverAnswers())
        return false;
    applyVolume();
    m_sink->stop();
    m_buffer->seek(0);
    m_ended = false;
    m_playing = true;
    m_sink->start(m_buffer);
    if (m_sink->error() != QAudio::NoError) {
        m_playing = false;
        emit failed();
        return false;
    }
    m_started.start();
    m_progress->start();
    emit changed();
    return true;
}

// The sink reports its stop, which is then no longer taken for the end of the sound.
void WavSound::stop()
{
    const bool wasPlaying = std::exchange(m_playing, false);
    if (m_progress)
        m_progress->stop();
    if (m_sink && m_sink->state() != QAudio::StoppedState) {
        if (serverAnswers())
            m_sink->stop();
        else
            m_sink->setVolume(0.0f); // stopped by the next play, heard no more meanwhile
    }
    if (wasPlaying)
        emit changed();
}

// The sink falls idle once it has played every sample handed to it: the sound's end. A stream
// that fails (its server gone) ends the play as well; the next play opens a new one.
void WavSound::sinkStateChanged()
{
    if (!m_playing)
        return;
    const QAudio::State state = m_sink->state();
    if (state == QAudio::IdleState || state == QAudio::StoppedState) {
        m_ended = state == QAudio::IdleState && m_buffer->atEnd();
        const bool broken = state == QAudio::StoppedState && m_sink->error() != QAudio::NoError;
        stop();
        if (broken)
            emit failed();
    }
}

// The sound has ended once the output has played all of it. Qt's PulseAudio output does not always
// fall idle then (Qt 6.4: now and then it stays active after the first stream of a new server
// connection), so the end is also taken from the position, and, where that stops moving, from the
// time since the start.
void WavSound::progress()
{
    const qint64 lengthMs = m_format.durationForBytes(qint32(m_samples.size())) / 1000;
    if (m_playing && (position() >= lengthMs || m_started.elapsed() > lengthMs + endSlackMs)) {
        m_ended = true;
        stop();
        return;
    }
    emit changed();
}

qint64 WavSound::position() const
{
    return m_sink && m_playing ? m_sink->processedUSecs() / 1000 : 0;
}

void WavSound::setVolume(float volume)
{
    m_volume = volume;
    applyVolume();
}

void WavSound::setMuted(bool muted)
{
    if (std::exchange(m_muted, muted) == muted)
        return;
    applyVolume();
    emit changed();
}

void WavSound::applyVolume()
{
    if (m_sink)
        m_sink->setVolume(m_muted ? 0.0f : m_volume);
}
