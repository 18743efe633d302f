#pragma once

// The JSON form of message records: one object, one key per field named exactly as the field.
// Numbers are JSON numbers (an int64 passes through a double); byte arrays are Base64 strings; lists
// and fixed arrays are arrays; a string map is an array of [key, value] pairs in key order.
//
// Value-level operations, one overload set per direction (records join them through
// Q_DECLARE_RECORD with QJsonObject toJson(const T&) and fromJson(const QJsonValue&, T&)):
//   QJsonValue toJson(const X&);
//   bool       fromJson(const QJsonValue&, X&);   // false for another JSON type; value kept then

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <array>
#include <cstddef>

// ---- Scalars ----

inline QJsonValue toJson(qint32 value) { return QJsonValue(value); }
inline QJsonValue toJson(qint64 value) { return QJsonValue(double(value)); }
inline QJsonValue toJson(bool value) { return QJsonValue(value); }
inline QJsonValue toJson(const QString& value)
{
    // A null string is written as "" like an empty one.
    return value.isNull() ? QJsonValue(QString(QLatin1String(""))) : QJsonValue(value);
}
QJsonValue toJson(const QByteArray& value);
QJsonValue toJson(const QPair<QString, QString>& entry);
// A pointer would silently become a bool.
QJsonValue toJson(const void*) = delete;

// Numbers are truncated toward zero; beyond the field's range they are clamped to it.
bool fromJson(const QJsonValue& json, qint32& value);
bool fromJson(const QJsonValue& json, qint64& value);
bool fromJson(const QJsonValue& json, bool& value);
bool fromJson(const QJsonValue& json, QString& value);
// Characters outside the Base64 alphabet are skipped.
bool fromJson(const QJsonValue& json, QByteArray& value);
// An array of exactly two strings.
bool fromJson(const QJsonValue& json, QPair<QString, QString>& entry);

// ---- Containers ----

template <class T> QJsonValue toJson(const QList<T>& list);
template <class T> QJsonValue toJson(const QVector<T>& list);
template <class T, std::size_t N> QJsonValue toJson(const T (&items)[N]);
template <class T, std::size_t N> QJsonValue toJson(const std::array<T, N>& items);
QJsonValue toJson(const QMap<QString, QString>& map);
template <class T> bool fromJson(const QJsonValue& json, QList<T>& list);
template <class T> bool fromJson(const QJsonValue& json, QVector<T>& list);
template <class T, std::size_t N> bool fromJson(const QJsonValue& json, T (&items)[N]);
template <class T, std::size_t N> bool fromJson(const QJsonValue& json, std::array<T, N>& items);
// Of duplicate keys the last one wins.
bool fromJson(const QJsonValue& json, QMap<QString, QString>& map);

namespace QJsonIo {
template <class C> QJsonValue writeItems(const C& items)
{
    QJsonArray array;
    for (const auto& item : items)
        array.append(QJsonValue(toJson(item)));
    return array;
}
// Items are appended only when read whole; a failed read keeps those before it.
template <class C> bool readList(const QJsonValue& json, C& list)
{
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    list.clear();
    for (const QJsonValue& element : array) {
        typename C::value_type item {};
        if (!fromJson(element, item))
            return false;
        list.append(std::move(item));
    }
    return true;
}
// Exactly n elements; each is stored once read, those before a failing one keep their new value.
template <class T> bool readArray(const QJsonValue& json, T* items, std::size_t n)
{
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    if (std::size_t(array.size()) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!fromJson(array.at(int(i)), items[i]))
            return false;
    return true;
}
} // namespace QJsonIo

template <class T> QJsonValue toJson(const QList<T>& list) { return QJsonIo::writeItems(list); }
template <class T> QJsonValue toJson(const QVector<T>& list) { return QJsonIo::writeItems(list); }
template <class T, std::size_t N> QJsonValue toJson(const T (&items)[N])
{
    return QJsonIo::writeItems(items);
}
template <class T, std::size_t N> QJsonValue toJson(const std::array<T, N>& items)
{
    return QJsonIo::writeItems(items);
}
template <class T> bool fromJson(const QJsonValue& json, QList<T>& list)
{
    return QJsonIo::readList(json, list);
}
template <class T> bool fromJson(const QJsonValue& json, QVector<T>& list)
{
    return QJsonIo::readList(json, list);
}
template <class T, std::size_t N> bool fromJson(const QJsonValue& json, T (&items)[N])
{
    return QJsonIo::readArray(json, items, N);
}
template <class T, std::size_t N> bool fromJson(const QJsonValue& json, std::array<T, N>& items)
{
    return QJsonIo::readArray(json, items.data(), N);
}
