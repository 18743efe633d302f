#include "threadstacks.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

#include <unistd.h>

QByteArray threadStacksOf(qint64 pid, int timeoutMsec)
{
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return QByteArrayLiteral("(no gdb installed: no stacks)\n");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gdb, { QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-nx"),
                         QStringLiteral("-ex"), QStringLiteral("set pagination off"), QStringLiteral("-ex"),
                         QStringLiteral("thread apply all bt 40") });
    if (!process.waitForStarted(10000))
        return QByteArrayLiteral("(gdb did not start)\n");
    if (!process.waitForFinished(timeoutMsec)) {
        process.kill();
        process.waitForFinished(10000);
        return process.readAll() + "\n(gdb killed after " + QByteArray::number(timeoutMsec / 1000) + " s)\n";
    }
    return process.readAll();
}

qint64 cpuTicksOf(qint64 pid, qint64 tid)
{
    QFile stat(tid > 0 ? QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid) : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold blanks: the fields are counted from its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

double cpuSecondsOf(qint64 pid, qint64 tid)
{
    const qint64 ticks = cpuTicksOf(pid, tid);
    return ticks < 0 ? -1 : double(ticks) / double(sysconf(_SC_CLK_TCK));
}
