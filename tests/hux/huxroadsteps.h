// The time of each step of a road since its first, on the road's error output: where a road's
// minutes go (a wait sat out shows as a long step).
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

#include <cstdio>

inline void roadStep(const QString& name)
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    std::fprintf(stderr, "[step %7.1f s] %s\n", clock.elapsed() / 1000.0, qPrintable(name));
}
