#include "channels/qaudiochannel.h"

#include "core_utils/interfaces/ifmediacodecfactory.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifmediaobjectasync.h"
#include "channels/qaudiochanneladapter.h"

// A verification whose logged condition is the expression the operators know from the log.
#define Q_CHECK_TEXT(cond, text)                                                                             \
    ::qAssertL(static_cast<bool>(cond), text " failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__), __FILE__,   \
        __LINE__)

QAudioChannel::QAudioChannel(IfApp* app, const QString& name)
    : Base(name)
    , m_app(app)
    , m_objectName(name)
{
}

QAudioChannel::~QAudioChannel()
{
    Q_ASSERTL(!m_refCountRaw);
    Q_ASSERTL(!m_refCountEnc);
    if (m_decoder) {
        m_decoder->reset();
        m_decoder->release();
    }
}

QString QAudioChannel::name() const
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    return devices ? devices->channelName(m_objectName) : QString();
}

bool QAudioChannel::activate(int& count)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        first = count++ == 0;
    }
    if (first)
        announceActivity();
    return true;
}

void QAudioChannel::announceActivity() { m_activityNotify.notify(static_cast<IfAudioChannel*>(this), 0); }

bool QAudioChannel::rawActivate() { return activate(m_refCountRaw); }

bool QAudioChannel::encActivate() { return activate(m_refCountEnc); }

// A release without a listener is reported and changes nothing: a count below 0 would hide the next
// listener from the provider.
bool QAudioChannel::rawRelease()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Q_ASSERTL(m_refCountRaw > 0))
            return false;
        last = --m_refCountRaw == 0;
    }
    if (!last)
        return true;
    announceActivity();
    return false;
}

bool QAudioChannel::encRelease()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Q_ASSERTL(m_refCountEnc > 0))
            return false;
        last = --m_refCountEnc == 0;
    }
    if (!last)
        return true;
    announceActivity();
    return false;
}

void QAudioChannel::audioFormat(int* sampleRate, int* samples) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (sampleRate)
        *sampleRate = m_sampleRate;
    if (samples)
        *samples = m_samples;
}

bool QAudioChannel::isRawActive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refCountRaw > 0;
}

bool QAudioChannel::isEncActive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refCountEnc > 0;
}

bool QAudioChannel::isActive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refCountRaw + m_refCountEnc > 0;
}

bool QAudioChannel::connect(IfObjectProxyObserver* observer)
{
    if (!Base::connect(observer))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_decoder)
            return true;
    }
    // Made outside the lock: a factory may call back, and the decoder delivers into this channel.
    IfMediaCodecFactory* codecs = m_app ? m_app->codecs() : nullptr;
    const QIfPtr<IfMediaObjectAsync> adapter(
        new QAudioChannelAdapter(static_cast<IfAudioChannelService*>(this)));
    IfMediaObjectAsync* decoder = nullptr;
    if (!Q_CHECK_TEXT(codecs && codecs->createDecoder(&decoder, adapter.get()) && decoder,
            "Q_VERIFY(m_app->codecs()->createDecoder(&m_decoder, adapter))"))
        decoder = nullptr;
    if (!decoder)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_decoder) {
            m_decoder = decoder;
            decoder = nullptr;
        }
    }
    if (decoder) {
        decoder->reset();
        decoder->release();
    }
    return true;
}

bool QAudioChannel::disconnect()
{
    if (!Base::disconnect())
        return false;
    IfMediaObjectAsync* decoder = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(decoder, m_decoder);
    }
    // Closed outside the lock: a decoder finishing a block calls back into the channel. Closing also
    // breaks the adapter's hold on this channel.
    if (decoder) {
        decoder->reset();
        decoder->release();
    }
    return true;
}

void QAudioChannel::sendFrame(IfFrame* frame)
{
    if (!frame)
        return;
    m_encodedNotify.notify(frame, 0);
    if (!isRawActive())
        return;
    IfFrameMeta* meta = frame->meta();
    if (meta && meta->codec() == IfFrame::RawAudio) {
        sendRawFrame(frame);
        return;
    }
    QIfPtr<IfMediaObjectAsync> decoder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        decoder.reset(m_decoder);
    }
    if (decoder)
        decoder->push(frame);
}

void QAudioChannel::sendRawFrame(IfFrame* frame)
{
    if (!frame)
        return;
    m_rawNotify.notify(frame, 0);
    IfFrameMeta* meta = frame->meta();
    if (!meta)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sampleRate = meta->sampleRate();
    m_samples = meta->samples();
}
