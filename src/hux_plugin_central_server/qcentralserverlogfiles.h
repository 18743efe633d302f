#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The central server's log files as CesGetLogs returns them, written into a folder as log1.txt,
// log2.txt and so on. Each item is inflated with a bound (its length header comes from the peer); an
// item that does not inflate within the bound, or whose file name exists as a symbolic link, is
// skipped and its file left as it was. A written file replaces the old one whole.
struct QCentralServerLogFiles
{
    // Per file; the whole download holds at most as many as the reply has items.
    static constexpr qint64 MaxFileSize = qint64(64) * 1024 * 1024;

    struct Skipped
    {
        QString fileName;
        enum Reason { Damaged, SymbolicLink, NotWritable } reason;
    };
    struct Result
    {
        QStringList written; // file names, in list order
        QList<Skipped> skipped;
    };

    static QString fileName(int index) { return QStringLiteral("log%1.txt").arg(index + 1); }
    static Result write(
        const QString& folder, const QList<QByteArray>& logs, qint64 maxFileSize = MaxFileSize);
};
