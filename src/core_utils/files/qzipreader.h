#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <mutex>

struct zip;

// Read-only access to the entries of one zip archive, used to take configuration files out of an
// archive the user picked. Archives come from outside, so the number of entries and the bytes
// extracted (per entry and in total over the reader's life) are capped; entries are only ever
// extracted to memory, so their names are plain keys and never touch the file system.
class QZipArchiveReader
{
public:
    struct Limits
    {
        qint64 maxEntrySize = 64 * 1024 * 1024;
        qint64 maxTotalSize = 256 * 1024 * 1024;
        qint64 maxEntries = 65536;
    };

    explicit QZipArchiveReader(const QString& path);
    QZipArchiveReader(const QString& path, const Limits& limits);
    ~QZipArchiveReader();

    QZipArchiveReader(const QZipArchiveReader&) = delete;
    QZipArchiveReader& operator=(const QZipArchiveReader&) = delete;

    // The same over an archive held in memory (the bytes are kept by the reader).
    static std::unique_ptr<QZipArchiveReader> fromData(const QByteArray& data);
    static std::unique_ptr<QZipArchiveReader> fromData(const QByteArray& data, const Limits& limits);

    // False when the archive could not be opened or was refused (too many entries).
    bool isOpen() const;
    // The names of the readable file entries, in ascending order.
    QStringList entryNames() const;

    // The entry's uncompressed bytes; empty when the name is unknown, the entry cannot be read,
    // its data is damaged or it would pass the size caps.
    QByteArray read(const QString& name);

private:
    QZipArchiveReader(const Limits& limits);
    void index();

    Limits m_limits;
    QByteArray m_data;
    zip* m_archive = nullptr;
    QMap<QString, quint64> m_entries;
    qint64 m_totalRead = 0;
    mutable std::mutex m_mutex;
};
