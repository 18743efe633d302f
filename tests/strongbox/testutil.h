#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"

namespace sbtest {

// A fresh folder under $TMPDIR, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a command through /bin/sh; its exit status and standard output.
struct RunResult {
    int status;
    std::string out;
};
RunResult run(const std::string& command);
std::string quote(const std::string& s);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// A clock that moves only when told (and by each sleep).
class FakeClock final : public archiveos::Clock {
public:
    int64_t ticksMs() override { return ticks; }
    int64_t nowUtcFileTime() override { return utc; }
    int64_t nowLocalFileTime() override { return utc + localOffset; }
    void sleepMs(uint32_t ms) override
    {
        ticks += ms;
        utc += int64_t(ms) * 10000;
        ++sleeps;
    }
    void waitFor(std::condition_variable&, std::unique_lock<std::mutex>&, uint32_t ms) override
    {
        ticks += ms;
        utc += int64_t(ms) * 10000;
    }
    int64_t ticks = 1000;
    int64_t utc = 130000000000000000LL;
    int64_t localOffset = 0;
    int64_t sleeps = 0;
};

// The system clock, except that a sleep only moves the ticks on (the recording start delay),
// so that tests with running threads do not wait for it.
class QuickSleepClock final : public archiveos::Clock {
public:
    int64_t ticksMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               skipped.load();
    }
    int64_t nowUtcFileTime() override
    {
        auto since = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        return archiveos::FileTimeUnixEpoch + since.count() * 10 + skipped.load() * 10000;
    }
    int64_t nowLocalFileTime() override
    {
        int64_t utc = nowUtcFileTime();
        return utc + archiveos::localOffsetSeconds(utc) * archiveos::FileTimePerSecond;
    }
    void sleepMs(uint32_t ms) override
    {
        ++sleeps;
        if (!quickSleeps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return;
        }
        skipped += ms;
    }
    std::atomic<int64_t> skipped{0};
    std::atomic<int32_t> sleeps{0};
    // Off where a test needs the library's intervals to pass in real time: otherwise every retry of
    // a busy index (a 1 ms sleep) moves the clock on for all threads, and a busy machine brings the
    // next flush early.
    std::atomic<bool> quickSleeps{true};
};

// Installs a clock for one scope.
class ScopedClock {
public:
    explicit ScopedClock(archiveos::Clock* c) : m_old(archiveos::setClock(c)) {}
    ~ScopedClock() { archiveos::setClock(m_old); }

private:
    archiveos::Clock* m_old;
};

} // namespace sbtest

namespace sbtest {
// The independent reader and writer of media and day map files, run by Debian's python.
std::string sbfiles(const std::string& args);
} // namespace sbtest
