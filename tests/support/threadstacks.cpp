#include "threadstacks.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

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
