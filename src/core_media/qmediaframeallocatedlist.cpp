#include "qmediaframeallocatedlist.h"

#include "interfaces/ifframe.h"
#include "qassert.h"
#include "qmediaframe.h"

QMediaFrameAllocatedList::QMediaFrameAllocatedList(int blockSize)
    : m_blockSize(blockSize)
{
}

// Free frames hold references, so the last reference goes only once the free list is empty.
QMediaFrameAllocatedList::~QMediaFrameAllocatedList() = default;

void QMediaFrameAllocatedList::releaseRef()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
        delete this;
}

bool QMediaFrameAllocatedList::allocate(int size, QMediaFrame** out)
{
    if (!out || size <= 0 || size > m_blockSize)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_closed)
        return false;
    QMediaFrame* frame = nullptr;
    if (m_free.empty()) {
        frame = new QMediaFrame(this, m_blockSize + IfFrame::Padding);
        if (!frame->data()) {
            delete frame;
            return false;
        }
        frame->addRef();
        ++m_framesMade;
    } else {
        frame = m_free.front();
        m_free.pop_front();
        m_lowWater = qMin(m_lowWater, qint32(m_free.size()));
    }
    frame->setSize(size);
    ++m_usedFramesCount;
    *out = frame;
    return true;
}

bool QMediaFrameAllocatedList::recycle(QMediaFrame* frame)
{
    if (!Q_ASSERTL(frame))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    --m_usedFramesCount;
    if (m_closing || m_closed) {
        --m_framesMade;
        return false;
    }
    frame->m_meta.clear();
    frame->addRef();
    m_free.push_front(frame);
    return true;
}

void QMediaFrameAllocatedList::releaseFreeFrames(int count)
{
    // Called under the lock with the closing flag set: each release comes back through recycle,
    // which refuses the frame, so the frame frees itself. Frames in the list are not in use, so
    // undo recycle's bookkeeping first.
    for (int i = 0; i < count && !m_free.empty(); ++i) {
        QMediaFrame* frame = m_free.back();
        m_free.pop_back();
        ++m_usedFramesCount;
        frame->release();
    }
}

void QMediaFrameAllocatedList::trim()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_closing = true;
    releaseFreeFrames(qMin(int(m_free.size()), int(m_lowWater)));
    m_lowWater = qint32(m_free.size());
    m_closing = false;
}

void QMediaFrameAllocatedList::close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Q_ASSERTL(m_usedFramesCount == 0);
    m_closed = true;
    releaseFreeFrames(int(m_free.size()));
}

int QMediaFrameAllocatedList::usedFrames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_usedFramesCount;
}

int QMediaFrameAllocatedList::freeFrames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return int(m_free.size());
}

int QMediaFrameAllocatedList::framesMade() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_framesMade;
}
