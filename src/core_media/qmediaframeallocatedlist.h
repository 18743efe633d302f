#pragma once

#include <QtCore/QtGlobal>

#include <atomic>
#include <deque>
#include <mutex>

class QMediaFrame;

// One pool of frames of a single block size. Reference-counted: the allocator holds one reference and
// every frame made here holds one, so the pool stays valid for frames that outlive the allocator.
class QMediaFrameAllocatedList
{
public:
    explicit QMediaFrameAllocatedList(int blockSize);
    QMediaFrameAllocatedList(const QMediaFrameAllocatedList&) = delete;
    QMediaFrameAllocatedList& operator=(const QMediaFrameAllocatedList&) = delete;

    void addRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void releaseRef();

    // A frame with used size `size` and the caller's one reference; false when size is not 1 to the
    // block size or no memory is left.
    bool allocate(int size, QMediaFrame** out);
    // Takes back a frame whose count reached 0; false when the frame must free itself.
    bool recycle(QMediaFrame* frame);
    // Frees the free frames that were not needed since the previous trim.
    void trim();
    // The allocator is going away: frees every free frame and refuses frames returned later.
    void close();

    int blockSize() const { return m_blockSize; }
    int usedFrames() const;
    int freeFrames() const;
    int framesMade() const;

protected:
    virtual ~QMediaFrameAllocatedList();

private:
    void releaseFreeFrames(int count);

    std::atomic<int> m_refCount { 1 };
    // Recursive: a release made under the lock (trim, close) comes back through recycle.
    mutable std::recursive_mutex m_mutex;
    std::deque<QMediaFrame*> m_free;
    bool m_closing = false;
    bool m_closed = false;
    qint32 m_lowWater = 0;
    const qint32 m_blockSize;
    qint32 m_framesMade = 0;
    qint32 m_usedFramesCount = 0;
};
