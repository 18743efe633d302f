#pragma once

// The codec of every record, generated from its fields() list. Included only by a family's one
// source file, which then defines each of its records with one line:
//
//   Q_RECORD_FAMILY("dvr_events_messages")   // XML prefix of the records of this file
//   Q_DEFINE_RECORD(QDvrEvent)
//   Q_DEFINE_RECORD(QDvrListItem)
//
// A record with a hand-written form for one encoding defines the others with the partial macros
// (Q_DEFINE_RECORD_BIN, Q_DEFINE_RECORD_XML, Q_DEFINE_RECORD_JSON_WRITE, Q_DEFINE_RECORD_JSON_READ)
// and writes the rest itself, calling QRecordCodec::record... for the parts that stay generic.

#include "qbinio.h"
#include "qjsonio.h"
#include "qjsontextwriter.h"
#include "qrecord.h"
#include "qxmlio.h"

#include <QtCore/QJsonDocument>

namespace QRecordCodec {

// One visitor per operation; fields() calls it once per field: v(name, field[, itemName]).

struct BinSize
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Binary;
    static constexpr bool reading = false;
    qint64 size = 0;
    template <class F> void operator()(const char*, const F& field, const char* = nullptr)
    {
        size += binSize(field);
    }
};

struct BinWrite
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Binary;
    static constexpr bool reading = false;
    QBinIoWriter& w;
    bool ok = true;
    template <class F> void operator()(const char*, const F& field, const char* = nullptr)
    {
        ok = ok && qBinWrite(w, field);
    }
};

struct BinRead
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Binary;
    static constexpr bool reading = true;
    QBinIoReader& r;
    bool ok = true;
    template <class F> void operator()(const char*, F& field, const char* = nullptr)
    {
        ok = ok && qBinReadField(r, field);
    }
};

struct XmlWrite
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Xml;
    static constexpr bool reading = false;
    QXmlIoWriter& w;
    template <class F> void operator()(const char* name, const F& field) { qXmlWriteField(w, name, field); }
    template <class F> void operator()(const char* name, const F& field, const char* item)
    {
        qXmlWriteField(w, name, field, item);
    }
};

struct XmlRead
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Xml;
    static constexpr bool reading = true;
    QXmlIoReader& r;
    bool ok = true;
    template <class F> void operator()(const char* name, F& field)
    {
        ok = ok && qXmlReadField(r, name, field);
    }
    template <class F> void operator()(const char* name, F& field, const char* item)
    {
        ok = ok && qXmlReadField(r, name, field, item);
    }
};

struct JsonWrite
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Json;
    static constexpr bool reading = false;
    QJsonObject& o;
    template <class F> void operator()(const char* name, const F& field, const char* = nullptr)
    {
        o.insert(QLatin1String(name), QJsonValue(toJson(field)));
    }
};

struct JsonRead
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Json;
    static constexpr bool reading = true;
    const QJsonObject& o;
    bool ok = true;
    template <class F> void operator()(const char* name, F& field, const char* = nullptr)
    {
        ok = ok && fromJson(o.value(QLatin1String(name)), field);
    }
};

// Writers only read the fields; fields() is one non-const list for both directions.
template <class T> T& fieldsOf(const T& record) { return const_cast<T&>(record); }

template <class T> qint64 recordBinSize(const T& record)
{
    BinSize v;
    fieldsOf(record).fields(v);
    return v.size;
}

template <class T> __attribute__((flatten)) bool recordBinWrite(QBinIoWriter& w, const T& record)
{
    // The fields go through a writer of the record's own over the rest of the caller's range. Every
    // byte written might alias the caller's writer, so its cursor would be stored and loaded again
    // around each field; the local one, whose address a record of plain fields never hands out,
    // stays in registers (the field list is inlined here for that). The caller's cursor then moves
    // over what was written, failed or not, as if it had written the fields itself.
    QBinIoWriter local(w.cursor(), w.end());
    BinWrite v { local };
    fieldsOf(record).fields(v);
    w.skip(local.position());
    return v.ok;
}

template <class T> bool recordBinRead(QBinIoReader& r, T& record)
{
    BinRead v { r };
    record.fields(v);
    return v.ok;
}

template <class T> void recordXmlWrite(QXmlIoWriter& w, const char* family, const char* name, const T& record)
{
    const QString previous = w.beginRecord(family, name);
    XmlWrite v { w };
    fieldsOf(record).fields(v);
    w.endRecord(previous);
}

template <class T> void recordXmlWriteField(QXmlIoWriter& w, const char* name, const T& record)
{
    w.writeStartElement(name);
    XmlWrite v { w };
    fieldsOf(record).fields(v);
    w.writeEndElement();
}

// After the start element: the fields in order, then the element's end.
template <class T> bool recordXmlReadBody(QXmlIoReader& r, const char* name, T& record)
{
    XmlRead v { r };
    record.fields(v);
    return v.ok && r.readEndElement(name);
}

// Field by field into Qt's objects, each field through its toJson.
template <class T> QJsonObject recordToJsonObject(const T& record)
{
    QJsonObject o;
    JsonWrite v { o };
    fieldsOf(record).fields(v);
    return o;
}

// Qt's parser builds an object from its text in one pass, several times faster than inserting the
// fields one by one; the text is the record's own (qjsontextwriter.h). A record with a field type
// only its family knows, or with a number the text cannot carry exactly, is built field by field.
template <class T> QJsonObject recordToJson(const T& record)
{
    QByteArray text;
    QJsonTextWriter w(text);
    if (QJsonText::writeOwnFields(w, record) && w.readsBackExactly()) {
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            return document.object();
    }
    return recordToJsonObject(record);
}

// The reference the text form is checked against: built by insertion at every level, nested
// records and the items of lists, arrays and int32-keyed maps included. A record with a field type
// only its family knows is its own toJson.
template <class F> QJsonValue jsonByInsertion(const F& field);
template <class T> QJsonValue jsonByInsertion(const QList<T>& list);
template <class T> QJsonValue jsonByInsertion(const QVector<T>& list);
template <class T, std::size_t N> QJsonValue jsonByInsertion(const T (&items)[N]);
template <class T, std::size_t N> QJsonValue jsonByInsertion(const std::array<T, N>& items);
template <class V> QJsonValue jsonByInsertion(const QMap<qint32, V>& map);

struct JsonInsertDeep
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Json;
    static constexpr bool reading = false;
    QJsonObject& o;
    bool foreign = false;
    template <class F> void operator()(const char* name, const F& field, const char* = nullptr)
    {
        if constexpr (QJsonText::Writable<F>::value)
            o.insert(QLatin1String(name), jsonByInsertion(field));
        else
            foreign = true;
    }
};

template <class T> QJsonObject recordToJsonByInsertion(const T& record)
{
    QJsonObject o;
    JsonInsertDeep v { o };
    fieldsOf(record).fields(v);
    return v.foreign ? toJson(record) : o;
}

template <class C> QJsonValue itemsByInsertion(const C& items)
{
    QJsonArray array;
    for (const auto& item : items)
        array.append(jsonByInsertion(item));
    return array;
}

template <class F> QJsonValue jsonByInsertion(const F& field)
{
    if constexpr (QJsonText::IsRecord<F>::value)
        return recordToJsonByInsertion(field);
    else
        return QJsonValue(toJson(field));
}
template <class T> QJsonValue jsonByInsertion(const QList<T>& list) { return itemsByInsertion(list); }
template <class T> QJsonValue jsonByInsertion(const QVector<T>& list) { return itemsByInsertion(list); }
template <class T, std::size_t N> QJsonValue jsonByInsertion(const T (&items)[N])
{
    return itemsByInsertion(items);
}
template <class T, std::size_t N> QJsonValue jsonByInsertion(const std::array<T, N>& items)
{
    return itemsByInsertion(items);
}
template <class V> QJsonValue jsonByInsertion(const QMap<qint32, V>& map)
{
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        array.append(QJsonArray { QJsonValue(it.key()), jsonByInsertion(it.value()) });
    return array;
}

// A value that is not an object reads as an empty one: a record with fields then misses its first.
template <class T> bool recordFromJson(const QJsonValue& json, T& record)
{
    const QJsonObject o = json.toObject();
    JsonRead v { o };
    record.fields(v);
    return v.ok;
}

} // namespace QRecordCodec

#define Q_RECORD_FAMILY(prefix)                                                                              \
    namespace {                                                                                              \
    constexpr const char qRecordFamily[] = prefix;                                                           \
    }

// The whole-record read also accepts input that ends where a complete part of the record ends.
#define Q_DEFINE_RECORD_BIN(T)                                                                               \
    qint64 binSize(const T& record) { return QRecordCodec::recordBinSize(record); }                          \
    bool qBinWrite(QBinIoWriter& w, const T& record) { return QRecordCodec::recordBinWrite(w, record); }     \
    bool qBinReadField(QBinIoReader& r, T& record) { return QRecordCodec::recordBinRead(r, record); }        \
    bool qBinRead(QBinIoReader& r, T& record) { return QRecordCodec::recordBinRead(r, record) || r.atEnd(); }

#define Q_DEFINE_RECORD_XML(T)                                                                               \
    void qXmlWrite(QXmlIoWriter& w, const T& record)                                                         \
    {                                                                                                        \
        QRecordCodec::recordXmlWrite(w, qRecordFamily, &#T[1], record);                                      \
    }                                                                                                        \
    void qXmlWriteField(QXmlIoWriter& w, const char* name, const T& record)                                  \
    {                                                                                                        \
        QRecordCodec::recordXmlWriteField(w, name, record);                                                  \
    }                                                                                                        \
    bool qXmlRead(QXmlIoReader& r, T& record)                                                                \
    {                                                                                                        \
        return r.readStartElement(&#T[1]) && QRecordCodec::recordXmlReadBody(r, &#T[1], record);             \
    }                                                                                                        \
    bool qXmlReadBody(QXmlIoReader& r, const char* name, T& record)                                          \
    {                                                                                                        \
        return QRecordCodec::recordXmlReadBody(r, name, record);                                             \
    }

#define Q_DEFINE_RECORD_JSON_WRITE(T)                                                                        \
    QJsonObject toJson(const T& record) { return QRecordCodec::recordToJson(record); }

#define Q_DEFINE_RECORD_JSON_READ(T)                                                                         \
    bool fromJson(const QJsonValue& json, T& record) { return QRecordCodec::recordFromJson(json, record); }

#define Q_DEFINE_RECORD(T)                                                                                   \
    Q_DEFINE_RECORD_BIN(T)                                                                                   \
    Q_DEFINE_RECORD_XML(T)                                                                                   \
    Q_DEFINE_RECORD_JSON_WRITE(T)                                                                            \
    Q_DEFINE_RECORD_JSON_READ(T)
