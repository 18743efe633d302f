#include "files/qzipreader.h"

#include <cstddef>
#include <cstdint>

// Opens the input as an archive in memory and reads every name that could be in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QZipArchiveReader::Limits limits;
    limits.maxEntrySize = 1024 * 1024;
    limits.maxTotalSize = 4 * 1024 * 1024;
    limits.maxEntries = 4096;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    auto reader = QZipArchiveReader::fromData(bytes, limits);
    if (!reader->isOpen())
        return 0;
    // Names are not listed by the reader; try the printable runs of the input as names.
    int start = -1;
    for (int i = 0; i <= bytes.size(); ++i) {
        const bool printable = i < bytes.size() && bytes.at(i) >= 0x20 && bytes.at(i) < 0x7f;
        if (printable && start < 0)
            start = i;
        if (!printable && start >= 0) {
            // A name may run on into the bytes after it, so every prefix of the run is tried.
            for (int n = 1; n <= qMin(i - start, 256); ++n)
                reader->read(QString::fromLatin1(bytes.mid(start, n)));
            start = -1;
        }
    }
    reader->read(QStringLiteral("a"));
    return 0;
}
