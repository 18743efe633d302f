#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

// How much longer a test waits for what a program it drives does: ThreadSanitizer makes the programs
// several times slower than the plain and ASan builds the waits are sized for (the build's factor,
// tests/support/CMakeLists.txt), and a machine busier than its cores makes every program slower by
// about its load over its cores (measured at each wait). The waits are bounds for what never comes;
// a program that is only slow still passes.
namespace hux_test {

// The build's factor times the machine's.
int timeFactor();
// The build's factor alone: 1 outside a ThreadSanitizer build.
int buildTimeFactor();
// The load average over the cores, rounded up, from 1 to MaxLoadFactor; 1 for an unknown load.
constexpr int MaxLoadFactor = 4;
int loadFactor(double load, int cores);
// The factor of this machine's one-minute load average (/proc/loadavg), read at most every 500 ms.
int machineLoadFactor();
// A wait of msec milliseconds as this build and this machine need it; a negative one (for ever)
// stays as it is.
inline int scaledMsec(int msec) { return msec < 0 ? msec : msec * timeFactor(); }
inline QDeadlineTimer scaledDeadline(int msec) { return QDeadlineTimer(scaledMsec(msec)); }
// A road's pause for the program to take what it was just given (a click, keys, a new page) before
// the next step, as this build needs it (a pause is spent in full, so the load does not lengthen it).
inline void scaledPause(int msec) { QThread::msleep(unsigned(msec < 0 ? 0 : msec * buildTimeFactor())); }

} // namespace hux_test
