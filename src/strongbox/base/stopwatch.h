#pragma once

#include <cstdint>

namespace strongbox {

// Two monotonic counter readings (nanoseconds); elapsed times as the library reports them.
class CStopwatch {
public:
    void Start();
    void Stop();
    int64_t ElapsedMicroseconds() const;
    int64_t ElapsedMilliseconds() const { return ElapsedMicroseconds() / 1000; }
    int64_t MicrosecondRemainder() const { return ElapsedMicroseconds() % 1000; }

    int64_t m_start = 0, m_stop = 0;
    static constexpr int64_t Frequency = 1000000000; // counts per second
};

} // namespace strongbox
