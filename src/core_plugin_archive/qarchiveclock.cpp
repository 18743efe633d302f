#include "qarchiveclock.h"

#include <chrono>

QArchiveClock QArchiveClock::steady()
{
    QArchiveClock clock;
    clock.monotonicMs = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    return clock;
}
