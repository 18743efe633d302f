// The stacks of every thread of a running process, for the failure message of a test whose program
// hangs: where it waits says more than a timeout does.
#pragma once

#include <QtCore/QByteArray>

// gdb's view of every thread (40 frames each), or a line saying why there is none (no gdb, gdb did
// not start). Bounded: attaching to a large sanitized program under load takes a while, and must not
// become a hang of its own.
QByteArray threadStacksOf(qint64 pid, int timeoutMsec = 120000);
