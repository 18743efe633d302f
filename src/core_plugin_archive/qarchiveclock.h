#pragma once

#include <QtCore/QtGlobal>

#include <functional>

// The monotonic milliseconds the archive's timers and record expiries count on; tests replace it.
struct QArchiveClock
{
    std::function<qint64()> monotonicMs;

    // A steady clock that no wall-clock step moves.
    static QArchiveClock steady();
    qint64 now() const { return monotonicMs ? monotonicMs() : 0; }
};
