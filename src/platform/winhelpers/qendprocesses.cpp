// Ending programs by name, in place of "taskkill /F /IM": the executable of /proc/<pid>/exe is
// matched, never a command line that a process can set for itself.

#include "qwinhelpers.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <csignal>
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

} // namespace QWinHelpers
