/* Preloaded into a program a road starts, moves its wall clock by the signed count of seconds that
 * the file named by HUX_CLOCK_SHIFT_FILE holds, read again at most every 100 ms of the monotonic
 * clock: the road writes another count and the program's clock steps while it runs (an NTP step,
 * a time fixed by hand), the monotonic clocks staying as they are. As clockshift.c, it asks the
 * kernel directly (libfaketime deadlocks under AddressSanitizer) and is built without sanitizers.
 * A file that cannot be read keeps the last shift. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static long long g_shift = 0;
static long long g_readAtMs = -1000000;

static long long monotonicMs(void)
{
    struct timespec now;
    if (syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static long long shiftSeconds(void)
{
    const long long now = monotonicMs();
    long long last = __atomic_load_n(&g_readAtMs, __ATOMIC_ACQUIRE);
    /* One thread reads the file; the others keep the shift they see meanwhile. */
    if (now - last >= 100 && __atomic_compare_exchange_n(&g_readAtMs, &last, now, 0, __ATOMIC_ACQ_REL,
                                                         __ATOMIC_RELAXED)) {
        const char* name = getenv("HUX_CLOCK_SHIFT_FILE");
        const int fd = name ? (int)syscall(SYS_openat, AT_FDCWD, name, O_RDONLY | O_CLOEXEC) : -1;
        if (fd >= 0) {
            char text[32];
            const long n = (long)syscall(SYS_read, fd, text, sizeof text - 1);
            syscall(SYS_close, fd);
            if (n > 0) {
                text[n] = 0;
                char* end = NULL;
                const long long shift = strtoll(text, &end, 10);
                if (end != text)
                    __atomic_store_n(&g_shift, shift, __ATOMIC_RELEASE);
            }
        }
    }
    return __atomic_load_n(&g_shift, __ATOMIC_ACQUIRE);
}

static int isWallClock(clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE || clock == CLOCK_TAI;
}

int clock_gettime(clockid_t clock, struct timespec* ts)
{
    const long result = syscall(SYS_clock_gettime, clock, ts);
    if (result == 0 && ts && isWallClock(clock))
        ts->tv_sec += (time_t)shiftSeconds();
    return (int)result;
}

int gettimeofday(struct timeval* tv, void* tz)
{
    const long result = syscall(SYS_gettimeofday, tv, tz);
    if (result == 0 && tv)
        tv->tv_sec += (time_t)shiftSeconds();
    return (int)result;
}

time_t time(time_t* out)
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return (time_t)-1;
    if (out)
        *out = now.tv_sec;
    return now.tv_sec;
}
