#pragma once

// Unbuffered file output for media files, and the completion queue and write pool that stand in for
// overlapped writes with an I/O completion port.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace archiveos {

// Opens for reading and writing, sharing everything (no lock), with O_DIRECT. A file system that
// refuses O_DIRECT (EINVAL) gets a buffered descriptor under the same alignment rules.
struct DirectFile {
    int fd = -1;
    bool direct = false;
    int32_t sectorSize = 0; // offset alignment for unbuffered writes
    int32_t memoryAlign = 0;
};
bool openDirect(DirectFile& f, const std::string& path, bool existing);
void closeDirect(DirectFile& f);
// Tests: the layer answers as a file system refusing O_DIRECT would.
void setDirectRefused(bool refused);
// The offset alignment unbuffered writes need on this file (statx STATX_DIOALIGN), 4096 when the
// kernel gives none; memory alignment likewise.
void directAlignment(int fd, int32_t& offsetAlign, int32_t& memoryAlign);
// pwrite until all is written; 0 or the errno.
int writeAllAt(int fd, const void* data, size_t n, int64_t offset);
// Tests: every writeAllAt fails with this errno (0: none), as a full volume (ENOSPC) would answer.
void setWriteRefused(int error);

// A packet of the completion queue: {bytes, key, buffer, status (errno, 0 ok)}.
struct IoPacket {
    uint32_t bytes = 0;
    uint32_t key = 0;
    void* buffer = nullptr;
    int status = 0;
};

class CompletionQueue {
public:
    void post(const IoPacket& p);
    // Waits up to timeoutMs on the process clock; false on time-out.
    bool wait(IoPacket& p, uint32_t timeoutMs);
    size_t size();

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<IoPacket> m_packets;
};

// Two threads that pwrite what they are handed and post its completion to a queue.
class WritePool {
public:
    struct Job {
        int fd;
        const void* data;
        size_t length;
        int64_t offset;
        IoPacket packet; // posted with the write's status
        int* pending;    // counted down under the pool's lock when the job is done
    };
    explicit WritePool(CompletionQueue& queue, int threads = 2);
    ~WritePool();
    WritePool(const WritePool&) = delete;
    WritePool& operator=(const WritePool&) = delete;

    void submit(const Job& job);
    // Waits until no job counted on this counter is queued or running.
    void waitIdle(int* pending);
    // Waits until every job handed over was written and its completion posted.
    void waitAll();

private:
    void run();
    CompletionQueue& m_queue;
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::deque<Job> m_jobs;
    bool m_stop = false;
    std::set<int> m_busy; // descriptors being written
    std::vector<std::thread> m_threads;
};

} // namespace archiveos
