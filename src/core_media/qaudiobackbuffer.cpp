#include "qaudiobackbuffer.h"

#include "core_utils/interfaces/ifmediacodecfactory.h"
#include "general/qaudiomessages.h"
#include "ifapp.h"
#include "interfaces/ifaudiobackmixer.h"
#include "interfaces/ifframe.h"
#include "ifmediaobject.h"
#include "qassert.h"
#include "qmediacodecinfo.h"
#include "texts/qtimestamp.h"

#include <cstring>

namespace {

bool isRaw(int codec) { return codec == IfFrame::RawAudio || codec == 0; }

} // namespace

bool qAudioBackConvert(IfMediaObjectEx* encoder, const QByteArray& pcm, QByteArray* output)
{
    QByteArray encoded;
    if (!encoder || !output || !encoder->convert(pcm.constData(), pcm.size(), &encoded))
        return false;
    *output = encoded;
    return true;
}

QAudioBackBuffer::QAudioBackBuffer(IfApp* app, const QString& sessionId, Observer* observer)
    : m_app(app)
    , m_sessionId(sessionId)
    , m_observer(observer)
    , m_decoderCodec(IfFrame::RawAudio)
    , m_encoderCodec(IfFrame::RawAudio)
    , m_clock(&QTimestamp::now)
{
}

QAudioBackBuffer::~QAudioBackBuffer()
{
    m_buffer.clear();
    endDecoder();
    endEncoder();
}

void QAudioBackBuffer::setClock(Clock clock) { m_clock = clock ? std::move(clock) : Clock(&QTimestamp::now); }

void QAudioBackBuffer::endDecoder()
{
    if (m_decoder)
        m_decoder->destroy();
    m_decoder = nullptr;
}

void QAudioBackBuffer::endEncoder()
{
    if (m_encoder)
        m_encoder->destroy();
    m_encoder = nullptr;
}

bool QAudioBackBuffer::isValidRead(int sampleRate, int samples)
{
    return sampleRate >= IfAudioBackMixer::MinFrequency && sampleRate <= IfAudioBackMixer::MaxFrequency
        && samples >= 1 && samples <= sampleRate * 10;
}

bool QAudioBackBuffer::decode(int codec, int sampleRate, const char* data, int size, QByteArray* pcm)
{
    if (isRaw(codec)) {
        endDecoder();
        m_decoderCodec = IfFrame::RawAudio;
        *pcm = QByteArray(data, size);
        return true;
    }
    if (codec != m_decoderCodec) {
        endDecoder();
        // Recorded even when no decoder comes of it: asked again only for another codec.
        m_decoderCodec = codec;
        IfMediaCodecFactory* codecs = m_app ? m_app->codecs() : nullptr;
        QMediaCodecInfo info;
        info.codec = codec;
        info.sampleRate = sampleRate;
        IfMediaObject* decoder = codecs ? codecs->createDecoder(info, m_app->frameAllocator()) : nullptr;
        if (decoder && !Q_VERIFY(decoder->query(&m_decoder))) {
            m_decoder = nullptr;
            decoder->destroy();
        }
    }
    return m_decoder && m_decoder->convert(data, size, pcm);
}

bool QAudioBackBuffer::push(int codec, int sampleRate, const char* data, int size, int maxBufferBytes)
{
    if (!data || size <= 0 || sampleRate < IfAudioBackMixer::MinFrequency
        || sampleRate > IfAudioBackMixer::MaxFrequency)
        return false;
    QByteArray pcm;
    if (!decode(codec, sampleRate, data, size, &pcm) || pcm.isEmpty() || pcm.size() % 2)
        return false;
    m_lastPush = m_clock();
    if (sampleRate != m_sampleRate) {
        m_buffer.clear();
        m_sampleRate = sampleRate;
    }
    // A talker's own limit comes from outside: whatever it asks, one whole clip still plays, and
    // beyond that no more than about two seconds (or one read block) waits.
    const qint64 clip = pcm.size() / 2;
    const qint64 block = qint64(sampleRate) * m_bufferTime / 1000;
    const qint64 cap = qMax(clip, qMax(qint64(sampleRate) * MaxBufferedSeconds, block));
    qint64 keep = qMax(qint64(maxBufferBytes) / 2, block);
    if (keep <= 0 || keep > cap)
        keep = cap;
    m_buffer.append(pcm);
    const qint64 held = m_buffer.size() / 2;
    if (held > keep)
        m_buffer.remove(0, int((held - keep) * 2));
    if (m_observer)
        m_observer->onPushed(this);
    return true;
}

bool QAudioBackBuffer::push(const QAudioBackData& data)
{
    return push(data.codec, data.frequency, data.data.constData(), data.data.size(), data.maxBufferSize);
}

bool QAudioBackBuffer::push(IfFrame* frame, int maxBufferBytes)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta || !frame->data())
        return false;
    return push(meta->codec(), meta->sampleRate(), reinterpret_cast<const char*>(frame->data()),
        frame->size(), maxBufferBytes);
}

QByteArray QAudioBackBuffer::read(int samples, int sampleRate)
{
    if (!isValidRead(sampleRate, samples))
        return QByteArray();
    const qint64 wanted = m_sampleRate > 0 ? qint64(m_sampleRate) * samples / sampleRate : samples;
    const int n = int(wanted);
    if (m_buffer.size() < n * 2)
        m_buffer.append(QByteArray(n * 2 - m_buffer.size(), '\0'));
    QByteArray output(samples * 2, '\0');
    m_resampler.resample(reinterpret_cast<const short*>(m_buffer.constData()), n,
        reinterpret_cast<short*>(output.data()), samples);
    const int size = n * 2;
    if (Q_ASSERTL(size >= 0 && size <= m_buffer.size()))
        m_buffer.remove(0, size);
    return output;
}

bool QAudioBackBuffer::readEncoded(int codec, int sampleRate, int samples, QByteArray* output)
{
    if (!output || codec >= 0 || !isValidRead(sampleRate, samples))
        return false;
    m_scratch = read(samples, sampleRate);
    if (codec == IfFrame::RawAudio) {
        endEncoder();
        m_encoderCodec = IfFrame::RawAudio;
        *output = m_scratch;
        return true;
    }
    if (codec != m_encoderCodec) {
        endEncoder();
        m_encoderCodec = codec;
        IfMediaCodecFactory* codecs = m_app ? m_app->codecs() : nullptr;
        // The back end's own encoder, as for the decoder: the form by codec alone offers no block
        // conversion.
        QMediaCodecInfo info;
        info.codec = codec;
        info.sampleRate = sampleRate;
        IfMediaObject* encoder = codecs ? codecs->createEncoder(info, m_app->frameAllocator()) : nullptr;
        if (encoder && !Q_VERIFY(encoder->query(&m_encoder))) {
            m_encoder = nullptr;
            encoder->destroy();
        }
    }
    return qAudioBackConvert(m_encoder, m_scratch, output);
}
