#include "qaudiobackmixer.h"

#include "core_utils/interfaces/ifmediacodecfactory.h"
#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "ifmediaobject.h"
#include "qassert.h"
#include "qmediacodecinfo.h"
#include "texts/qtimestamp.h"

QAudioBackMixer::QAudioBackMixer(IfApp* app, QAudioBackBuffer::Observer* observer)
    : m_app(app)
    , m_encoderCodec(IfFrame::RawAudio)
    , m_observer(observer)
    , m_clock(&QTimestamp::now)
{
}

QAudioBackMixer::~QAudioBackMixer() { clear(); }

void QAudioBackMixer::setClock(QAudioBackBuffer::Clock clock)
{
    m_clock = clock ? std::move(clock) : QAudioBackBuffer::Clock(&QTimestamp::now);
    for (const auto& source : m_sources)
        source->setClock(m_clock);
}

int QAudioBackMixer::indexOf(const QString& sessionId) const
{
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (m_sources[i]->sessionId() == sessionId)
            return int(i);
    return -1;
}

QAudioBackBuffer* QAudioBackMixer::findSource(const QString& sessionId) const
{
    const int index = indexOf(sessionId);
    return index < 0 ? nullptr : m_sources[size_t(index)].get();
}

QAudioBackBuffer* QAudioBackMixer::source(const QString& sessionId)
{
    if (QAudioBackBuffer* found = findSource(sessionId))
        return found;
    m_sources.push_back(std::make_unique<QAudioBackBuffer>(m_app, sessionId, m_observer));
    QAudioBackBuffer* made = m_sources.back().get();
    made->setClock(m_clock);
    made->setBufferTime(m_bufferTime);
    return made;
}

QStringList QAudioBackMixer::sessionIds() const
{
    QStringList out;
    for (const auto& source : m_sources)
        out << source->sessionId();
    return out;
}

QStringList QAudioBackMixer::users() const
{
    QStringList out;
    for (const auto& source : m_sources)
        out << source->user();
    return out;
}

void QAudioBackMixer::addSource(const QString& sessionId, const QString& user, const QString& address)
{
    if (findSource(sessionId))
        return;
    QAudioBackBuffer* made = source(sessionId);
    made->setUser(user);
    made->setAddress(address);
}

QString QAudioBackMixer::user(const QString& sessionId) const
{
    const QAudioBackBuffer* found = findSource(sessionId);
    return found ? found->user() : QString();
}

QString QAudioBackMixer::address(const QString& sessionId) const
{
    const QAudioBackBuffer* found = findSource(sessionId);
    return found ? found->address() : QString();
}

void QAudioBackMixer::removeSource(const QString& sessionId)
{
    const int index = indexOf(sessionId);
    if (index >= 0)
        m_sources.erase(m_sources.begin() + index);
}

QStringList QAudioBackMixer::removeIdleSources(qint64 msec)
{
    QStringList removed;
    const qint64 now = m_clock();
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        if ((*it)->isEmpty() && now - (*it)->lastPushTime() >= msec) {
            removed << (*it)->sessionId();
            it = m_sources.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

void QAudioBackMixer::endEncoder()
{
    if (m_encoder)
        m_encoder->destroy();
    m_encoder = nullptr;
}

void QAudioBackMixer::clear()
{
    endEncoder();
    m_encoderCodec = IfFrame::RawAudio;
    m_sources.clear();
}

bool QAudioBackMixer::push(
    const QString& sessionId, int codec, int frequency, const QByteArray& data, int maxBufferBytes)
{
    QAudioBackBuffer* found = findSource(sessionId);
    return found && found->push(codec, frequency, data.constData(), data.size(), maxBufferBytes);
}

bool QAudioBackMixer::pushFrame(const QString& sessionId, IfFrame* frame, int maxBufferBytes)
{
    QAudioBackBuffer* found = findSource(sessionId);
    return found && found->push(frame, maxBufferBytes);
}

void QAudioBackMixer::setBufferTime(int msec)
{
    m_bufferTime = qMax(0, msec);
    for (const auto& source : m_sources)
        source->setBufferTime(m_bufferTime);
}

bool QAudioBackMixer::read(int codec, int sampleRate, int samples, QByteArray* output)
{
    if (!output || codec >= 0 || !QAudioBackBuffer::isValidRead(sampleRate, samples))
        return false;
    m_accumulator.fill(0, samples);
    QByteArray block;
    for (const auto& source : m_sources) {
        if (source->isEmpty() || !source->readEncoded(IfFrame::RawAudio, sampleRate, samples, &block))
            continue;
        const qint16* in = reinterpret_cast<const qint16*>(block.constData());
        const int n = qMin(samples, block.size() / 2);
        for (int i = 0; i < n; ++i)
            m_accumulator[i] += in[i];
    }
    m_pcm.resize(samples * 2);
    qint16* out = reinterpret_cast<qint16*>(m_pcm.data());
    for (int i = 0; i < samples; ++i)
        out[i] = qint16(qBound(-32768, m_accumulator[i], 32767));
    if (codec == IfFrame::RawAudio) {
        endEncoder();
        m_encoderCodec = IfFrame::RawAudio;
        *output = m_pcm;
        return true;
    }
    if (codec != m_encoderCodec) {
        endEncoder();
        m_encoderCodec = codec;
        IfMediaCodecFactory* codecs = m_app ? m_app->codecs() : nullptr;
        // The back end's own encoder: the factory's form by codec alone wraps it for pictures and
        // offers no block conversion.
        QMediaCodecInfo info;
        info.codec = codec;
        info.sampleRate = sampleRate;
        IfMediaObject* encoder = codecs ? codecs->createEncoder(info, m_app->frameAllocator()) : nullptr;
        if (!Q_VERIFY(encoder && encoder->query(&m_encoder))) {
            m_encoder = nullptr;
            if (encoder)
                encoder->destroy();
        }
    }
    return qAudioBackConvert(m_encoder, m_pcm, output);
}
