#pragma once

// The three forms of maps keyed by int32 (preset names, PTZ command lists). Included only by the
// family source before its record definitions, so the field visitors find these overloads.
//   binary: int32 count, then per entry in key order the int32 key and the value inline;
//   XML:    a container of "item" elements, each with "key" and "value" (never prefixed); a record
//           value's field elements go inside "value";
//   JSON:   an array of [key, value] pairs in key order.
// Readers empty the map first, insert an entry only once it is read whole, and let a repeated key
// replace the earlier value.

#include "qbinio.h"
#include "qjsonio.h"
#include "qrecordcodec.h"
#include "qxmlio.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMap>
#include <QtCore/QXmlStreamWriter>

#include <type_traits>

template <class V> qint64 binSize(const QMap<qint32, V>& map)
{
    qint64 size = 4;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        size += 4 + binSize(it.value());
    return size;
}

template <class V> bool qBinWrite(QBinIoWriter& w, const QMap<qint32, V>& map)
{
    if (!w.write(qint32(map.size())))
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!w.write(qint32(it.key())) || !qBinWrite(w, it.value()))
            return false;
    return true;
}

// Every entry takes at least its key's 4 bytes, so a hostile count ends with the input.
template <class V> bool qBinReadField(QBinIoReader& r, QMap<qint32, V>& map)
{
    qint32 count = 0;
    if (!r.readCount(count))
        return false;
    map.clear();
    for (qint32 i = 0; i < count; ++i) {
        qint32 key = 0;
        V value {};
        if (!r.read(key) || !qBinReadField(r, value))
            return false;
        map.insert(key, std::move(value));
    }
    return true;
}

template <class V>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QMap<qint32, V>& map, const char* item = "item")
{
    w.writeStartElement(name);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        w.writeStartElement(item);
        if constexpr (std::is_same_v<V, QString>) {
            w.writeKeyValue(QString::number(it.key()), it.value());
        } else {
            w.stream()->writeTextElement(QStringLiteral("key"), QString::number(it.key()));
            w.stream()->writeStartElement(QStringLiteral("value"));
            QRecordCodec::XmlWrite v { w };
            QRecordCodec::fieldsOf(it.value()).fields(v);
            w.stream()->writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

template <class V>
bool qXmlReadField(QXmlIoReader& r, const char* name, QMap<qint32, V>& map, const char* item = "item")
{
    if (!r.readStartElement(name))
        return false;
    map.clear();
    while (r.readStartElement(item)) {
        qint32 key = 0;
        V value {};
        if (!qXmlReadField(r, "key", key) || !r.readStartElement("value") || !qXmlReadBody(r, "value", value)
            || !r.readEndElement(item))
            return false;
        map.insert(key, std::move(value));
    }
    return r.isEndElement(name);
}

template <class V> QJsonValue toJson(const QMap<qint32, V>& map)
{
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        array.append(QJsonArray { QJsonValue(it.key()), QJsonValue(toJson(it.value())) });
    return array;
}

template <class V> bool fromJson(const QJsonValue& json, QMap<qint32, V>& map)
{
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    map.clear();
    for (const QJsonValue& element : array) {
        if (!element.isArray())
            return false;
        const QJsonArray pair = element.toArray();
        qint32 key = 0;
        V value {};
        if (pair.size() != 2 || !fromJson(pair.at(0), key) || !fromJson(pair.at(1), value))
            return false;
        map.insert(key, std::move(value));
    }
    return true;
}
