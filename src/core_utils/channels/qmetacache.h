#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QCache>

#include <QtCore/QHash>

class IfFrameAllocator;
class IfMsg;

// Frames of a stream mostly repeat the same extended data; the cache decodes each distinct entry
// once and shares the one message among all frames that carry those bytes in the same kind of slot
// (equal bytes of two kinds are two different messages). Least recently used
// entries go first once the total cost (the byte count of the entries) would pass the maximum.
// No lock: each owner uses its cache from one thread.
class QMetaCache
{
public:
    // What the frame allocator and the recording-server stream converters use: 10 MiB.
    static constexpr int DefaultMaxCost = 10485760;

    // The allocator is not owned and must outlive the cache.
    explicit QMetaCache(IfFrameAllocator* frameAllocator, int maxCost = DefaultMaxCost);
    ~QMetaCache();
    QMetaCache(const QMetaCache&) = delete;
    QMetaCache& operator=(const QMetaCache&) = delete;

    // The message for the entry bytes of an extended-data slot, with one reference for the caller:
    // the cached one for exactly these bytes, else a new one made by the frame allocator for the slot
    // and decoded from the bytes' binary form, then cached (unless its bytes alone exceed the
    // maximum cost). False when the message cannot be made or decoded, or out is null.
    bool meta(int slot, const QByteArray& bytes, IfMsg** out);
    bool meta(int slot, const char* data, int size, IfMsg** out);

    int maxCost() const { return m_cache.maxCost(); }
    int totalCost() const { return m_cache.totalCost(); }
    int count() const { return m_cache.count(); }

    // Public only for its hash function.
    struct Key
    {
        int slot;
        QByteArray bytes;
        bool operator==(const Key& other) const { return slot == other.slot && bytes == other.bytes; }
    };

private:
    struct Entry;

    IfFrameAllocator* m_frameAllocator;
    QCache<Key, Entry> m_cache;
};

inline uint qHash(const QMetaCache::Key& key, uint seed = 0)
{
    return qHash(key.bytes, seed) ^ uint(key.slot);
}
