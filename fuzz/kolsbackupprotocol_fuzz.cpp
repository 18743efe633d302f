// The readers of what a recorder's backup service sends: the challenge, file list entries and file
// headers, and the name check every header's name goes through.

#include "qkolsbackupprotocol.h"

#include <QtCore/QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char*>(data), int(size));
    QString challenge;
    if (QKolsBackupProtocol::readChallenge(payload, &challenge))
        (void)QKolsBackupProtocol::loginPayload(QStringLiteral("operator"), QStringLiteral("pw"), challenge);
    QKolsBackupProtocol::FileEntry entry;
    if (QKolsBackupProtocol::readFileListEntry(payload, &entry))
        (void)QKolsBackupProtocol::fileRequest(entry.key, entry.size);
    QKolsBackupProtocol::FileHeaderData header;
    if (QKolsBackupProtocol::readFileHeader(payload, &header))
        (void)QKolsBackupProtocol::isPlainFileName(header.name);
    (void)QKolsBackupProtocol::isPlainFileName(QString::fromLatin1(payload));
    return 0;
}
