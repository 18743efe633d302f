#include "testtime.h"

#include <QtCore/QFile>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#ifndef HUX_TEST_TIME_FACTOR
#define HUX_TEST_TIME_FACTOR 1
#endif

int hux_test::buildTimeFactor() { return HUX_TEST_TIME_FACTOR; }

int hux_test::loadFactor(double load, int cores)
{
    if (!(load > 0) || cores < 1)
        return 1;
    const double factor = std::ceil(load / cores);
    return factor >= MaxLoadFactor ? MaxLoadFactor : factor <= 1 ? 1 : int(factor);
}

int hux_test::machineLoadFactor()
{
    // Read again at most every 500 ms: polling loops ask at each turn.
    static std::atomic<qint64> readAt { -1 };
    static std::atomic<int> factor { 1 };
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const qint64 last = readAt.load();
    if (last >= 0 && now - last < 500)
        return factor.load();
    QFile file(QStringLiteral("/proc/loadavg"));
    bool ok = false;
    const double load = file.open(QIODevice::ReadOnly) ? file.read(64).split(' ').value(0).toDouble(&ok) : 0;
    factor = ok ? loadFactor(load, int(std::thread::hardware_concurrency())) : 1;
    readAt = now;
    return factor.load();
}

int hux_test::timeFactor() { return buildTimeFactor() * machineLoadFactor(); }
