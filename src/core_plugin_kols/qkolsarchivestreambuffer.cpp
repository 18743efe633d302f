#include "qkolsarchivestreambuffer.h"

#include "qassert.h"
#include "qkolsarchivereaderbuffer.h"

void QKolsArchiveGopBuffer::push(IfFrame* frame)
{
    m_frames.append(QIfPtr<IfFrame>(frame));
    while (m_frames.size() > m_limit && !m_frames.isEmpty())
        m_frames.removeFirst();
}

void QKolsArchiveStreamBuffer::insert(IfFrame* frame)
{
    Q_ASSERTL(frame);
    if (!frame)
        return;
    const qint64 time = qKolsFrameTime(frame);
    if (m_frames.isEmpty() || time > qKolsFrameTime(m_frames.last().get())) {
        m_frames.append(QIfPtr<IfFrame>(frame));
        return;
    }
    for (int i = 0; i < m_frames.size(); ++i) {
        const qint64 held = qKolsFrameTime(m_frames.at(i).get());
        if (held > time) {
            m_frames.insert(i, QIfPtr<IfFrame>(frame));
            if (m_position >= i)
                ++m_position;
            return;
        }
        if (held == time) {
            if (m_frames.at(i).get() != frame)
                m_frames[i] = QIfPtr<IfFrame>(frame);
            return;
        }
    }
}

bool QKolsArchiveStreamBuffer::next(IfFrame** out)
{
    if (!valid(m_position + 1))
        return false;
    ++m_position;
    if (out)
        *out = QIfPtr<IfFrame>(m_frames.at(m_position)).detach();
    while (m_position > m_behind) {
        m_beginMarker = 0;
        m_frames.removeFirst();
        --m_position;
    }
    return true;
}

bool QKolsArchiveStreamBuffer::prev(IfFrame** out)
{
    if (!valid(m_position - 1) || !valid(m_position))
        return false;
    --m_position;
    if (out)
        *out = QIfPtr<IfFrame>(m_frames.at(m_position)).detach();
    while (m_frames.size() - m_position - 1 > m_ahead) {
        m_endMarker = 0;
        m_frames.removeLast();
    }
    return true;
}

bool QKolsArchiveStreamBuffer::needsAhead() const
{
    return qMax(0, m_frames.size() - m_position - 1) < m_ahead && m_endMarker == 0;
}

bool QKolsArchiveStreamBuffer::needsBehind() const
{
    return qMax(0, m_position) < m_behind && m_beginMarker == 0;
}

qint64 QKolsArchiveStreamBuffer::currentTime() const
{
    return valid(m_position) ? qKolsFrameTime(m_frames.at(m_position).get()) : 0;
}

qint64 QKolsArchiveStreamBuffer::nextTime() const
{
    return valid(m_position + 1) ? qKolsFrameTime(m_frames.at(m_position + 1).get()) : m_endMarker;
}

qint64 QKolsArchiveStreamBuffer::prevTime() const
{
    return valid(m_position - 1) ? qKolsFrameTime(m_frames.at(m_position - 1).get()) : m_beginMarker;
}

qint64 QKolsArchiveStreamBuffer::firstTime() const
{
    return m_frames.isEmpty() ? m_beginMarker : qKolsFrameTime(m_frames.first().get());
}

qint64 QKolsArchiveStreamBuffer::lastTime() const
{
    return m_frames.isEmpty() ? m_endMarker : qKolsFrameTime(m_frames.last().get());
}

void QKolsArchiveStreamBuffer::setAhead(int size)
{
    Q_ASSERTL(size >= 0);
    m_ahead = size;
}

void QKolsArchiveStreamBuffer::setBehind(int size)
{
    Q_ASSERTL(size >= 0);
    m_behind = size;
}

void QKolsArchiveStreamBuffer::setBeginMarker(qint64 value)
{
    m_beginMarker = value;
    if (m_frames.isEmpty())
        m_endMarker = value;
}

void QKolsArchiveStreamBuffer::setEndMarker(qint64 value)
{
    m_endMarker = value;
    if (m_frames.isEmpty())
        m_beginMarker = value;
}

void QKolsArchiveStreamBuffer::reset()
{
    m_position = -1;
    m_frames.clear();
    m_beginMarker = 0;
    m_endMarker = 0;
}

void QKolsArchiveStreamBuffer::mergeGop(QKolsArchiveGopBuffer& gop)
{
    for (const QIfPtr<IfFrame>& frame : gop.frames())
        insert(frame.get());
    gop.clear();
}
