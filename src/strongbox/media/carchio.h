#pragma once

// Asynchronous file output of media files: the I/O port that completions arrive on, the async file,
// pooled sector-aligned write buffers. Overlapped files hand their buffers to the port's write pool;
// synchronous files write on the caller and post their own completion.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "directio.h"

namespace strongbox {

class CArchAsyncFile;
class CArchIoBufferPool;

class CArchIoBuffer {
public:
    CArchIoBuffer(CArchIoBufferPool* pool, int32_t capacity);
    CArchIoBuffer(const CArchIoBuffer&) = delete;
    CArchIoBuffer& operator=(const CArchIoBuffer&) = delete;

    int32_t Append(const void* bytes, int32_t n); // bytes taken, at most the free room
    uint8_t* Data() { return m_data; }
    int32_t Used() const { return m_used; }
    int32_t Free() const { return m_capacity - m_used; }
    int32_t Capacity() const { return m_capacity; }
    int32_t Offset() const { return m_offset; }
    int32_t Error() const { return m_error; }
    CArchAsyncFile* File() const { return m_file; }
    CArchIoBufferPool* Pool() const { return m_pool; }

private:
    friend class CArchAsyncFile;
    friend class CArchIoBufferPool;
    friend class CArchIoPort;
    uint32_t m_generation = 0;
    int32_t m_offset = 0;
    int32_t m_used = 0;
    int32_t m_error = 0;
    int32_t m_capacity;
    int32_t m_sector = 0;
    uint8_t* m_data = nullptr;
    std::unique_ptr<uint8_t[]> m_allocation; // capacity + 8192 bytes
    int64_t m_releasedTick = 0;
    CArchAsyncFile* m_file = nullptr;
    CArchIoBufferPool* m_pool;
};

class CArchIoBufferPool {
public:
    static constexpr int Classes = 6;
    static constexpr int32_t ClassKb[Classes] = {4, 128, 512, 1024, 2048, 4096};
    CArchIoBufferPool() = default;
    CArchIoBufferPool(const CArchIoBufferPool&) = delete;
    CArchIoBufferPool& operator=(const CArchIoBufferPool&) = delete;

    static int ClassFor(int64_t bytes);
    CArchIoBuffer* Get(int64_t bytes);
    void Release(CArchIoBuffer* buffer);

    int32_t Allocations(int c) const { return m_class[c].allocations; }
    int32_t InUse(int c) const { return m_class[c].inUse; }
    int32_t FreeCount(int c) const { return int32_t(m_class[c].free.size()); }

private:
    void trimOnce();
    struct Class {
        int32_t allocations = 0;
        int32_t inUse = 0;
        std::list<std::unique_ptr<CArchIoBuffer>> free; // most recently released first
    };
    Class m_class[Classes];
    int m_cursor = 0;
};

class CArchIoPort {
public:
    enum Wait { Stop = 0, Nothing = 1, Packet = 2 };
    explicit CArchIoPort(uint32_t timeoutMs);
    ~CArchIoPort();
    CArchIoPort(const CArchIoPort&) = delete;
    CArchIoPort& operator=(const CArchIoPort&) = delete;

    bool Register(CArchAsyncFile* file);
    bool Unregister(CArchAsyncFile* file);
    void Wake(uint32_t key);
    void PostStop();
    void PostCompletion(CArchAsyncFile* file, CArchIoBuffer* buffer);
    int WaitOne(uint32_t& key, int32_t& status);
    // As WaitOne, waiting at most `timeoutMs` (the port's own time-out when longer).
    int WaitOne(uint32_t& key, int32_t& status, uint32_t timeoutMs);
    bool Drain();
    uint32_t BytesWrittenSinceAsked() { return m_bytesWritten.exchange(0); }
    int64_t Completed() const { return m_completed; }
    CArchIoBufferPool& Pool() { return m_pool; }
    archiveos::WritePool& Writers() { return *m_writers; }
    archiveos::CompletionQueue& Queue() { return m_queue; }

private:
    int32_t complete(CArchIoBuffer* buffer, int waitError);

    archiveos::CompletionQueue m_queue;
    std::mutex m_filesLock;
    std::set<CArchAsyncFile*> m_files;
    CArchIoBufferPool m_pool;
    uint32_t m_timeout;
    int64_t m_completed = 0;
    static std::atomic<uint32_t> m_bytesWritten;
    std::unique_ptr<archiveos::WritePool> m_writers;
};

class CArchAsyncFile {
public:
    CArchAsyncFile(uint32_t key, CArchIoPort* port, int32_t asynchronous);
    ~CArchAsyncFile();
    CArchAsyncFile(const CArchAsyncFile&) = delete;
    CArchAsyncFile& operator=(const CArchAsyncFile&) = delete;

    bool Open(const std::string& path, bool existing, std::string& errorText);
    void Close();
    bool IsOpen() const { return m_file.fd >= 0; }
    int64_t LengthOnDisk() const;
    CArchIoBuffer* GetBuffer(int32_t offset, int64_t bytes);
    bool Write(CArchIoBuffer* buffer);

    uint32_t Key() const { return m_key; }
    int32_t SectorSize() const { return m_sector; }
    uint32_t Generation() const { return m_generation; }
    int32_t WritesInFlight() const { return m_inFlight.load(); }
    // Writes of this open that completed without an error.
    int32_t WritesLanded() const { return m_landed.load(); }
    bool Direct() const { return m_file.direct; }
    CArchIoPort* Port() const { return m_port; }

private:
    friend class CArchIoPort;
    CArchIoPort* m_port;
    uint32_t m_key;
    int32_t m_async;
    archiveos::DirectFile m_file;
    int32_t m_sector = 0;
    uint32_t m_generation = 0;
    std::atomic<int32_t> m_inFlight{0};
    std::atomic<int32_t> m_landed{0};
    int m_queued = 0; // jobs in the write pool (counted by the pool under its lock)
};

} // namespace strongbox
