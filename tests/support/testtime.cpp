#include "testtime.h"

#include <QtCore/QFile>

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
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    bool ok = false;
    const double load = file.read(64).split(' ').value(0).toDouble(&ok);
    return ok ? loadFactor(load, int(std::thread::hardware_concurrency())) : 1;
}

int hux_test::timeFactor() { return buildTimeFactor() * machineLoadFactor(); }
