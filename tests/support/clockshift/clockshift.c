/* Preloaded into a program a road starts, moves its wall clock by HUX_CLOCK_SHIFT_SECONDS (a signed
 * count of seconds) while the monotonic clocks stay as they are: the road sees the program live
 * through a date it chooses, a change of summer time for one. With HUX_CLOCK_SHIFT_FILE instead,
 * the count is the one that file holds, read again at most every 100 ms of the monotonic clock: the
 * road writes another and the program's clock steps while it runs (an NTP step, a time fixed by
 * hand); a file that cannot be read keeps the last count. libfaketime deadlocks in a program built
 * with AddressSanitizer (its set-up calls the clock it replaces), so this asks the kernel directly
 * and keeps no state but the shift. Built without sanitizers. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static long long g_shift = 0;
static int g_known = 0;
static long long g_readAtMs = -1000000;

static long long monotonicMs(void)
{
    struct timespec now;
    if (syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* The count the file holds, read by one thread at a time; the others keep the count they see. */
static void readShiftFile(const char* name)
{
    const long long now = monotonicMs();
    long long last = __atomic_load_n(&g_readAtMs, __ATOMIC_ACQUIRE);
    if (now - last < 100 || !__atomic_compare_exchange_n(&g_readAtMs, &last, now, 0, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
        return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char text[32];
    const long n = (long)syscall(SYS_read, fd, text, sizeof text - 1);
    syscall(SYS_close, fd);
    if (n <= 0)
        return;
    text[n] = 0;
    char* end = NULL;
    const long long shift = strtoll(text, &end, 10);
    if (end != text)
        __atomic_store_n(&g_shift, shift, __ATOMIC_RELEASE);
}

static long long shiftSeconds(void)
{
    const char* file = getenv("HUX_CLOCK_SHIFT_FILE");
    if (file) {
        readShiftFile(file);
    } else if (!__atomic_load_n(&g_known, __ATOMIC_ACQUIRE)) {
        const char* text = getenv("HUX_CLOCK_SHIFT_SECONDS");
        __atomic_store_n(&g_shift, text ? strtoll(text, NULL, 10) : 0, __ATOMIC_RELEASE);
        __atomic_store_n(&g_known, 1, __ATOMIC_RELEASE);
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
