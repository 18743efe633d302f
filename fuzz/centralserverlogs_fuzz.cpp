// A CesGetLogs reply in binary form through the bounded inflate into the download step, written into
// a temporary folder: whatever the peer sends, nothing is written beyond the folder's log files, a
// written file holds exactly what its item inflates to, and a skipped one is not there.

#include "centralserver/qcentralservermessages.h"
#include "files/qboundeduncompress.h"
#include "qbinio.h"
#include "qcentralserverlogfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QCesGetLogsRes res;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    QBinIoReader reader(input);
    if (!reader.read(res) || res.logs.size() > 16)
        return 0;
    static QTemporaryDir dir;
    QDir folder(dir.path());
    for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden))
        folder.remove(name);
    // A small cap, so that inputs reach it.
    const qint64 cap = 1 << 16;
    const QCentralServerLogFiles::Result result = QCentralServerLogFiles::write(dir.path(), res.logs, cap);
    if (result.written.size() + result.skipped.size() != res.logs.size())
        std::abort();
    for (int i = 0; i < res.logs.size(); ++i) {
        const QString name = QCentralServerLogFiles::fileName(i);
        QByteArray expected;
        const bool inflates = qBoundedUncompress(res.logs.at(i), cap, &expected);
        QFile file(folder.filePath(name));
        if (inflates != result.written.contains(name) || file.exists() != inflates)
            std::abort();
        if (inflates && (!file.open(QIODevice::ReadOnly) || file.readAll() != expected))
            std::abort();
    }
    if (folder.entryList(QDir::Files | QDir::System | QDir::Hidden).size() != result.written.size())
        std::abort();
    return 0;
}
