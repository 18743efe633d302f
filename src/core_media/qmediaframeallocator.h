#pragma once

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "channels/qmetacache.h"

#include <mutex>

class QMediaFrameAllocatedList;

// The engine's frame allocator: 15 pools of power-of-two block sizes from 1 KiB to 16 MiB, reused
// last in, first out, and single frames up to 128 MiB outside the pools. Any thread may allocate.
class QMediaFrameAllocator : public IfFrameAllocator
{
public:
    static constexpr int PoolCount = 15;
    static constexpr int MinBlockSize = 1024;
    static constexpr int MaxPooledSize = 16777216;
    static constexpr int MaxSize = 134217728;

    QMediaFrameAllocator();
    ~QMediaFrameAllocator() override;
    QMediaFrameAllocator(const QMediaFrameAllocator&) = delete;
    QMediaFrameAllocator& operator=(const QMediaFrameAllocator&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    bool allocate(int size, IfFrame** out) override;
    bool allocateVideo(IfFrame** out, int cx, int cy, int border) override;
    bool allocateAudio(IfFrame** out, int samples, int sampleRate) override;
    bool allocateText(IfFrame** out, const QString& text) override;
    int usedFrames() const override;
    int freeFrames() const override;
    qint64 allocatedBytes() const override;
    void trim() override;
    bool setMetaAllocator(int kind, IfIoAllocator* allocator) override;
    IfIoAllocator* metaAllocator(int kind) const override;
    bool metaFromBinary(int kind, const QByteArray& bytes, IfMsg** out) override;
    bool createMeta(int kind, IfMsg** out) override;

    // Samples of a 4:2:0 chroma plane along a side of `side` pixels: half, rounded up.
    static constexpr int chromaSide(int side) { return side / 2 + (side & 1); }
    // Samples of plane 0 (luma), 1 or 2 (chroma) along a side of `side` pixels.
    static constexpr int planeSide(int plane, int side) { return plane ? chromaSide(side) : side; }

    // The pool index for a size of 1 to MaxPooledSize bytes.
    static int poolIndex(int size);

private:
    // Guards the meta allocator table.
    mutable std::mutex m_mutex;
    // Guards the cache, which calls back into createMeta.
    std::mutex m_cacheMutex;
    QMetaCache m_metaCache;
    QMediaFrameAllocatedList* m_pools[PoolCount];
    IfIoAllocator* m_metaAllocators[IfFrameMeta::ExDataSlots] = {};
};
