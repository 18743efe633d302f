#include "carchio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "clock.h"
#include "files.h"

namespace strongbox {

constexpr int32_t CArchIoBufferPool::ClassKb[];
std::atomic<uint32_t> CArchIoPort::m_bytesWritten{0};

namespace {
// Generations are unique in the process, so that a completion can never match a later file that
// happens to live at the address of a destroyed one.
std::atomic<uint32_t> g_generation{0};
constexpr uint32_t StopBytes = 0xFFFFFFFFu;
constexpr int32_t Pending = 997;
constexpr int64_t TrimAfterMs = 10000;
} // namespace

// ---------------------------------------------------------------- buffer and pool

CArchIoBuffer::CArchIoBuffer(CArchIoBufferPool* pool, int32_t capacity)
    : m_capacity(capacity), m_allocation(new uint8_t[size_t(capacity) + 8192]), m_pool(pool)
{
}

int32_t CArchIoBuffer::Append(const void* bytes, int32_t n)
{
    int32_t take = n < Free() ? n : Free();
    if (take > 0) {
        std::memcpy(m_data + m_used, bytes, size_t(take));
        m_used += take;
    }
    return take > 0 ? take : 0;
}

int CArchIoBufferPool::ClassFor(int64_t bytes)
{
    int64_t kb = (bytes + 1023) / 1024;
    for (int c = 0; c < Classes; ++c)
        if (ClassKb[c] >= kb)
            return c;
    return Classes - 1;
}

CArchIoBuffer* CArchIoBufferPool::Get(int64_t bytes)
{
    int c = ClassFor(bytes);
    Class& k = m_class[c];
    ++k.allocations;
    ++k.inUse;
    if (!k.free.empty()) {
        CArchIoBuffer* b = k.free.front().release();
        k.free.pop_front();
        return b;
    }
    return new CArchIoBuffer(this, ClassKb[c] * 1024);
}

void CArchIoBufferPool::Release(CArchIoBuffer* b)
{
    if (!b)
        return;
    b->m_releasedTick = archiveos::clock().ticksMs();
    b->m_file = nullptr;
    b->m_offset = 0;
    b->m_used = 0;
    b->m_error = 0;
    Class& k = m_class[ClassFor(b->m_capacity)];
    k.free.emplace_front(b);
    --k.inUse;
    trimOnce();
}

void CArchIoBufferPool::trimOnce()
{
    Class& k = m_class[m_cursor];
    if (k.free.size() > 2 && archiveos::clock().ticksMs() - k.free.back()->m_releasedTick > TrimAfterMs) {
        k.free.pop_back();
        return; // the cursor stays: the next release looks here again
    }
    // Only the small and medium classes are trimmed; the two largest are kept for the recorders.
    m_cursor = (m_cursor + 1) % 4;
}

// ---------------------------------------------------------------- port

CArchIoPort::CArchIoPort(uint32_t timeoutMs)
    : m_timeout(timeoutMs), m_writers(new archiveos::WritePool(m_queue, 2))
{
}

CArchIoPort::~CArchIoPort()
{
    // The pool writes what it was handed; buffers whose completions nobody took go back to the pool.
    m_writers.reset();
    archiveos::IoPacket p;
    while (m_queue.size() > 0 && m_queue.wait(p, 0))
        if (p.buffer)
            m_pool.Release(static_cast<CArchIoBuffer*>(p.buffer));
}

bool CArchIoPort::Register(CArchAsyncFile* file)
{
    std::lock_guard<std::mutex> g(m_filesLock);
    return m_files.insert(file).second;
}

bool CArchIoPort::Unregister(CArchAsyncFile* file)
{
    std::lock_guard<std::mutex> g(m_filesLock);
    return m_files.erase(file) > 0;
}

void CArchIoPort::Wake(uint32_t key) { m_queue.post({0, key, nullptr, 0}); }
void CArchIoPort::PostStop() { m_queue.post({StopBytes, 0, nullptr, 0}); }

void CArchIoPort::PostCompletion(CArchAsyncFile* file, CArchIoBuffer* buffer)
{
    m_queue.post({0, file->m_key, buffer, buffer ? buffer->m_error : 0});
}

int32_t CArchIoPort::complete(CArchIoBuffer* b, int waitError)
{
    m_bytesWritten.fetch_add(uint32_t(b->m_used));
    if (b->m_error == Pending)
        b->m_error = waitError;
    int32_t status = 0;
    {
        std::lock_guard<std::mutex> g(m_filesLock);
        CArchAsyncFile* f = b->m_file;
        if (f && m_files.count(f) && f->m_generation == b->m_generation) {
            --f->m_inFlight;
            status = b->m_error;
            if (status == 0)
                ++f->m_landed;
        }
    }
    m_pool.Release(b);
    return status;
}

int CArchIoPort::WaitOne(uint32_t& key, int32_t& status) { return WaitOne(key, status, m_timeout); }

int CArchIoPort::WaitOne(uint32_t& key, int32_t& status, uint32_t timeoutMs)
{
    archiveos::IoPacket p;
    if (!m_queue.wait(p, timeoutMs < m_timeout ? timeoutMs : m_timeout))
        return Nothing;
    if (p.buffer) {
        CArchIoBuffer* b = static_cast<CArchIoBuffer*>(p.buffer);
        // The write pool's status is the write's errno.
        if (b->m_error == Pending)
            b->m_error = p.status;
        key = p.key;
        status = complete(b, 0);
        ++m_completed;
        return Packet;
    }
    if (p.bytes == 0) {
        key = p.key;
        status = 0;
        return Packet;
    }
    return p.bytes == StopBytes ? Stop : Nothing;
}

bool CArchIoPort::Drain()
{
    // Overlapped writes still in the pool post their completions ahead of the stop packet.
    m_writers->waitAll();
    PostStop();
    bool ok = true;
    for (;;) {
        archiveos::IoPacket p;
        if (!m_queue.wait(p, m_timeout > 0 ? m_timeout : 1))
            continue; // the stop packet is queued: it comes
        if (p.buffer) {
            CArchIoBuffer* b = static_cast<CArchIoBuffer*>(p.buffer);
            if (b->m_error == Pending)
                b->m_error = p.status;
            ok = complete(b, 0) == 0 && ok;
            ++m_completed;
        } else if (p.bytes == StopBytes) {
            return ok;
        }
    }
}

// ---------------------------------------------------------------- file

CArchAsyncFile::CArchAsyncFile(uint32_t key, CArchIoPort* port, int32_t asynchronous)
    : m_port(port), m_key(key), m_async(asynchronous)
{
    if (m_port)
        m_port->Register(this);
}

CArchAsyncFile::~CArchAsyncFile()
{
    Close();
    if (m_port)
        m_port->Unregister(this);
}

void CArchAsyncFile::Close()
{
    // A job still in the pool holds the descriptor: wait for it before the number can be reused.
    if (m_port)
        m_port->Writers().waitIdle(&m_queued);
    if (m_file.fd >= 0) {
        archiveos::closeDirect(m_file);
        m_generation = ++g_generation;
    }
    m_inFlight = 0;
    m_landed = 0;
    m_sector = 0;
}

bool CArchAsyncFile::Open(const std::string& path, bool existing, std::string& errorText)
{
    Close();
    if (!archiveos::openDirect(m_file, path, existing)) {
        errorText += archiveos::lastErrorText() + "\r\n";
        return false;
    }
    m_generation = ++g_generation;
    m_sector = m_file.sectorSize;
    // Sequential: the recorder appends.
    ::posix_fadvise(m_file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

int64_t CArchAsyncFile::LengthOnDisk() const
{
    struct stat st{};
    if (m_file.fd < 0 || fstat(m_file.fd, &st) != 0)
        return 0;
    return st.st_size;
}

CArchIoBuffer* CArchAsyncFile::GetBuffer(int32_t offset, int64_t bytes)
{
    if (!IsOpen() || !m_port)
        return nullptr;
    CArchIoBuffer* b = m_port->Pool().Get(bytes);
    if (m_sector <= 0 || offset < 0 || offset % m_sector != 0) {
        m_port->Pool().Release(b);
        return nullptr;
    }
    int64_t align = m_sector > m_file.memoryAlign ? m_sector : m_file.memoryAlign;
    if (align > 8192)
        align = 8192; // the allocation's slack; larger alignments are not met by any volume here
    uintptr_t start = reinterpret_cast<uintptr_t>(b->m_allocation.get());
    b->m_data = reinterpret_cast<uint8_t*>((start + uintptr_t(align) - 1) / uintptr_t(align) * uintptr_t(align));
    b->m_sector = m_sector;
    b->m_file = this;
    b->m_generation = m_generation;
    b->m_offset = offset;
    b->m_used = 0;
    b->m_error = 0;
    return b;
}

bool CArchAsyncFile::Write(CArchIoBuffer* b)
{
    if (!b || b->m_file != this || !IsOpen())
        return false;
    int64_t length = (int64_t(b->m_used) + m_sector - 1) / m_sector * m_sector;
    // Padding up to the sector boundary is written as zeros, never as an earlier buffer's bytes.
    std::memset(b->m_data + b->m_used, 0, size_t(length - b->m_used));
    ++m_inFlight;
    if (m_async) {
        b->m_error = Pending;
        archiveos::WritePool::Job job{m_file.fd, b->m_data, size_t(length), b->m_offset,
                                      {0, m_key, b, 0}, &m_queued};
        m_port->Writers().submit(job);
        return true;
    }
    int error = archiveos::writeAllAt(m_file.fd, b->m_data, size_t(length), b->m_offset);
    b->m_error = error;
    m_port->PostCompletion(this, b);
    return error == 0;
}

} // namespace strongbox
