#include "qkolsarchivereaderbuffer.h"

#include "qassert.h"

qint64 qKolsFrameTime(IfFrame* frame)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    return meta ? meta->time() : 0;
}

bool qKolsIsKey(IfFrame* frame)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    return meta && meta->frameType() == IfFrameMeta::KeyFrame;
}

namespace {
bool isKey(IfFrame* frame)
{
    return qKolsIsKey(frame);
}
} // namespace

bool QKolsArchiveReaderBuffer::add(IfFrame* frame)
{
    if (!frame) {
        m_end = true;
        return true;
    }
    Q_ASSERTL(m_frames.count() > 0 || isKey(frame));
    if (!m_frames.isEmpty() && qKolsFrameTime(frame) < qKolsFrameTime(m_frames.last().get()))
        return true;
    const qint64 size = qMax(0, frame->size());
    if (m_frames.size() >= MaxFrames || m_bytes + size > MaxBytes)
        return false;
    m_frames.append(QIfPtr<IfFrame>(frame));
    m_bytes += size;
    return true;
}

bool QKolsArchiveReaderBuffer::take(IfFrame** out)
{
    if (m_pos >= 0 && m_pos < m_frames.size()) {
        if (!out)
            return false;
        QIfPtr<IfFrame> frame = m_frames.at(m_pos);
        ++m_pos;
        const bool key = qKolsIsKey(frame.get());
        *out = frame.detach();
        if (key)
            trim();
        return true;
    }
    if (m_pos == m_frames.size() && m_end) {
        if (out)
            *out = nullptr;
        return true;
    }
    return false;
}

void QKolsArchiveReaderBuffer::trim()
{
    for (;;) {
        if (m_frames.size() < 2 || m_pos < 1)
            return;
        int next = -1;
        for (int i = 1; i < m_frames.size(); ++i)
            if (qKolsIsKey(m_frames.at(i).get())) {
                next = i;
                break;
            }
        if (next < 0 || m_pos < next + m_keep)
            return;
        do {
            m_bytes -= qMax(0, m_frames.first()->size());
            m_frames.removeFirst();
            --m_pos;
        } while (!m_frames.isEmpty() && !qKolsIsKey(m_frames.first().get()));
        Q_ASSERTL(m_pos >= 0 && m_pos <= m_frames.count());
    }
}

bool QKolsArchiveReaderBuffer::seekTo(qint64 time)
{
    if (m_frames.isEmpty() || time < qKolsFrameTime(m_frames.first().get())
        || qKolsFrameTime(m_frames.last().get()) < time)
        return false;
    for (int i = m_frames.size() - 1; i >= 0; --i) {
        IfFrame* frame = m_frames.at(i).get();
        if (qKolsIsKey(frame) && qKolsFrameTime(frame) <= time) {
            m_pos = i;
            return true;
        }
    }
    return false;
}

int QKolsArchiveReaderBuffer::framesAhead() const
{
    return qMax(0, m_frames.size() - m_pos);
}

bool QKolsArchiveReaderBuffer::shouldPause(int pending) const
{
    if (m_end)
        return false;
    return (framesAhead() > PauseFrames || aheadSpan() > PauseSpan) && pending > 0;
}

bool QKolsArchiveReaderBuffer::shouldRequest(int pending) const
{
    if (m_end)
        return false;
    return framesAhead() < RequestFrames && pending < RequestFrames;
}

bool QKolsArchiveReaderBuffer::positionValid() const
{
    return Q_ASSERTL(m_pos >= 0 && m_pos <= m_frames.count());
}

qint64 QKolsArchiveReaderBuffer::aheadSpan() const
{
    positionValid();
    if (m_pos < 0 || m_pos >= m_frames.size())
        return 0;
    return qKolsFrameTime(m_frames.last().get()) - qKolsFrameTime(m_frames.at(m_pos).get());
}

void QKolsArchiveReaderBuffer::clear()
{
    m_frames.clear();
    m_bytes = 0;
    m_pos = 0;
    m_end = false;
}
