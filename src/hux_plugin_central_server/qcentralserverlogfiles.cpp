#include "qcentralserverlogfiles.h"

#include "files/qboundeduncompress.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

QCentralServerLogFiles::Result QCentralServerLogFiles::write(
    const QString& folder, const QList<QByteArray>& logs, qint64 maxFileSize)
{
    Result result;
    const QDir dir(folder);
    for (int i = 0; i < logs.size(); ++i) {
        const QString name = fileName(i);
        const QString path = dir.filePath(name);
        // Following a link would write wherever it points.
        if (QFileInfo(path).isSymLink()) {
            result.skipped.append({ name, Skipped::SymbolicLink });
            continue;
        }
        QByteArray content;
        if (!qBoundedUncompress(logs.at(i), maxFileSize, &content)) {
            result.skipped.append({ name, Skipped::Damaged });
            continue;
        }
        // Written beside and renamed over the old file: a failed write leaves it whole, and a link
        // made in the meantime is replaced, not followed.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
            result.skipped.append({ name, Skipped::NotWritable });
            continue;
        }
        result.written << name;
    }
    return result;
}
