#include "clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace archiveos {

namespace {

class SystemClock final : public Clock {
public:
    int64_t ticksMs() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    int64_t nowUtcFileTime() override
    {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return FileTimeUnixEpoch + int64_t(ts.tv_sec) * FileTimePerSecond + ts.tv_nsec / 100;
    }
    int64_t nowLocalFileTime() override
    {
        int64_t utc = nowUtcFileTime();
        return utc + localOffsetSeconds(utc) * FileTimePerSecond;
    }
    void sleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock g_system;
std::atomic<Clock*> g_clock{&g_system};

} // namespace

Clock& clock() { return *g_clock.load(std::memory_order_acquire); }

Clock* setClock(Clock* c)
{
    Clock* old = g_clock.exchange(c ? c : &g_system, std::memory_order_acq_rel);
    return old == &g_system ? nullptr : old;
}

int64_t localOffsetSeconds(int64_t utcFileTime)
{
    time_t t = time_t((utcFileTime - FileTimeUnixEpoch) / FileTimePerSecond);
    tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

int64_t utcOfLocalFileTime(int64_t localFileTime)
{
    // The offset at the instant named: that of a first guess, then that of the instant it gives.
    const int64_t guess = localFileTime - localOffsetSeconds(localFileTime) * FileTimePerSecond;
    return localFileTime - localOffsetSeconds(guess) * FileTimePerSecond;
}

bool repeatedLocalFileTime(int64_t localFileTime, int64_t& firstUtc, int64_t& laterUtc)
{
    // The offsets a day either side stand for the two sides of a change within the day.
    const int64_t before = localOffsetSeconds(localFileTime - FileTimePerDay);
    const int64_t after = localOffsetSeconds(localFileTime + FileTimePerDay);
    if (before <= after)
        return false;
    firstUtc = localFileTime - before * FileTimePerSecond;
    laterUtc = localFileTime - after * FileTimePerSecond;
    return localOffsetSeconds(firstUtc) == before && localOffsetSeconds(laterUtc) == after;
}

} // namespace archiveos
