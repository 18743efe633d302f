#include "crashchild.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace crashtest {

ChildResult runChild(const QString& folder, const QString& action, const QStringList& options, const QString& grace)
{
    std::vector<std::string> arguments { CRASH_CHILD, folder.toStdString(), action.toStdString() };
    for (const QString& option : options)
        arguments.push_back(option.toStdString());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("UBSAN_OPTIONS=", 0) == 0
            || entry.rfind("LSAN_OPTIONS=", 0) == 0 || entry.rfind("CRASH_CHILD_GRACE_MSEC=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    const std::string off = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
    environment.push_back("ASAN_OPTIONS=" + off + ":use_sigaltstack=0:detect_leaks=0:allocator_may_return_null=1");
    environment.push_back("UBSAN_OPTIONS=" + off + ":print_stacktrace=1:halt_on_error=1");
    if (!grace.isEmpty())
        environment.push_back("CRASH_CHILD_GRACE_MSEC=" + grace.toStdString());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    int out[2];
    ChildResult result;
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        result.status = -1;
        return result;
    }
    QByteArray output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, int(n));
    }
    ::close(out[0]);
    while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    result.output = QString::fromLocal8Bit(output);
    return result;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList logEntries(const QString& path)
{
    QStringList entries;
    for (const QString& line : QString::fromLatin1(readAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QStringLiteral(" | "));
        if (parts.size() < 4)
            continue;
        entries << parts.at(1).trimmed() + QStringLiteral(" | ") + parts.at(2).trimmed() + QStringLiteral(" | ")
                + parts.mid(3).join(QStringLiteral(" | "));
    }
    return entries;
}

QString reportText(const QDir& folder)
{
    const QStringList texts = folder.entryList({ QStringLiteral("minidump-*.txt") }, QDir::Files);
    return texts.size() == 1 ? folder.filePath(texts.first()) : QString();
}

} // namespace crashtest
