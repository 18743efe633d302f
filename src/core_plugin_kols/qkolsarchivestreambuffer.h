#pragma once

#include "interfaces/ifframe.h"

#include <QtCore/QList>

// The last decoded frames of a group of pictures decoded to step backwards, in decoding order. Used
// only under its playback stream's lock.
class QKolsArchiveGopBuffer
{
public:
    QKolsArchiveGopBuffer() = default;
    QKolsArchiveGopBuffer(const QKolsArchiveGopBuffer&) = delete;
    QKolsArchiveGopBuffer& operator=(const QKolsArchiveGopBuffer&) = delete;

    // Keeps a reference; past the limit the oldest frame goes.
    void push(IfFrame* frame);
    void clear() { m_frames.clear(); }
    // Takes effect at the next push.
    void setLimit(int n) { m_limit = n; }
    int limit() const { return m_limit; }
    const QList<QIfPtr<IfFrame>>& frames() const { return m_frames; }

private:
    int m_limit = 5;
    QList<QIfPtr<IfFrame>> m_frames;
};

// A window of decoded frames around the frame on display, in ascending time with at most one frame per
// time, limited behind and ahead of the display position. A negative marker says that no data exists
// before the first (begin) or after the last (end) frame: -2 the recorded data ends there, -1 the
// reader failed. Used only under its playback stream's lock.
class QKolsArchiveStreamBuffer
{
public:
    static constexpr qint64 MarkerEnd = -2;
    static constexpr qint64 MarkerError = -1;

    QKolsArchiveStreamBuffer() = default;
    QKolsArchiveStreamBuffer(const QKolsArchiveStreamBuffer&) = delete;
    QKolsArchiveStreamBuffer& operator=(const QKolsArchiveStreamBuffer&) = delete;

    // Inserts in time order; a frame with the time of a held one replaces it. The position stays on
    // the same frame.
    void insert(IfFrame* frame);
    // Move one frame forward or backward and hand that frame out with a reference for the caller.
    bool next(IfFrame** out);
    bool prev(IfFrame** out);
    bool needsAhead() const;
    bool needsBehind() const;
    qint64 currentTime() const;
    qint64 nextTime() const;
    qint64 prevTime() const;
    qint64 firstTime() const;
    qint64 lastTime() const;
    void setAhead(int n);
    void setBehind(int n);
    int ahead() const { return m_ahead; }
    int behind() const { return m_behind; }
    void setBeginMarker(qint64 value);
    void setEndMarker(qint64 value);
    qint64 beginMarker() const { return m_beginMarker; }
    qint64 endMarker() const { return m_endMarker; }
    void reset();
    // Inserts every frame of the GOP buffer and empties it.
    void mergeGop(QKolsArchiveGopBuffer& gop);

    int position() const { return m_position; }
    int frameCount() const { return m_frames.size(); }
    IfFrame* frameAt(int i) const { return m_frames.at(i).get(); }

private:
    bool valid(int i) const { return i >= 0 && i < m_frames.size(); }

    int m_position = -1;
    int m_behind = 3;
    int m_ahead = 4;
    qint64 m_beginMarker = 0;
    qint64 m_endMarker = 0;
    QList<QIfPtr<IfFrame>> m_frames;
};
