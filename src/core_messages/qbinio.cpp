#include "qbinio.h"

#include "qassert.h"

#include <QtCore/QtEndian>

#include <cstring>

QBinIoWriter::QBinIoWriter(qint64 size)
    : m_owned(int(qBound<qint64>(0, size, INT_MAX)), '\0')
{
    m_begin = m_owned.data();
    m_cursor = m_begin;
    m_end = m_begin + m_owned.size();
}

QBinIoWriter::QBinIoWriter(const QBinIoWriter& other)
    : m_begin(other.m_begin)
    , m_cursor(other.m_cursor)
    , m_end(other.m_end)
{
    if (!other.m_owned.isNull() && other.m_begin == other.m_owned.constData()) {
        // Deep, so that the two writers never write into shared bytes.
        m_owned = QByteArray(other.m_owned.constData(), other.m_owned.size());
        m_begin = m_owned.data();
        m_cursor = m_begin + other.position();
        m_end = m_begin + m_owned.size();
    }
}

QBinIoWriter& QBinIoWriter::operator=(const QBinIoWriter& other)
{
    if (this != &other) {
        QBinIoWriter copy(other);
        const bool owning = !copy.m_owned.isNull() && copy.m_begin == copy.m_owned.constData();
        m_owned = std::move(copy.m_owned);
        m_begin = owning ? m_owned.data() : copy.m_begin;
        m_cursor = m_begin + copy.position();
        m_end = m_begin + (copy.m_end - copy.m_begin);
    }
    return *this;
}

bool QBinIoWriter::skip(qint64 size)
{
    if (size < 0 || remaining() < size)
        return false;
    m_cursor += size;
    return true;
}

QByteArray QBinIoWriter::bytes() const
{
    if (!m_owned.isNull() && m_begin == m_owned.constData())
        return m_owned.left(int(position()));
    return QByteArray(m_begin, int(position()));
}

bool QBinIoWriter::writeRaw(const void* data, qint64 size)
{
    if (size < 0 || remaining() < size)
        return false;
    if (size > 0)
        std::memcpy(m_cursor, data, size_t(size));
    m_cursor += size;
    return true;
}

bool QBinIoWriter::write(qint32 value)
{
    const qint32 le = qToLittleEndian(value);
    return writeRaw(&le, 4);
}

bool QBinIoWriter::write(qint64 value)
{
    const qint64 le = qToLittleEndian(value);
    return writeRaw(&le, 8);
}

bool QBinIoWriter::write(bool value)
{
    const char byte = value ? 1 : 0;
    return writeRaw(&byte, 1);
}

bool QBinIoWriter::write(const QString& value)
{
    const qint32 count = value.size();
    if (!write(count))
        return false;
    if (remaining() < 2 * qint64(count))
        return false;
    qToLittleEndian<quint16>(value.utf16(), count, m_cursor);
    m_cursor += 2 * qint64(count);
    return true;
}

bool QBinIoWriter::write(const QByteArray& value)
{
    return write(qint32(value.size())) && writeRaw(value.constData(), value.size());
}

bool QBinIoReader::readRaw(void* data, qint64 size)
{
    if (size < 0 || remaining() < size)
        return false;
    if (size > 0)
        std::memcpy(data, m_cursor, size_t(size));
    m_cursor += size;
    return true;
}

bool QBinIoReader::read(qint32& value)
{
    if (remaining() < 4)
        return false;
    value = qFromLittleEndian<qint32>(m_cursor);
    m_cursor += 4;
    return true;
}

bool QBinIoReader::read(qint64& value)
{
    if (remaining() < 8)
        return false;
    value = qFromLittleEndian<qint64>(m_cursor);
    m_cursor += 8;
    return true;
}

bool QBinIoReader::read(bool& value)
{
    if (remaining() < 1)
        return false;
    value = *m_cursor != 0;
    m_cursor += 1;
    return true;
}

bool QBinIoReader::read(QString& value)
{
    qint32 count = 0;
    if (!read(count))
        return false;
    // A count that could never fit is corrupt input rather than a short buffer.
    if (count < 0 || 2 * qint64(count) > size()) {
        Q_ASSERTL(false);
        return false;
    }
    if (remaining() < 2 * qint64(count))
        return false;
    // Sized only now that the units are known to be there.
    QString text(count, Qt::Uninitialized);
    qFromLittleEndian<quint16>(m_cursor, count, text.data());
    m_cursor += 2 * qint64(count);
    value = std::move(text);
    return true;
}

bool QBinIoReader::read(QByteArray& value)
{
    qint32 length = 0;
    if (!read(length))
        return false;
    if (length < 0 || remaining() < length)
        return false;
    value = QByteArray(m_cursor, length);
    m_cursor += length;
    return true;
}

qint64 binSize(const QMap<QString, QString>& map)
{
    qint64 size = 4;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        size += binSize(it.key()) + binSize(it.value());
    return size;
}

bool qBinWrite(QBinIoWriter& w, const QMap<QString, QString>& map)
{
    if (!w.write(qint32(map.size())))
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!w.write(it.key()) || !w.write(it.value()))
            return false;
    return true;
}

bool qBinReadField(QBinIoReader& r, QMap<QString, QString>& map)
{
    map.clear();
    qint32 count = 0;
    if (!r.readCount(count))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        QString key;
        QString value;
        if (!r.read(key) || !r.read(value))
            return false;
        map.insert(key, value);
    }
    return true;
}
