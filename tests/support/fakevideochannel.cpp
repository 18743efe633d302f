#include "fakevideochannel.h"

#include "qassert.h"

QIfPtr<FakeVideoChannel> FakeVideoChannel::create() { return QIfPtr<FakeVideoChannel>(new FakeVideoChannel); }

int FakeVideoChannel::streamCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_streamCount;
}

bool FakeVideoChannel::setStreamCount(int count)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ++m_setStreamCountCalls;
    // As the channel: only before a provider binds, limited to the streams there are.
    if (observer())
        return false;
    m_streamCount = qBound(0, count, VIDEO_CHANNEL_STREAM_MAX);
    return true;
}

void FakeVideoChannel::setDecoding(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_decoding = on;
}

bool FakeVideoChannel::isRawActive(int stream)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return valid(stream) && m_rawActive[size_t(stream)];
}

bool FakeVideoChannel::isEncActive(int) { return false; }

bool FakeVideoChannel::isActive(int stream) { return isRawActive(stream) || isEncActive(stream); }

QSize FakeVideoChannel::streamSize(int stream)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return valid(stream) ? m_sizes[size_t(stream)] : QSize();
}

void FakeVideoChannel::sendRawFrame(int stream, IfFrame* frame)
{
    if (!Q_ASSERTL(stream >= 0 && stream < VIDEO_CHANNEL_STREAM_MAX))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ++m_rawCount;
    if (m_keepRaw)
        m_raw.append({ stream, QIfPtr<IfFrame>(frame), false });
}

void FakeVideoChannel::setKeepRawFrames(bool keep)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_keepRaw = keep;
}

int FakeVideoChannel::rawFrameCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_rawCount;
}

void FakeVideoChannel::sendFrame(int stream, IfFrame* frame, bool force)
{
    if (!Q_ASSERTL(stream >= 0 && stream < VIDEO_CHANNEL_STREAM_MAX))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_sendHook)
        m_sendHook(stream, frame);
    m_sent.append({ stream, QIfPtr<IfFrame>(frame), force });
}

void FakeVideoChannel::setSendHook(std::function<void(int, IfFrame*)> hook)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_sendHook = std::move(hook);
}

void FakeVideoChannel::sendText(int stream, const QString& text)
{
    if (!Q_ASSERTL(stream >= 0 && stream < VIDEO_CHANNEL_STREAM_MAX))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_texts[size_t(stream)] << text;
}

void FakeVideoChannel::sendTextAll(const QString& text)
{
    for (int stream = 0; stream < VIDEO_CHANNEL_STREAM_MAX; ++stream)
        sendText(stream, text);
}

void FakeVideoChannel::setMode(int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_mode = value;
}

void FakeVideoChannel::setSecondMode(int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_secondMode = value;
}

void FakeVideoChannel::setStatus(int value)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_status == value)
            return;
        m_status = value;
    }
    m_statusNotify.notify(nullptr, 0);
}

void FakeVideoChannel::setMotionWindowCount(int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_motionWindowCount = value;
}

void FakeVideoChannel::setFlag(bool on)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_flag == on)
            return;
        m_flag = on;
    }
    m_flagNotify.notify(nullptr, 0);
}

void FakeVideoChannel::setStreamState(int stream, bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (valid(stream))
        m_streamState[size_t(stream)] = on;
}

void FakeVideoChannel::setCapabilities(quint32 mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_capabilities = mask;
}

quint32 FakeVideoChannel::capabilities()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_capabilities;
}

void FakeVideoChannel::setRawActive(int stream, bool on)
{
    if (!valid(stream))
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_rawActive[size_t(stream)] == on)
            return;
        m_rawActive[size_t(stream)] = on;
    }
    m_activity.notify(proxy(), stream);
}

void FakeVideoChannel::setRequestedSize(int stream, const QSize& size)
{
    if (!valid(stream))
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_sizes[size_t(stream)] == size)
            return;
        m_sizes[size_t(stream)] = size;
    }
    m_size.notify(proxy(), stream);
}

QList<FakeVideoChannel::Sent> FakeVideoChannel::sentFrames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_sent;
}

QList<FakeVideoChannel::Sent> FakeVideoChannel::rawFrames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_raw;
}

QStringList FakeVideoChannel::texts(int stream) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return valid(stream) ? m_texts[size_t(stream)] : QStringList();
}

int FakeVideoChannel::setStreamCountCalls() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_setStreamCountCalls;
}

int FakeVideoChannel::status() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_status;
}

int FakeVideoChannel::mode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_mode;
}

int FakeVideoChannel::secondMode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_secondMode;
}

int FakeVideoChannel::motionWindowCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_motionWindowCount;
}

bool FakeVideoChannel::flag() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_flag;
}

bool FakeVideoChannel::streamState(int stream) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return valid(stream) && m_streamState[size_t(stream)];
}
