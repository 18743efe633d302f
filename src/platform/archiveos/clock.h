#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace archiveos {

// The one source of ticks, "now" and waiting for the archive library; tests install their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t ticksMs() = 0;        // monotonic milliseconds
    virtual int64_t nowUtcFileTime() = 0; // 100 ns units since 1601-01-01, UTC
    virtual int64_t nowLocalFileTime() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
    // Waits on a condition for at most ms; a test clock moves its ticks instead of waiting.
    virtual void waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms)
    {
        cv.wait_for(lock, std::chrono::milliseconds(ms));
    }
};

Clock& clock();
// Installs a clock for the whole process (null restores the system clock); returns the previous one.
Clock* setClock(Clock* clock);

constexpr int64_t FileTimeUnixEpoch = 116444736000000000LL; // 1970-01-01 as a file time
constexpr int64_t FileTimePerSecond = 10000000LL;
constexpr int64_t FileTimePerDay = 864000000000LL;

// Local offset from UTC, in seconds, at a UTC file time (0 when it cannot be told).
int64_t localOffsetSeconds(int64_t utcFileTime);
// The UTC file time a local file time names (of the first showing where the zone shows it twice,
// as the offset before the change says; repeatedLocalFileTime tells both).
int64_t utcOfLocalFileTime(int64_t localFileTime);
// Whether the zone shows a local file time twice (the hour repeated when the clock is put back);
// then the UTC file times of its first and of its second showing.
bool repeatedLocalFileTime(int64_t localFileTime, int64_t& firstUtc, int64_t& laterUtc);

} // namespace archiveos
