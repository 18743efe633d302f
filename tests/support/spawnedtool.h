#pragma once
// Outside tools run to their end with posix_spawn, for tests that start them while other threads
// run. QProcess forks through a raw clone system call that ThreadSanitizer's runtime does not see,
// so the child inherits the runtime's locks as other threads held them and can hang in its first
// intercepted call before its exec; posix_spawn's child runs only the C library's own code up to
// the exec.

#include <QtCore/QByteArray>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace hux_test {

// What a run gave: started once the program was found and spawned, finished when it ended before
// the time limit (it is killed at the limit); exitCode stays -1 unless it exited normally.
struct SpawnedRun
{
    bool started = false;
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
    bool succeeded() const { return finished && !crashed && exitCode == 0; }
};

// Starts program (looked up on PATH when it has no slash) with arguments, standard input from
// /dev/null, in env (the test's own environment when empty); its standard output and error are the
// read ends *out and *err (close-on-exec), which the caller reads, closes, and reaps *pid after.
// False, with nothing open, when it could not be spawned.
bool spawnPiped(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, long* pid,
    int* out, int* err);

// Runs program as spawnPiped starts it, standard output and error collected.
SpawnedRun runSpawned(const QString& program, const QStringList& arguments, int timeoutMs = 60000,
    const QProcessEnvironment& env = QProcessEnvironment());

} // namespace hux_test
