#include "childprocess.h"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

ChildProcess::ChildProcess(int parentDeathSignal)
    : m_signal(parentDeathSignal)
    , m_parent(long(::getpid()))
{
}

// Runs in the child between QProcess's fork and exec. That fork is a raw clone the thread sanitizer
// does not see, so nothing here may go through its interceptors or instrumentation: system calls
// only. A parent that ended before the request took effect is seen by the changed parent id.
__attribute__((no_sanitize("thread"))) void ChildProcess::setupChildProcess()
{
    ::syscall(SYS_prctl, PR_SET_PDEATHSIG, m_signal, 0, 0, 0);
    if (::syscall(SYS_getppid) != m_parent)
        ::syscall(SYS_exit_group, 127);
}
