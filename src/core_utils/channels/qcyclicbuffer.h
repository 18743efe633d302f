#pragma once

#include <QtCore/QtGlobal>

// The send buffer of a message socket. Frames are written as one contiguous piece and sent in place;
// the buffer wraps around inside its block, and when a frame does not fit while data are still being
// sent, new data go to a larger growth block that replaces the main block once that has been sent.
// No lock: the socket uses it under its own lock.
class QCyclicBuffer
{
public:
    // No block ever grows beyond this.
    static constexpr int MaxBlockSize = 67108864;

    explicit QCyclicBuffer(int size);
    ~QCyclicBuffer();
    QCyclicBuffer(const QCyclicBuffer&) = delete;
    QCyclicBuffer& operator=(const QCyclicBuffer&) = delete;

    // Makes sure the next n bytes can be written as one piece. False when they cannot be held even
    // after growing (or n is negative); the caller must then write nothing.
    bool reserve(int n);
    // Copies n bytes at the write position; false (and nothing written) without a fitting reserve.
    bool write(const void* bytes, int n);
    // Writing in place: after a fitting reserve(n), where n bytes may be written as one piece (null
    // without one); commit(m), m <= n, then counts the first m of them as written.
    char* writeTarget(int n);
    void commit(int m);
    // The sender has sent n bytes from dataBegin().
    void consume(int n);

    // Where the next send starts and how many bytes it may take.
    const char* dataBegin() const { return m_buffer.dataBegin; }
    int bytesToUse() const { return m_bytesToUse; }
    // Written and not yet consumed, in both blocks: the socket's flow control.
    int insertedBytes() const { return m_insertedBytes; }

    int size() const { return m_buffer.size; }
    bool isWrapped() const { return m_buffer.dataEnd < m_buffer.dataBegin; }
    bool hasGrowthBlock() const { return m_tmpBuffer.memoryBegin != nullptr; }
    int growthBlockSize() const { return m_tmpBuffer.size; }

private:
    struct Block
    {
        char* memoryBegin = nullptr;
        char* memoryEnd = nullptr;
        char* dataBegin = nullptr;
        char* dataEnd = nullptr;
        int size = 0;

        bool allocate(int bytes);
        void free();
    };

    static int grownSize(qint64 wanted);

    int m_insertedBytes = 0;
    int m_bytesToUse = 0;
    Block m_buffer;
    Block m_tmpBuffer;
};
