// Ending programs by name, in place of "taskkill /F /IM": the executable of /proc/<pid>/exe is
// matched, never a command line that a process can set for itself. And the lock a program holds
// while it runs, in place of a named mutex.

#include "qwinhelpers.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ended means no entry, or a zombie ("Z" after the command in /proc/<pid>/stat).
bool isGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

QString executableName(pid_t pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program file replaced on disk since it started still names its process.
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return QFileInfo(target).fileName();
}

} // namespace

namespace QWinHelpers {

int endProcessesByName(const QString& programName, int timeoutMs)
{
    if (programName.isEmpty())
        return 0;
    const uid_t self = geteuid();
    const pid_t own = getpid();
    QList<pid_t> ended;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (!ok || pid <= 0 || pid == own)
            continue;
        struct stat info;
        if (stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &info) != 0
            || info.st_uid != self)
            continue;
        if (executableName(pid) != programName)
            continue;
        if (::kill(pid, SIGKILL) == 0)
            ended << pid;
    }
    QDeadlineTimer deadline(timeoutMs);
    for (const pid_t pid : ended)
        while (!isGone(pid) && !deadline.hasExpired())
            QThread::msleep(10);
    return ended.size();
}

QRunLock::~QRunLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: a start that opened the file meanwhile finds it unlinked and tries anew.
    QFile::remove(m_path);
    ::close(m_fd);
}

std::unique_ptr<QRunLock> takeRunLock(const QString& path, qint64* holder)
{
    if (holder)
        *holder = 0;
    auto lock = std::unique_ptr<QRunLock>(new QRunLock);
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return lock; // no lock can be made there (a read-only folder): the caller goes on unguarded
        int locked = -1;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 && errno != EWOULDBLOCK) {
            // The file system takes no lock (ENOLCK): unguarded too, not a second start.
            ::close(fd);
            return lock;
        }
        if (locked != 0) {
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
            ::close(fd);
            if (holder)
                *holder = n > 0 ? QByteArray(text, int(n)).trimmed().toLongLong() : 0;
            return nullptr;
        }
        // The file taken may have been unlinked by its last holder in between: only the one the path
        // names counts.
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd, &held) != 0 || ::stat(name.constData(), &named) != 0 || held.st_ino != named.st_ino
            || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        // The lock holds without its note too; the holder's number is then unknown to a second start.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size();
        Q_UNUSED(noted)
        lock->m_fd = fd;
        lock->m_path = path;
        return lock;
    }
    return lock;
}

} // namespace QWinHelpers
