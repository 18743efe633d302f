#include "files/qzipreader.h"

#include <QtCore/QFile>

#include <zip.h>

QZipArchiveReader::QZipArchiveReader(const Limits& limits)
    : m_limits(limits)
{
}

QZipArchiveReader::QZipArchiveReader(const QString& path)
    : QZipArchiveReader(path, Limits())
{
}

QZipArchiveReader::QZipArchiveReader(const QString& path, const Limits& limits)
    : m_limits(limits)
{
    if (path.isEmpty())
        return;
    int error = 0;
    m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    index();
}

std::unique_ptr<QZipArchiveReader> QZipArchiveReader::fromData(const QByteArray& data)
{
    return fromData(data, Limits());
}

std::unique_ptr<QZipArchiveReader> QZipArchiveReader::fromData(const QByteArray& data, const Limits& limits)
{
    std::unique_ptr<QZipArchiveReader> reader(new QZipArchiveReader(limits));
    reader->m_data = data;
    // libzip takes an empty buffer for a new, empty archive; no bytes are no archive, as for files.
    if (data.isEmpty())
        return reader;
    zip_error_t error;
    zip_error_init(&error);
    // libzip reads straight from our copy; it must outlive the archive, which the member order ensures.
    zip_source_t* source
        = zip_source_buffer_create(reader->m_data.constData(), size_t(reader->m_data.size()), 0, &error);
    if (source) {
        reader->m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!reader->m_archive)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    reader->index();
    return reader;
}

QZipArchiveReader::~QZipArchiveReader()
{
    if (m_archive)
        zip_discard(m_archive);
}

void QZipArchiveReader::index()
{
    if (!m_archive)
        return;
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    if (count < 0 || count > m_limits.maxEntries) {
        zip_discard(m_archive);
        m_archive = nullptr;
        return;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_archive, zip_uint64_t(i), 0, &st) != 0)
            continue;
        const zip_uint64_t needed
            = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        if ((st.valid & needed) != needed)
            continue;
        // libzip hands out names as UTF-8: as flagged in the archive, or converted from CP437.
        const QString name = QString::fromUtf8(st.name);
        if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
            continue;
        if (st.encryption_method != ZIP_EM_NONE || !zip_compression_method_supported(st.comp_method, 0))
            continue;
        m_entries.insert(name, zip_uint64_t(i));
    }
}

QStringList QZipArchiveReader::entryNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.keys();
}

bool QZipArchiveReader::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_archive != nullptr;
}

QByteArray QZipArchiveReader::read(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.constFind(name);
    if (!m_archive || it == m_entries.constEnd())
        return QByteArray();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive, it.value(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return QByteArray();
    const qint64 remaining = m_limits.maxTotalSize - m_totalRead;
    if (st.size > zip_uint64_t(m_limits.maxEntrySize) || st.size > zip_uint64_t(qMax<qint64>(remaining, 0)))
        return QByteArray();

    zip_file_t* file = zip_fopen_index(m_archive, it.value(), 0);
    if (!file)
        return QByteArray();
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    qint64 done = 0;
    bool ok = true;
    while (done < data.size()) {
        const zip_int64_t n = zip_fread(file, data.data() + done, zip_uint64_t(data.size() - done));
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    // Reading on to the end makes libzip check the CRC and catches data longer than announced.
    char extra = 0;
    if (ok && zip_fread(file, &extra, 1) != 0)
        ok = false;
    zip_fclose(file);
    if (!ok)
        return QByteArray();
    m_totalRead += data.size();
    return data;
}
