#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

// A program that writes the number of its arguments and then each one in brackets, one a line,
// into a file; the file appears whole (written aside, then renamed) so a reader never sees half.
inline QString writeRecorder(const QTemporaryDir& dir, const QString& name, const QString& output)
{
    const QString path = dir.filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write(
        QStringLiteral("#!/bin/sh\n"
                       "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '%1.tmp'\n"
                       "mv '%1.tmp' '%1'\n")
            .arg(output)
            .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Lines the recorder wrote, waiting up to ten seconds for the detached process to get there.
inline QStringList waitForRecord(const QString& output)
{
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(output) && !deadline.hasExpired())
        QThread::msleep(5);
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("<no record>") };
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
