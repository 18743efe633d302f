#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QString>

#include <unistd.h>

// The files a process holds open in the folder that have no name there any more (made without
// one, or removed since), and their sizes, from the process's descriptors.
inline QList<qint64> unnamedFilesIn(qint64 pid, const QString& folder)
{
    QList<qint64> sizes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        const ssize_t length = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), link, sizeof link);
        const QString target = length > 0 ? QFile::decodeName(QByteArray(link, int(length))) : QString();
        if (target.startsWith(folder + QLatin1Char('/')) && target.endsWith(QLatin1String(" (deleted)")))
            sizes << QFileInfo(fds + QLatin1Char('/') + fd).size();
    }
    return sizes;
}
