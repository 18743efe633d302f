#include "channels/qcyclicbuffer.h"

#include "qassert.h"

#include <algorithm>
#include <cstring>
#include <new>

bool QCyclicBuffer::Block::allocate(int bytes)
{
    *this = Block();
    if (bytes <= 0)
        return bytes == 0;
    memoryBegin = new (std::nothrow) char[size_t(bytes)];
    if (!memoryBegin)
        return false;
    memoryEnd = memoryBegin + bytes;
    dataBegin = dataEnd = memoryBegin;
    size = bytes;
    return true;
}

void QCyclicBuffer::Block::free()
{
    delete[] memoryBegin;
    *this = Block();
}

QCyclicBuffer::QCyclicBuffer(int size) { m_buffer.allocate(std::clamp(size, 0, MaxBlockSize)); }

QCyclicBuffer::~QCyclicBuffer()
{
    m_buffer.free();
    m_tmpBuffer.free();
}

int QCyclicBuffer::grownSize(qint64 wanted) { return wanted < MaxBlockSize - 1 ? int(wanted) : MaxBlockSize; }

bool QCyclicBuffer::reserve(int n)
{
    // No block could ever hold more; refusing here also keeps every size computation in range.
    if (n < 0 || n > MaxBlockSize)
        return false;

    const bool wrapped = isWrapped();
    if (!hasGrowthBlock()) {
        const qint64 behind = m_buffer.memoryEnd - m_buffer.dataEnd;
        const qint64 front = m_buffer.dataBegin - m_buffer.memoryBegin;
        const qint64 gap = m_buffer.dataBegin - m_buffer.dataEnd;
        const qint64 freeSpace = wrapped ? gap : std::max(behind, front);
        if (n <= freeSpace) {
            if (m_buffer.dataBegin == m_buffer.dataEnd) {
                Q_ASSERTL(m_bytesToUse == 0);
                Q_ASSERTL(m_insertedBytes == 0);
                m_buffer.dataBegin = m_buffer.dataEnd = m_buffer.memoryBegin;
                return true;
            }
            if (!wrapped && behind >= n)
                return true;
            // One free byte always separates the end of the data from its beginning.
            if (wrapped && n < gap)
                return true;
            if (!wrapped && n < front) {
                m_buffer.dataEnd = m_buffer.memoryBegin;
                return true;
            }
        }
    }

    if (m_bytesToUse <= 0 && !wrapped) {
        // Nothing is being sent: the main block is replaced by a larger one. Pending data would be
        // lost by that, so a buffer that still holds some grows as while sending instead.
        const bool insertedEmpty = Q_ASSERTL(m_insertedBytes == 0);
        const bool noGrowth = Q_ASSERTL(m_tmpBuffer.memoryBegin == 0);
        if (insertedEmpty && noGrowth) {
            Block newBuffer;
            if (!newBuffer.allocate(grownSize(2LL * (qint64(n) + m_buffer.size))) || newBuffer.size < n) {
                newBuffer.free();
                return false;
            }
            m_buffer.free();
            m_buffer = newBuffer;
            m_bytesToUse = 0;
            return true;
        }
    }

    if (hasGrowthBlock()) {
        if (n < m_tmpBuffer.memoryEnd - m_tmpBuffer.dataEnd)
            return true;
        if (m_tmpBuffer.size > MaxBlockSize - 1)
            return false;
        Q_ASSERTL(m_tmpBuffer.dataBegin == m_tmpBuffer.memoryBegin);
        const int newSize = grownSize(2LL * m_tmpBuffer.size + 2LL * n);
        const qint64 dataSize = m_tmpBuffer.dataEnd - m_tmpBuffer.dataBegin;
        // A frame header must never go out without its payload: refuse what the new block cannot take.
        if (dataSize + n > newSize || n >= newSize)
            return false;
        Block newBuffer;
        if (!newBuffer.allocate(newSize))
            return false;
        if (!Q_ASSERTL(dataSize < newBuffer.size)) {
            newBuffer.free();
            return false;
        }
        if (dataSize > 0)
            std::memcpy(newBuffer.dataEnd, m_tmpBuffer.dataBegin, size_t(dataSize));
        newBuffer.dataEnd += dataSize;
        m_tmpBuffer.free();
        m_tmpBuffer = newBuffer;
        return true;
    }

    Q_ASSERTL(m_tmpBuffer.memoryBegin == 0);
    const int newSize = grownSize(2LL * (qint64(n) + m_buffer.size));
    // The bytes written in front of the current run move into the growth block.
    const qint64 tail = wrapped ? m_buffer.dataEnd - m_buffer.memoryBegin : 0;
    if (tail + n > newSize || n >= newSize)
        return false;
    Block newBuffer;
    if (!newBuffer.allocate(newSize))
        return false;
    if (tail > 0)
        std::memcpy(newBuffer.dataEnd, m_buffer.memoryBegin, size_t(tail));
    newBuffer.dataEnd += tail;
    if (wrapped)
        m_buffer.dataEnd = m_buffer.dataBegin + m_bytesToUse;
    m_tmpBuffer = newBuffer;
    return true;
}

char* QCyclicBuffer::writeTarget(int size)
{
    if (size < 0) {
        Q_ASSERTL(size >= 0);
        return nullptr;
    }
    if (hasGrowthBlock()) {
        if (!Q_ASSERTL(size < m_tmpBuffer.size)
            || !Q_ASSERTL(size <= m_tmpBuffer.memoryEnd - m_tmpBuffer.dataEnd))
            return nullptr;
        return m_tmpBuffer.dataEnd;
    }
    const bool wrapped = isWrapped();
    const bool fitsBehind = !wrapped && m_buffer.memoryEnd - m_buffer.dataEnd >= size;
    const bool fitsGap = wrapped && size < m_buffer.dataBegin - m_buffer.dataEnd;
    if (!fitsBehind && !fitsGap) {
        Q_ASSERTL(false);
        return nullptr;
    }
    return m_buffer.dataEnd;
}

void QCyclicBuffer::commit(int size)
{
    if (size <= 0)
        return;
    if (hasGrowthBlock()) {
        m_tmpBuffer.dataEnd += size;
        m_insertedBytes += size;
        return;
    }
    const bool wrapped = isWrapped();
    m_buffer.dataEnd += size;
    m_insertedBytes += size;
    // Bytes written in front of the current run are sent only after it.
    if (!wrapped)
        m_bytesToUse += size;
}

bool QCyclicBuffer::write(const void* bytes, int size)
{
    if (size < 0 || (size > 0 && !bytes)) {
        Q_ASSERTL(size >= 0 && bytes);
        return false;
    }
    if (size == 0)
        return true;
    char* target = writeTarget(size);
    if (!target)
        return false;
    std::memcpy(target, bytes, size_t(size));
    commit(size);
    return true;
}

void QCyclicBuffer::consume(int n)
{
    if (n < 0) {
        Q_ASSERTL(n >= 0);
        return;
    }
    m_bytesToUse -= n;
    m_insertedBytes -= n;
    const bool useOk = Q_ASSERTL(m_bytesToUse >= 0);
    const bool insertedOk = Q_ASSERTL(m_insertedBytes >= 0);
    if (!useOk || !insertedOk) {
        // More was reported sent than could be sent: never move past the data.
        const int oldUse = m_bytesToUse + n;
        const int oldInserted = m_insertedBytes + n;
        n = std::max(0, std::min({ n, oldUse, oldInserted }));
        m_bytesToUse = oldUse - n;
        m_insertedBytes = oldInserted - n;
    }
    m_buffer.dataBegin += n;

    if (m_bytesToUse != 0)
        return;
    if (hasGrowthBlock()) {
        m_buffer.free();
        m_buffer = m_tmpBuffer;
        m_tmpBuffer = Block();
        m_bytesToUse = int(m_buffer.dataEnd - m_buffer.dataBegin);
        Q_ASSERTL(m_bytesToUse == m_insertedBytes);
    } else if (m_buffer.dataEnd < m_buffer.dataBegin) {
        m_buffer.dataBegin = m_buffer.memoryBegin;
        m_bytesToUse = int(m_buffer.dataEnd - m_buffer.memoryBegin);
        Q_ASSERTL(m_bytesToUse == m_insertedBytes);
    }
}
