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

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <array>
#include <cstddef>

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

    bool writeRaw(const void* data, qint64 size);
    // Moves over size bytes already in place (written through another writer over the same range).
    bool skip(qint64 size);
    bool write(qint32 value);
    bool write(qint64 value);
    bool write(bool value);
    bool write(const QString& value);
    bool write(const QByteArray& value);
    // Records and containers.
    template <class T> bool write(const T& value);

    // The binary form of a record, sized by binSize; empty when the write fails.
    template <class T> static QByteArray toBytes(const T& record)
    {
        QBinIoWriter writer(binSize(record));
        if (!writer.write(record))
            return QByteArray();
        return writer.bytes();
    }

private:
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
    bool readRaw(void* data, qint64 size);
    bool read(qint32& value);
    bool read(qint64& value);
    bool read(bool& value);
    // Strings and byte arrays keep their value on failure; the cursor then stands after the count
    // when the count could be read.
    bool read(QString& value);
    bool read(QByteArray& value);
    // A whole record (qBinRead, with its acceptance of input that ends at a field boundary).
    template <class T> bool read(T& record);

    // For the container readers: reads a count prefix.
    bool readCount(qint32& count) { return read(count); }

private:
    const char* m_begin;
    const char* m_cursor;
    const char* m_end;
};

// ---- Scalars ----

inline qint64 binSize(qint32) { return 4; }
inline qint64 binSize(qint64) { return 8; }
inline qint64 binSize(bool) { return 1; }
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
// Never reserves for the count: a hostile count costs nothing until its items arrive. A negative
// count reads as an empty list.
template <class C> bool readList(QBinIoReader& r, C& list)
{
    qint32 count = 0;
    if (!r.readCount(count))
        return false;
    list.clear();
    for (qint32 i = 0; i < count; ++i) {
        typename C::value_type item {};
        const qint64 before = r.position();
        if (!qBinReadField(r, item))
            return false;
        // Items that take no bytes (records without fields) cannot claim more than the input holds.
        if (r.position() == before && qint64(count) > r.size())
            return false;
        list.append(std::move(item));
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
