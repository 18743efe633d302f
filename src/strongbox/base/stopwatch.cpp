#include "stopwatch.h"

#include <ctime>

namespace strongbox {

namespace {
int64_t counter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
} // namespace

void CStopwatch::Start() { m_start = counter(); }
void CStopwatch::Stop() { m_stop = counter(); }

int64_t CStopwatch::ElapsedMicroseconds() const
{
    int64_t div = Frequency / 1000000;
    return (m_stop - m_start) / (div < 1 ? 1 : div);
}

} // namespace strongbox
