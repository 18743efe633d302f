#include "directio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.h"
#include "files.h"

namespace archiveos {

namespace {
std::atomic<bool> g_refused{false};
std::atomic<int> g_writeRefused{0};
}

void setDirectRefused(bool refused) { g_refused = refused; }
void setWriteRefused(int error) { g_writeRefused = error; }

void directAlignment(int fd, int32_t& offsetAlign, int32_t& memoryAlign)
{
    offsetAlign = 4096;
    memoryAlign = 4096;
#if defined(STATX_DIOALIGN)
    struct statx sx{};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) == 0 && (sx.stx_mask & STATX_DIOALIGN) &&
        sx.stx_dio_offset_align > 0) {
        offsetAlign = int32_t(sx.stx_dio_offset_align);
        memoryAlign = int32_t(sx.stx_dio_mem_align ? sx.stx_dio_mem_align : sx.stx_dio_offset_align);
    }
#else
    (void)fd;
#endif
}

bool openDirect(DirectFile& f, const std::string& path, bool existing)
{
    closeDirect(f);
    // Media files are written again and again: they open under the archive file rules, one name
    // each, so that nothing planted in an archive folder takes the recording.
    int flags = O_RDWR | (existing ? 0 : (O_CREAT | O_TRUNC));
    int fd = -1;
    bool direct = false;
    if (!g_refused) {
        fd = openArchiveFile(path, flags | O_DIRECT, true);
        direct = fd >= 0;
    } else {
        setLastError(EINVAL);
    }
    if (fd < 0 && lastError() == EINVAL)
        fd = openArchiveFile(path, flags, true);
    if (fd < 0)
        return false;
    f.fd = fd;
    f.direct = direct;
    directAlignment(fd, f.sectorSize, f.memoryAlign);
    return true;
}

void closeDirect(DirectFile& f)
{
    if (f.fd >= 0)
        ::close(f.fd);
    f = DirectFile();
}

int writeAllAt(int fd, const void* data, size_t n, int64_t offset)
{
    if (int refused = g_writeRefused.load())
        return refused;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, off_t(offset));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (w == 0)
            return EIO;
        p += w;
        n -= size_t(w);
        offset += w;
    }
    return 0;
}

void CompletionQueue::post(const IoPacket& p)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_packets.push_back(p);
    }
    m_wake.notify_one();
}

bool CompletionQueue::wait(IoPacket& p, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> g(m_lock);
    Clock& c = clock();
    int64_t deadline = c.ticksMs() + timeoutMs;
    while (m_packets.empty()) {
        int64_t left = deadline - c.ticksMs();
        if (left <= 0)
            return false;
        c.waitFor(m_wake, g, uint32_t(left));
    }
    p = m_packets.front();
    m_packets.pop_front();
    return true;
}

size_t CompletionQueue::size()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_packets.size();
}

WritePool::WritePool(CompletionQueue& queue, int threads) : m_queue(queue)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

WritePool::~WritePool()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void WritePool::submit(const Job& job)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (job.pending)
            ++*job.pending;
        m_jobs.push_back(job);
    }
    m_wake.notify_one();
}

void WritePool::waitIdle(int* pending)
{
    std::unique_lock<std::mutex> g(m_lock);
    m_done.wait(g, [&] { return *pending == 0; });
}

void WritePool::waitAll()
{
    std::unique_lock<std::mutex> g(m_lock);
    m_done.wait(g, [&] { return m_jobs.empty() && m_busy.empty(); });
}

void WritePool::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> g(m_lock);
            // Writes of one file run in the order they were handed over (a structure rewritten in
            // place must not have its older content land last); other files' writes run alongside.
            auto next = m_jobs.end();
            m_wake.wait(g, [&] {
                next = std::find_if(m_jobs.begin(), m_jobs.end(),
                                    [&](const Job& j) { return !m_busy.count(j.fd); });
                return next != m_jobs.end() || (m_stop && m_jobs.empty());
            });
            // Jobs already handed over are written even when stopping: their buffers wait for them.
            if (next == m_jobs.end())
                return;
            job = *next;
            m_jobs.erase(next);
            m_busy.insert(job.fd);
        }
        job.packet.status = writeAllAt(job.fd, job.data, job.length, job.offset);
        m_queue.post(job.packet);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_busy.erase(job.fd);
            if (job.pending)
                --*job.pending;
        }
        m_wake.notify_all();
        m_done.notify_all();
    }
}

} // namespace archiveos
