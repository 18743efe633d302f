#pragma once

#include "interfaces/ifframe.h"

#include <QtCore/QList>

// The compressed frames an archive reader received from the recording server, from a key frame on,
// with the read position of the playback stream. It decides when the reader asks the server for more
// frames and when it tells the server to pause. Used only under its reader's lock.
class QKolsArchiveReaderBuffer
{
public:
    // A server that ignores the pause must not grow the buffer without bound: add refuses frames past
    // these limits and the reader reports a read error.
    static constexpr int MaxFrames = 600;
    static constexpr qint64 MaxBytes = qint64(64) << 20;

    // Flow-control thresholds of frames and milliseconds waiting ahead of the read position.
    static constexpr int PauseFrames = 60;
    static constexpr qint64 PauseSpan = 3000;
    static constexpr int RequestFrames = 30;

    QKolsArchiveReaderBuffer() = default;
    QKolsArchiveReaderBuffer(const QKolsArchiveReaderBuffer&) = delete;
    QKolsArchiveReaderBuffer& operator=(const QKolsArchiveReaderBuffer&) = delete;

    // A received frame; null marks the end of the recorded data. False only when the frame would pass
    // MaxFrames or MaxBytes (it is not stored); an older frame is dropped silently and answers true.
    bool add(IfFrame* frame);
    // The frame at the read position with a new reference for the caller, and on; at the end of data
    // null and true; false when nothing is there yet or out is null.
    bool take(IfFrame** out);
    // Moves the read position to the last key frame at or before time, when the buffer holds it.
    bool seekTo(qint64 time);
    bool shouldPause(int pending) const;
    bool shouldRequest(int pending) const;
    // Time of the last frame minus that of the frame at the read position (ms).
    qint64 aheadSpan() const;
    int frameCount() const { return m_frames.size(); }
    int position() const { return m_pos; }
    bool atEnd() const { return m_end; }
    qint64 bytes() const { return m_bytes; }
    void clear();

private:
    int framesAhead() const;
    void trim();
    bool positionValid() const;

    int m_pos = 0;
    int m_keep = 3;
    bool m_end = false;
    QList<QIfPtr<IfFrame>> m_frames;
    qint64 m_bytes = 0;
};

// Frame time (ms) and key-frame test of a frame's metadata; a frame without metadata is at 0 and no
// key frame.
qint64 qKolsFrameTime(IfFrame* frame);
bool qKolsIsKey(IfFrame* frame);
