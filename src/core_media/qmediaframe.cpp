#include "qmediaframe.h"

#include "qassert.h"
#include "qmediaframeallocatedlist.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

QMediaFrame::QMediaFrame(QMediaFrameAllocatedList* pool, int bufferSize)
    : m_pool(pool)
    , m_bufferSize(bufferSize)
{
    if (bufferSize >= MinMappedSize) {
        // Page-aligned, so more than Alignment.
        void* memory = mmap(nullptr, size_t(bufferSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED)
            m_buffer = static_cast<unsigned char*>(memory);
    } else {
        void* memory = nullptr;
        if (bufferSize > 0 && posix_memalign(&memory, Alignment, size_t(bufferSize)) == 0)
            m_buffer = static_cast<unsigned char*>(memory);
    }
    Q_ASSERTL(m_buffer);
    if (m_pool)
        m_pool->addRef();
}

QMediaFrame::~QMediaFrame()
{
    if (m_bufferSize >= MinMappedSize) {
        if (m_buffer)
            munmap(m_buffer, size_t(m_bufferSize));
    } else {
        std::free(m_buffer);
    }
    if (m_pool)
        m_pool->releaseRef();
}

bool QMediaFrame::queryInterface(const QGuid& iid, void** result)
{
    if (!Q_ASSERTL(result))
        return false;
    Q_ASSERTL(*result == NULL);
    if (!qLookupInterface<IfFrame, IfUnknownObject, IfUnknownInterface>(this, iid, result))
        return false;
    addRef();
    return true;
}

bool QMediaFrame::addRef()
{
    m_refCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

int QMediaFrame::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    if (!m_pool || !m_pool->recycle(this))
        delete this;
    return 0;
}

bool QMediaFrame::setSize(int n)
{
    // A frame never grows past the block it was made for; writing the padding there would run off
    // the buffer.
    if (!Q_ASSERTL(n >= 0 && qint64(n) + Padding <= capacity()))
        return false;
    m_size = n;
    std::memset(m_buffer + n, 0, Padding);
    return true;
}
