#include "threadpriority.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "files.h"

namespace archiveos {

bool raiseThreadPriority(int steps, void (*refused)(const char* text))
{
    static std::atomic<bool> reported{false};
    id_t tid = id_t(::syscall(SYS_gettid));
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        current = 0;
    if (::setpriority(PRIO_PROCESS, tid, current - steps) == 0)
        return true;
    int error = errno;
    if (refused && !reported.exchange(true)) {
        std::string text = "Thread priority not raised: " + errorText(error);
        refused(text.c_str());
    }
    return false;
}

} // namespace archiveos
