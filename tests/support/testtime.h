#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

// How much longer a test waits for what a program it drives does, in this build: ThreadSanitizer
// makes the programs several times slower than the plain and ASan builds the waits are sized for.
// 1 outside a ThreadSanitizer build; the factor is set by the build (tests/support/CMakeLists.txt).
namespace hux_test {

int timeFactor();
// A wait of msec milliseconds as this build needs it; a negative one (for ever) stays as it is.
inline int scaledMsec(int msec) { return msec < 0 ? msec : msec * timeFactor(); }
inline QDeadlineTimer scaledDeadline(int msec) { return QDeadlineTimer(scaledMsec(msec)); }
// A road's pause for the program to take what it was just given (a click, keys, a new page) before
// the next step, as this build needs it.
inline void scaledPause(int msec) { QThread::msleep(unsigned(scaledMsec(msec))); }

} // namespace hux_test
