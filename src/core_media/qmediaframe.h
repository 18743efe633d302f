#pragma once

#include "interfaces/ifframe.h"
#include "qmediaframemeta.h"
#include "qmediaframeraw.h"

#include <atomic>

class QMediaFrameAllocatedList;

// A reference-counted media buffer with its metadata and plane table. A pool frame holds a counted
// reference to its pool, so a frame released after its allocator is gone still finds a live pool
// (which is closing and lets the frame free itself).
class QMediaFrame : public IfFrame
{
public:
    // A frame of bufferSize bytes (the block size plus the padding). pool may be null for a frame
    // outside the pools. The buffer may be missing when memory ran out: check data().
    QMediaFrame(QMediaFrameAllocatedList* pool, int bufferSize);
    ~QMediaFrame() override;
    QMediaFrame(const QMediaFrame&) = delete;
    QMediaFrame& operator=(const QMediaFrame&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool addRef() override;
    int release() override;
    int refCount() const override { return m_refCount.load(std::memory_order_relaxed); }

    unsigned char* data() override { return m_buffer; }
    bool setSize(int n) override;
    int size() const override { return m_size; }
    IfFrameRaw* raw() override { return &m_raw; }
    IfFrameMeta* meta() override { return &m_meta; }
    int capacity() const override { return m_buffer ? m_bufferSize : 0; }

    // Bytes of alignment of every buffer: enough for the widest SIMD loads of the codecs.
    static constexpr int Alignment = 64;
    // Buffers of at least this many bytes are mapped on their own, so that the pages of one freed (by
    // a pool's trim, or a frame outside the pools at its release) go back to the system at once. From
    // the heap they stayed resident: once glibc has freed a block it mapped, it takes blocks up to
    // that size from its heaps and keeps what is freed there (a 4K 2x2 kept its RSS after the trim
    // had freed 176 MB of 16 MiB blocks).
    static constexpr int MinMappedSize = 1 << 20;

private:
    friend class QMediaFrameAllocatedList;

    std::atomic<int> m_refCount { 0 };
    QMediaFrameAllocatedList* m_pool;
    qint32 m_size = 0;
    qint32 m_bufferSize;
    unsigned char* m_buffer = nullptr;
    QMediaFrameRaw m_raw;
    QMediaFrameMeta m_meta;
};
