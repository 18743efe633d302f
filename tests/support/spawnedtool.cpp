#include "spawnedtool.h"

#include <QtCore/QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace hux_test {

namespace {

// NUL-terminated copies of texts and the pointer array execve wants, kept alive for the spawn.
class CStrings
{
public:
    explicit CStrings(const QStringList& texts)
    {
        for (const QString& text : texts)
            m_texts.push_back(text.toLocal8Bit());
        for (QByteArray& text : m_texts)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
    }
    char** data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_texts;
    std::vector<char*> m_pointers;
};

void closeBoth(int fds[2])
{
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0)
            ::close(fds[i]);
        fds[i] = -1;
    }
}

} // namespace

bool spawnPiped(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, long* pid,
    int* outFd, int* errFd)
{
    int out[2] = { -1, -1 };
    int err[2] = { -1, -1 };
    // Close-on-exec, so that a tool another thread spawns meanwhile does not hold these pipes open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        closeBoth(out);
        closeBoth(err);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling, whatever this process has set.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    CStrings argv(QStringList { program } + arguments);
    CStrings envp(env.isEmpty() ? QStringList() : env.toStringList());
    const QByteArray path = program.toLocal8Bit();
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, path.constData(), &actions, &attributes, argv.data(),
        env.isEmpty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    *pid = child;
    *outFd = out[0];
    *errFd = err[0];
    return true;
}

SpawnedRun runSpawned(const QString& program, const QStringList& arguments, int timeoutMs,
    const QProcessEnvironment& env)
{
    SpawnedRun run;
    long child = -1;
    int out = -1;
    int err = -1;
    if (!spawnPiped(program, arguments, env, &child, &out, &err))
        return run;
    const pid_t pid = pid_t(child);
    run.started = true;

    // Both pipes are read to their end (a full pipe would stall the tool), then the child is reaped.
    QDeadlineTimer deadline(timeoutMs);
    pollfd fds[2] = { { out, POLLIN, 0 }, { err, POLLIN, 0 } };
    QByteArray* sinks[2] = { &run.output, &run.errors };
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            timedOut = true;
            break;
        }
        const int ready = ::poll(fds, 2, left < 0 ? -1 : int(qMin<qint64>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                sinks[i]->append(buffer, int(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    run.finished = !timedOut;
    run.crashed = !WIFEXITED(status);
    if (run.finished && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

} // namespace hux_test
