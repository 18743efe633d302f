#include "qbinio.h"

#include "qassert.h"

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

bool QBinIoReader::refuseCount()
{
    Q_ASSERTL(false);
    return false;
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
