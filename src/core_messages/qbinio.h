#pragma once

// The binary form of message records: fields in order, nothing between them, no names or lengths of
// records; little-endian numbers; strings as an int32 count of UTF-16 units, byte arrays as an int32
// length, lists and maps as an int32 count, fixed arrays without a count.
//
// Value-level operations, one overload set per direction for every field type (records join them
// through Q_DECLARE_RECORD, see qrecord.h):
//   qint64 binSize(const X&);
//   bool   qBinWrite(QBinIoWriter&, const X&);      // false as soon as a value does not fit
//   bool   qBinReadField(QBinIoReader&, X&);        // false as soon as a value cannot be read whole
// qBinRead(QBinIoReader&, Record&) is the whole-record read of the contract: it also accepts input
// that ends exactly after a complete field, item or entry (the later fields keep their defaults).

#include "qbinsplice.h"
#include "qlendablebuffer.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <QtCore/QtEndian>

#include <array>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>

class QBinIoWriter
{
public:
    // Over a caller's range; the caller keeps the bytes alive.
    QBinIoWriter(char* begin, char* end)
        : m_begin(begin)
        , m_cursor(begin)
        , m_end(end)
    {
    }
    // Owning form: a zero-filled buffer of size bytes; bytes() gives what was written.
    explicit QBinIoWriter(qint64 size);
    // A copy of an owning writer owns a copy of the bytes; one over a caller's range shares the range.
    QBinIoWriter(const QBinIoWriter& other);
    QBinIoWriter& operator=(const QBinIoWriter& other);

    char* begin() const { return m_begin; }
    char* cursor() const { return m_cursor; }
    char* end() const { return m_end; }
    qint64 position() const { return m_cursor - m_begin; }
    qint64 remaining() const { return m_end - m_cursor; }
    // The bytes written so far (a copy for a caller's range, the owned buffer's prefix otherwise).
    QByteArray bytes() const;

    // The fixed-width writes are inline: a field costs a compare, a store and an add.
    bool writeRaw(const void* data, qint64 size)
    {
        if (size < 0 || remaining() < size)
            return false;
        if (size > 0)
            std::memcpy(m_cursor, data, size_t(size));
        m_cursor += size;
        return true;
    }
    // Moves over size bytes already in place (written through another writer over the same range).
    bool skip(qint64 size);
    bool write(qint32 value) { return put(qToLittleEndian(value)); }
    bool write(qint64 value) { return put(qToLittleEndian(value)); }
    bool write(bool value) { return put(char(value ? 1 : 0)); }
    bool write(const QString& value)
    {
        const qint32 count = value.size();
        if (!write(count))
            return false;
        const qint64 bytes = 2 * qint64(count);
        if (remaining() < bytes)
            return false;
        if (count > 0) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            std::memcpy(m_cursor, value.constData(), size_t(bytes));
#else
            qToLittleEndian<quint16>(value.constData(), count, m_cursor);
#endif
        }
        m_cursor += bytes;
        return true;
    }
    bool write(const QByteArray& value)
    {
        const qint32 size = value.size();
        if (!write(size))
            return false;
        // A large array written into a frame being sent goes out from its own bytes.
        if (size >= QBinSplices::MinSplice && remaining() >= size) {
            QBinSplices* splices = QBinSplices::current();
            if (splices && splices->take(m_cursor, value)) {
                m_cursor += size;
                return true;
            }
        }
        return writeRaw(value.constData(), size);
    }
    // Records and containers.
    template <class T> bool write(const T& value);

    // The binary form of a record, sized by binSize; empty when the write fails.
    template <class T> static QByteArray toBytes(const T& record)
    {
        const qint64 size = binSize(record);
        if (size < 0 || size > qint64(INT_MAX))
            return QByteArray();
        // Not zero-filled: every byte is written, and only the written prefix is returned.
        QByteArray bytes(int(size), Qt::Uninitialized);
        QBinIoWriter writer(bytes.data(), bytes.data() + bytes.size());
        if (!writer.write(record))
            return QByteArray();
        if (writer.remaining() > 0)
            bytes.truncate(int(writer.position()));
        return bytes;
    }

private:
    // A constant-size copy compiles to one store, not a call.
    template <class N> bool put(N value)
    {
        if (remaining() < qint64(sizeof(N)))
            return false;
        std::memcpy(m_cursor, &value, sizeof(N));
        m_cursor += sizeof(N);
        return true;
    }

    QByteArray m_owned;
    char* m_begin;
    char* m_cursor;
    char* m_end;
};

class QBinIoReader
{
public:
    QBinIoReader(const char* begin, const char* end)
        : m_begin(begin)
        , m_cursor(begin)
        , m_end(end)
    {
    }
    // Over the array's bytes; the array must outlive the reader.
    explicit QBinIoReader(const QByteArray& bytes)
        : QBinIoReader(bytes.constData(), bytes.constData() + bytes.size())
    {
    }

    const char* begin() const { return m_begin; }
    const char* cursor() const { return m_cursor; }
    const char* end() const { return m_end; }
    qint64 position() const { return m_cursor - m_begin; }
    qint64 size() const { return m_end - m_begin; }
    qint64 remaining() const { return m_end - m_cursor; }
    bool atEnd() const { return m_cursor == m_end; }

    // Copies size bytes when that many remain; otherwise false with the cursor unchanged.
    bool readRaw(void* data, qint64 size)
    {
        if (size < 0 || remaining() < size)
            return false;
        if (size > 0)
            std::memcpy(data, m_cursor, size_t(size));
        m_cursor += size;
        return true;
    }
    bool read(qint32& value) { return take(value); }
    bool read(qint64& value) { return take(value); }
    bool read(bool& value)
    {
        if (m_cursor == m_end)
            return false;
        value = *m_cursor != 0;
        ++m_cursor;
        return true;
    }
    // Strings and byte arrays keep their value on failure; the cursor then stands after the count
    // when the count could be read.
    bool read(QString& value)
    {
        qint32 count = 0;
        if (!take(count))
            return false;
        // A count that could never fit is corrupt input rather than a short buffer.
        const qint64 bytes = 2 * qint64(count);
        if (count < 0 || bytes > size())
            return refuseCount();
        if (remaining() < bytes)
            return false;
        if (count == 0) {
            value = emptyText();
            return true;
        }
        // Sized once, and only now that the units are known to be there.
        QString text(count, Qt::Uninitialized);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        std::memcpy(const_cast<QChar*>(text.constData()), m_cursor, size_t(bytes));
#else
        qFromLittleEndian<quint16>(m_cursor, count, const_cast<QChar*>(text.constData()));
#endif
        m_cursor += bytes;
        value = std::move(text);
        return true;
    }
    bool read(QByteArray& value)
    {
        qint32 length = 0;
        if (!take(length))
            return false;
        if (length < 0 || remaining() < length)
            return false;
        // A large array read from a socket's buffer takes its bytes where they lie.
        if (length >= QLendableBuffer::MinLend) {
            if (QLendableBuffer* buffer = QLendableBuffer::current()) {
                QByteArray lent = buffer->lend(m_cursor, length);
                if (!lent.isNull()) {
                    value = std::move(lent);
                    m_cursor += length;
                    return true;
                }
            }
        }
        value = QByteArray(m_cursor, length);
        m_cursor += length;
        return true;
    }
    // A whole record (qBinRead, with its acceptance of input that ends at a field boundary).
    template <class T> bool read(T& record);

    // For the container readers: reads a count prefix.
    bool readCount(qint32& count) { return read(count); }

private:
    template <class N> bool take(N& value)
    {
        if (remaining() < qint64(sizeof(N)))
            return false;
        N le;
        std::memcpy(&le, m_cursor, sizeof(N));
        value = qFromLittleEndian(le);
        m_cursor += sizeof(N);
        return true;
    }
    // Logs the assertion warning of a corrupt string count; always false.
    static bool refuseCount();
    // Empty but not null, as a read string always is; Qt's shared empty data, so copies allocate nothing.
    static const QString& emptyText()
    {
        static const QString empty = QLatin1String("");
        return empty;
    }

    const char* m_begin;
    const char* m_cursor;
    const char* m_end;
};

// ---- Scalars ----

constexpr qint64 binSize(qint32) { return 4; }
constexpr qint64 binSize(qint64) { return 8; }
constexpr qint64 binSize(bool) { return 1; }
inline qint64 binSize(const QString& value) { return 4 + 2 * qint64(value.size()); }
inline qint64 binSize(const QByteArray& value) { return 4 + qint64(value.size()); }
inline qint64 binSize(const QPair<QString, QString>& entry)
{
    return binSize(entry.first) + binSize(entry.second);
}
// A pointer would silently become a bool.
qint64 binSize(const void*) = delete;

inline bool qBinWrite(QBinIoWriter& w, qint32 value) { return w.write(value); }
inline bool qBinWrite(QBinIoWriter& w, qint64 value) { return w.write(value); }
inline bool qBinWrite(QBinIoWriter& w, bool value) { return w.write(value); }
inline bool qBinWrite(QBinIoWriter& w, const QString& value) { return w.write(value); }
inline bool qBinWrite(QBinIoWriter& w, const QByteArray& value) { return w.write(value); }
inline bool qBinWrite(QBinIoWriter& w, const QPair<QString, QString>& entry)
{
    return w.write(entry.first) && w.write(entry.second);
}
bool qBinWrite(QBinIoWriter&, const void*) = delete;

inline bool qBinReadField(QBinIoReader& r, qint32& value) { return r.read(value); }
inline bool qBinReadField(QBinIoReader& r, qint64& value) { return r.read(value); }
inline bool qBinReadField(QBinIoReader& r, bool& value) { return r.read(value); }
inline bool qBinReadField(QBinIoReader& r, QString& value) { return r.read(value); }
inline bool qBinReadField(QBinIoReader& r, QByteArray& value) { return r.read(value); }
inline bool qBinReadField(QBinIoReader& r, QPair<QString, QString>& entry)
{
    return r.read(entry.first) && r.read(entry.second);
}

// ---- Containers ----

template <class T> qint64 binSize(const QList<T>& list);
template <class T> qint64 binSize(const QVector<T>& list);
template <class T, std::size_t N> qint64 binSize(const T (&items)[N]);
template <class T, std::size_t N> qint64 binSize(const std::array<T, N>& items);
qint64 binSize(const QMap<QString, QString>& map);
template <class T> bool qBinWrite(QBinIoWriter& w, const QList<T>& list);
template <class T> bool qBinWrite(QBinIoWriter& w, const QVector<T>& list);
template <class T, std::size_t N> bool qBinWrite(QBinIoWriter& w, const T (&items)[N]);
template <class T, std::size_t N> bool qBinWrite(QBinIoWriter& w, const std::array<T, N>& items);
bool qBinWrite(QBinIoWriter& w, const QMap<QString, QString>& map);
template <class T> bool qBinReadField(QBinIoReader& r, QList<T>& list);
template <class T> bool qBinReadField(QBinIoReader& r, QVector<T>& list);
template <class T, std::size_t N> bool qBinReadField(QBinIoReader& r, T (&items)[N]);
template <class T, std::size_t N> bool qBinReadField(QBinIoReader& r, std::array<T, N>& items);
// Emptied first; of duplicate keys the last one wins.
bool qBinReadField(QBinIoReader& r, QMap<QString, QString>& map);

namespace QBinIo {
template <class C> qint64 sizeOfItems(const C& items)
{
    qint64 size = 0;
    for (const auto& item : items)
        size += binSize(item);
    return size;
}
template <class C> bool writeItems(QBinIoWriter& w, const C& items)
{
    for (const auto& item : items)
        if (!qBinWrite(w, item))
            return false;
    return true;
}
template <class C> bool writeList(QBinIoWriter& w, const C& list)
{
    return w.write(qint32(list.size())) && writeItems(w, list);
}
// The fewest bytes one item can take: what a default item takes (a record's defaults are at least as
// long as its shortest form, so the bound errs towards reserving less).
template <class T> qint64 leastItemSize()
{
    if constexpr (std::is_arithmetic<T>::value) {
        return qint64(sizeof(T));
    } else {
        static const qint64 least = binSize(T());
        return least;
    }
}
// A default item at the end; a vector builds it in place while its reserve lasts.
template <class C> void appendDefault(C& list) { list.append(typename C::value_type()); }
template <class T> void appendDefault(QVector<T>& list)
{
    if (list.size() < list.capacity())
        list.resize(list.size() + 1);
    else
        list.append(T());
}
// The count is reserved only as far as the bytes left could hold its items: a hostile count costs no
// more than the input itself. Items are read in place, without a copy; a failing item is dropped. A
// negative count reads as an empty list.
template <class C> bool readList(QBinIoReader& r, C& list)
{
    using T = typename C::value_type;
    qint32 count = 0;
    if (!r.readCount(count))
        return false;
    list.clear();
    if (count <= 0)
        return true;
    const qint64 least = leastItemSize<T>();
    if (least > 0)
        list.reserve(int(qMin<qint64>(count, r.remaining() / least)));
    for (qint32 i = 0; i < count; ++i) {
        const qint64 before = r.position();
        appendDefault(list);
        if (!qBinReadField(r, list.last())) {
            list.removeLast();
            return false;
        }
        // Items that take no bytes (records without fields) cannot claim more than the input holds.
        if (r.position() == before && qint64(count) > r.size()) {
            list.removeLast();
            return false;
        }
    }
    return true;
}
template <class T> bool readArray(QBinIoReader& r, T* items, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!qBinReadField(r, items[i]))
            return false;
    return true;
}
} // namespace QBinIo

template <class T> qint64 binSize(const QList<T>& list) { return 4 + QBinIo::sizeOfItems(list); }
template <class T> qint64 binSize(const QVector<T>& list) { return 4 + QBinIo::sizeOfItems(list); }
template <class T, std::size_t N> qint64 binSize(const T (&items)[N]) { return QBinIo::sizeOfItems(items); }
template <class T, std::size_t N> qint64 binSize(const std::array<T, N>& items)
{
    return QBinIo::sizeOfItems(items);
}
template <class T> bool qBinWrite(QBinIoWriter& w, const QList<T>& list)
{
    return QBinIo::writeList(w, list);
}
template <class T> bool qBinWrite(QBinIoWriter& w, const QVector<T>& list)
{
    return QBinIo::writeList(w, list);
}
template <class T, std::size_t N> bool qBinWrite(QBinIoWriter& w, const T (&items)[N])
{
    return QBinIo::writeItems(w, items);
}
template <class T, std::size_t N> bool qBinWrite(QBinIoWriter& w, const std::array<T, N>& items)
{
    return QBinIo::writeItems(w, items);
}
template <class T> bool qBinReadField(QBinIoReader& r, QList<T>& list) { return QBinIo::readList(r, list); }
template <class T> bool qBinReadField(QBinIoReader& r, QVector<T>& list) { return QBinIo::readList(r, list); }
template <class T, std::size_t N> bool qBinReadField(QBinIoReader& r, T (&items)[N])
{
    return QBinIo::readArray(r, items, N);
}
template <class T, std::size_t N> bool qBinReadField(QBinIoReader& r, std::array<T, N>& items)
{
    return QBinIo::readArray(r, items.data(), N);
}
template <class T> bool QBinIoWriter::write(const T& value) { return qBinWrite(*this, value); }

template <class T> bool QBinIoReader::read(T& record) { return qBinRead(*this, record); }
