// What a running process's threads do, for tests of a program that hangs or waits: every thread's
// stack for a failure message (where it waits says more than a timeout does), and the CPU used.
#pragma once

#include <QtCore/QByteArray>

// gdb's view of every thread (40 frames each), or a line saying why there is none (no gdb, gdb did
// not start). Bounded: attaching to a large sanitized program under load takes a while, and must not
// become a hang of its own.
QByteArray threadStacksOf(qint64 pid, int timeoutMsec = 120000);

// The user and system CPU the process (tid 0) or one of its threads has used, in clock ticks; -1 when
// it cannot be read.
qint64 cpuTicksOf(qint64 pid, qint64 tid = 0);
// The same in seconds; -1 when it cannot be read.
double cpuSecondsOf(qint64 pid, qint64 tid = 0);
