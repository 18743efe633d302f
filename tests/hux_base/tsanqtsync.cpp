// Under ThreadSanitizer this program's calls into QMutex, QWaitCondition and QSemaphore go through
// these wrappers (the linker's --wrap, set in CMakeLists.txt), which tell the sanitizer about each
// lock, unlock and hand-over. Qt is not instrumented: without them every access guarded by a
// QMutex (the video display's lock, which layers take on the GUI thread) looks unsynchronised.
#if defined(__SANITIZE_THREAD__)
#define HUX_TSAN_WRAPPERS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HUX_TSAN_WRAPPERS 1
#endif
#endif

#if defined(HUX_TSAN_WRAPPERS)

#include <QtCore/QDeadlineTimer>
#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtCore/QWaitCondition>

#include <sanitizer/tsan_interface.h>

extern "C" {
void __real__ZN6QMutex4lockEv(QMutex* mutex);
void __real__ZN6QMutex6unlockEv(QMutex* mutex);
bool __real__ZN6QMutex7tryLockEi(QMutex* mutex, int timeout);
void __real__ZN6QMutexD1Ev(QMutex* mutex);
bool __real__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition* condition, QMutex* mutex, unsigned long time);
bool __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition* condition, QMutex* mutex,
                                                              QDeadlineTimer deadline);
void __real__ZN10QSemaphore7acquireEi(QSemaphore* semaphore, int n);
void __real__ZN10QSemaphore7releaseEi(QSemaphore* semaphore, int n);
bool __real__ZN10QSemaphore10tryAcquireEi(QSemaphore* semaphore, int n);
bool __real__ZN10QSemaphore10tryAcquireEii(QSemaphore* semaphore, int n, int timeout);

void __wrap__ZN6QMutex4lockEv(QMutex* mutex)
{
    __tsan_mutex_pre_lock(mutex, 0);
    __real__ZN6QMutex4lockEv(mutex);
    __tsan_mutex_post_lock(mutex, 0, 0);
}

void __wrap__ZN6QMutex6unlockEv(QMutex* mutex)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __real__ZN6QMutex6unlockEv(mutex);
    __tsan_mutex_post_unlock(mutex, 0);
}

bool __wrap__ZN6QMutex7tryLockEi(QMutex* mutex, int timeout)
{
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    const bool locked = __real__ZN6QMutex7tryLockEi(mutex, timeout);
    __tsan_mutex_post_lock(mutex, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed,
                           0);
    return locked;
}

void __wrap__ZN6QMutexD1Ev(QMutex* mutex)
{
    __tsan_mutex_destroy(mutex, 0);
    __real__ZN6QMutexD1Ev(mutex);
}

// A wait gives the mutex up and takes it again inside Qt.
bool __wrap__ZN14QWaitCondition4waitEP6QMutexm(QWaitCondition* condition, QMutex* mutex, unsigned long time)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutexm(condition, mutex, time);
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
    return woken;
}

bool __wrap__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(QWaitCondition* condition, QMutex* mutex,
                                                              QDeadlineTimer deadline)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
    const bool woken = __real__ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(condition, mutex, deadline);
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
    return woken;
}

// What a thread did before a release happens before what a thread does after an acquire.
void __wrap__ZN10QSemaphore7releaseEi(QSemaphore* semaphore, int n)
{
    __tsan_release(semaphore);
    __real__ZN10QSemaphore7releaseEi(semaphore, n);
}

void __wrap__ZN10QSemaphore7acquireEi(QSemaphore* semaphore, int n)
{
    __real__ZN10QSemaphore7acquireEi(semaphore, n);
    __tsan_acquire(semaphore);
}

bool __wrap__ZN10QSemaphore10tryAcquireEi(QSemaphore* semaphore, int n)
{
    const bool acquired = __real__ZN10QSemaphore10tryAcquireEi(semaphore, n);
    if (acquired)
        __tsan_acquire(semaphore);
    return acquired;
}

bool __wrap__ZN10QSemaphore10tryAcquireEii(QSemaphore* semaphore, int n, int timeout)
{
    const bool acquired = __real__ZN10QSemaphore10tryAcquireEii(semaphore, n, timeout);
    if (acquired)
        __tsan_acquire(semaphore);
    return acquired;
}
}

#endif
