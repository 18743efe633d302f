/* Preloaded into a program a road starts, moves its wall clock by HUX_CLOCK_SHIFT_SECONDS (a signed
 * count of seconds) while the monotonic clocks stay as they are: the road sees the program live
 * through a date it chooses, a change of summer time for one. libfaketime deadlocks in a program
 * built with AddressSanitizer (its set-up calls the clock it replaces), so this asks the kernel
 * directly and keeps no state but the shift, read once. Built without sanitizers. */

#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static long long shiftSeconds(void)
{
    static volatile int known = 0;
    static volatile long long shift = 0;
    if (!known) {
        const char* text = getenv("HUX_CLOCK_SHIFT_SECONDS");
        shift = text ? strtoll(text, NULL, 10) : 0;
        known = 1;
    }
    return shift;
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
