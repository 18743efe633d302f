// Deliberate faults that ThreadSanitizer must report under the project's suppressions.
// - No argument: a data race between a QThread's run and the main thread, on a plain int that
//   nothing orders. Every QThread::run is called from inside Qt Core, so a suppression that matched
//   Qt Core anywhere on a stack would hide the races of every thread this system starts. Both sides
//   meet at a barrier and then write many times, so the writes overlap however the machine is
//   loaded and each finds the other's in the checker's memory of recent accesses.
// - "leak": a thread that ends and is never joined. A "thread:" suppression matches any frame of the
//   leaked thread's creation stack, so one that named a library on this system's stacks would hide
//   the leaks of this system's own threads.

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Volatile, so that each of the many writes is made and none is folded into the last.
volatile int shared = 0;
constexpr int Writes = 100000;
pthread_barrier_t meeting;

void writeMany(int value)
{
    // What the barrier orders is only what came before it: the writes after it are unordered.
    pthread_barrier_wait(&meeting);
    for (int i = 0; i < Writes; ++i)
        shared = value + i;
}

class Writer : public QThread
{
protected:
    void run() override { writeMany(1); }
};

int raceOnAQThread(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pthread_barrier_init(&meeting, nullptr, 2);
    Writer writer;
    writer.start();
    writeMany(2); // races with the writes in run: nothing orders the two
    writer.wait();
    pthread_barrier_destroy(&meeting);
    std::printf("shared=%d\n", shared);
    return 0;
}

std::atomic<long> leakedTid { 0 };

void* leakedThread(void*)
{
    leakedTid = syscall(SYS_gettid);
    return nullptr;
}

// Only a thread that has ended counts as leaked at exit, so this waits until the kernel no longer
// lists its task: the sanitizer has marked it finished before the task goes.
int leakAThread()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, leakedThread, nullptr) != 0) {
        std::perror("pthread_create");
        return 2;
    }
    const timespec pause { 0, 1000000 };
    for (int waited = 0; waited < 20000; ++waited) {
        const long tid = leakedTid.load();
        char task[64];
        std::snprintf(task, sizeof task, "/proc/self/task/%ld", tid);
        struct stat info;
        if (tid != 0 && stat(task, &info) != 0) {
            std::printf("thread %ld ended, not joined\n", tid);
            return 0;
        }
        nanosleep(&pause, nullptr);
    }
    std::fprintf(stderr, "the thread did not end\n");
    return 3;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0)
        return leakAThread();
    return raceOnAQThread(argc, argv);
}
