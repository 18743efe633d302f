#pragma once

#include "interfaces/ifframe.h"

#include <deque>

// Frames between a producer and a slower consumer. At every synchronisation frame a backlog older
// than the maximum delay is dropped, so live video and audio stay live. With a byte bound the frames'
// buffers (their capacity) also stay within it: beyond it the oldest go, and after them every frame up
// to the next synchronisation frame (which the frames after it need), the newest always kept; so
// large pictures wait in fewer numbers than small ones. No lock: the owner locks.
class QFrameQueue
{
public:
    // A maxBytes of 0 or less bounds nothing.
    explicit QFrameQueue(int maxDelayMsec = 500, qint64 maxBytes = 0);
    virtual ~QFrameQueue();
    QFrameQueue(const QFrameQueue&) = delete;
    QFrameQueue& operator=(const QFrameQueue&) = delete;

    // Appends the frame with a reference, first releasing every queued frame when the frame is a
    // synchronisation frame more than the maximum delay after the oldest one. False for a null frame.
    bool push(IfFrame* frame);
    // Hands out the oldest frame with its reference; false when empty or out is null.
    bool pop(IfFrame** out);
    void clear();

    int maxDelay() const { return m_maxDelay; }
    void setMaxDelay(int msec) { m_maxDelay = msec; }
    qint64 maxBytes() const { return m_maxBytes; }
    // The queued frames' capacity.
    qint64 bytes() const { return m_bytes; }
    int count() const { return int(m_frames.size()); }
    bool isEmpty() const { return m_frames.empty(); }

    // A key frame, or raw video or audio (every raw frame stands alone).
    static bool isSyncFrame(IfFrame* frame);

private:
    static qint64 timeOf(IfFrame* frame);
    static qint64 bytesOf(IfFrame* frame);
    void dropFront();

    int m_maxDelay;
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
    std::deque<QIfPtr<IfFrame>> m_frames;
};
