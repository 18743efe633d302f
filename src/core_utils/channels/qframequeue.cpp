#include "channels/qframequeue.h"

QFrameQueue::QFrameQueue(int maxDelayMsec, qint64 maxBytes)
    : m_maxDelay(maxDelayMsec)
    , m_maxBytes(maxBytes)
{
}

QFrameQueue::~QFrameQueue() = default;

bool QFrameQueue::isSyncFrame(IfFrame* frame)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta)
        return false;
    return meta->frameType() == IfFrameMeta::KeyFrame || meta->codec() == IfFrameMeta::RawVideo
        || meta->codec() == IfFrameMeta::RawAudio;
}

qint64 QFrameQueue::timeOf(IfFrame* frame)
{
    IfFrameMeta* meta = frame->meta();
    return meta ? meta->time() : 0;
}

qint64 QFrameQueue::bytesOf(IfFrame* frame) { return qMax(0, frame->capacity()); }

void QFrameQueue::dropFront()
{
    m_bytes -= bytesOf(m_frames.front().get());
    m_frames.pop_front();
}

bool QFrameQueue::push(IfFrame* frame)
{
    if (!frame)
        return false;
    if (!m_frames.empty() && isSyncFrame(frame)) {
        // Times are 64-bit; the difference of two hostile times must not overflow.
        const qint64 oldest = timeOf(m_frames.front().get());
        const qint64 now = timeOf(frame);
        qint64 span = 0;
        if (!__builtin_sub_overflow(now, oldest, &span) ? span > m_maxDelay : now > oldest)
            clear();
    }
    m_frames.emplace_back(frame);
    m_bytes += bytesOf(frame);
    if (m_maxBytes > 0 && m_bytes > m_maxBytes) {
        while (m_frames.size() > 1 && m_bytes > m_maxBytes)
            dropFront();
        while (m_frames.size() > 1 && !isSyncFrame(m_frames.front().get()))
            dropFront();
    }
    return true;
}

bool QFrameQueue::pop(IfFrame** out)
{
    if (!out || m_frames.empty())
        return false;
    m_bytes -= bytesOf(m_frames.front().get());
    *out = m_frames.front().detach();
    m_frames.pop_front();
    return true;
}

void QFrameQueue::clear()
{
    m_frames.clear();
    m_bytes = 0;
}
