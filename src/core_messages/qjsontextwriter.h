#pragma once

// The compact JSON text of a record written straight from its fields() list: byte for byte what
// QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact) makes, without building Qt's JSON
// objects on the way (which costs more than writing the text). It follows the generic JSON form of
// qrecordcodec.h (Q_DEFINE_RECORD_JSON_WRITE), which every record's toJson is made with: keys in
// Qt's order (UTF-16 code units), a repeated key written once with its last value.
//
//   QByteArray body = toJsonText(record);
//
// A record with a field of a type this writer does not know (a family's own container) is written
// whole through its toJson and Qt's writer.

#include "qjsonio.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtCore/QVarLengthArray>

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

class QJsonTextWriter
{
public:
    explicit QJsonTextWriter(QByteArray& out)
        : m_out(out)
    {
    }

    void raw(char c) { m_out.append(c); }
    void write(qint32 value);
    void write(qint64 value);
    void write(bool value) { value ? m_out.append("true", 4) : m_out.append("false", 5); }
    void write(const QString& value);
    void write(const QByteArray& value);
    // "name": with the name escaped as a string.
    void writeKey(const char* name);
    // Through Qt's writer: for what this writer has no form of its own.
    void write(const QJsonValue& value);
    // False once a number was written that Qt's parser reads back as another value: Qt writes a
    // double beyond 2^53 with its shortest digits, which then read as an integer near it.
    bool readsBackExactly() const { return m_exact; }

private:
    QByteArray& m_out;
    bool m_exact = true;
};

namespace QJsonText {

// A record is what has a fields() list.
struct Probe
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Json;
    static constexpr bool reading = false;
    template <class F> void operator()(const char*, const F&, const char* = nullptr) { }
};
template <class T, class = void> struct IsRecord : std::false_type
{
};
template <class T>
struct IsRecord<T, std::void_t<decltype(std::declval<T&>().fields(std::declval<Probe&>()))>> : std::true_type
{
};

} // namespace QJsonText

inline void qJsonWriteText(QJsonTextWriter& w, qint32 value) { w.write(value); }
inline void qJsonWriteText(QJsonTextWriter& w, qint64 value) { w.write(value); }
inline void qJsonWriteText(QJsonTextWriter& w, bool value) { w.write(value); }
inline void qJsonWriteText(QJsonTextWriter& w, const QString& value) { w.write(value); }
inline void qJsonWriteText(QJsonTextWriter& w, const QByteArray& value) { w.write(value); }
void qJsonWriteText(QJsonTextWriter& w, const QPair<QString, QString>& entry);
void qJsonWriteText(QJsonTextWriter& w, const QMap<QString, QString>& map);
template <class V> void qJsonWriteText(QJsonTextWriter& w, const QMap<qint32, V>& map);
template <class T> void qJsonWriteText(QJsonTextWriter& w, const QList<T>& list);
template <class T> void qJsonWriteText(QJsonTextWriter& w, const QVector<T>& list);
template <class T, std::size_t N> void qJsonWriteText(QJsonTextWriter& w, const T (&items)[N]);
template <class T, std::size_t N> void qJsonWriteText(QJsonTextWriter& w, const std::array<T, N>& items);
template <class T>
std::enable_if_t<QJsonText::IsRecord<T>::value> qJsonWriteText(QJsonTextWriter& w, const T& record);

namespace QJsonText {

// The field types the writer has a form of; a record with a field of another type (a family's own
// container, its codec in the family's source) is written whole through its toJson.
template <class T> struct Writable : IsRecord<T>
{
};
template <> struct Writable<qint32> : std::true_type
{
};
template <> struct Writable<qint64> : std::true_type
{
};
template <> struct Writable<bool> : std::true_type
{
};
template <> struct Writable<QString> : std::true_type
{
};
template <> struct Writable<QByteArray> : std::true_type
{
};
template <> struct Writable<QPair<QString, QString>> : std::true_type
{
};
template <> struct Writable<QMap<QString, QString>> : std::true_type
{
};
template <> struct Writable<QStringList> : std::true_type
{
};
// An int32-keyed map is an array of [key, value] pairs in key order (general/qint32mapcodec.h).
template <class V> struct Writable<QMap<qint32, V>> : Writable<V>
{
};
template <class T> struct Writable<QList<T>> : Writable<T>
{
};
template <class T> struct Writable<QVector<T>> : Writable<T>
{
};
template <class T, std::size_t N> struct Writable<T[N]> : Writable<T>
{
};
template <class T, std::size_t N> struct Writable<std::array<T, N>> : Writable<T>
{
};

} // namespace QJsonText

namespace QJsonText {

template <class C> void writeItems(QJsonTextWriter& w, const C& items)
{
    w.raw('[');
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            w.raw(',');
        first = false;
        qJsonWriteText(w, item);
    }
    w.raw(']');
}

// The fields in their order of declaration, each with the function that writes it.
struct Field
{
    const char* name;
    const void* value;
    void (*write)(QJsonTextWriter&, const void*);
};

template <class F> void writeField(QJsonTextWriter& w, const void* value)
{
    qJsonWriteText(w, *static_cast<const F*>(value));
}

struct Collect
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Json;
    static constexpr bool reading = false;
    QVarLengthArray<Field, 32> fields;
    bool foreign = false;
    template <class F> void operator()(const char* name, const F& field, const char* = nullptr)
    {
        if constexpr (Writable<F>::value)
            fields.append(Field { name, &field, &writeField<F> });
        else
            foreign = true;
    }
};

void writeFields(QJsonTextWriter& w, QVarLengthArray<Field, 32>& fields);

} // namespace QJsonText

template <class V> void qJsonWriteText(QJsonTextWriter& w, const QMap<qint32, V>& map)
{
    w.raw('[');
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it != map.cbegin())
            w.raw(',');
        w.raw('[');
        w.write(qint32(it.key()));
        w.raw(',');
        qJsonWriteText(w, it.value());
        w.raw(']');
    }
    w.raw(']');
}
template <class T> void qJsonWriteText(QJsonTextWriter& w, const QList<T>& list)
{
    QJsonText::writeItems(w, list);
}
template <class T> void qJsonWriteText(QJsonTextWriter& w, const QVector<T>& list)
{
    QJsonText::writeItems(w, list);
}
template <class T, std::size_t N> void qJsonWriteText(QJsonTextWriter& w, const T (&items)[N])
{
    QJsonText::writeItems(w, items);
}
template <class T, std::size_t N> void qJsonWriteText(QJsonTextWriter& w, const std::array<T, N>& items)
{
    QJsonText::writeItems(w, items);
}
template <class T>
std::enable_if_t<QJsonText::IsRecord<T>::value> qJsonWriteText(QJsonTextWriter& w, const T& record)
{
    QJsonText::Collect v;
    // Writers only read the fields; fields() is one non-const list for both directions.
    const_cast<T&>(record).fields(v);
    if (v.foreign)
        w.write(QJsonValue(toJson(record)));
    else
        QJsonText::writeFields(w, v.fields);
}

namespace QJsonText {
// The record's text when every field has a form here; false (nothing written) otherwise.
template <class T> bool writeOwnFields(QJsonTextWriter& w, const T& record)
{
    Collect v;
    const_cast<T&>(record).fields(v);
    if (v.foreign)
        return false;
    writeFields(w, v.fields);
    return true;
}
} // namespace QJsonText

template <class T> QByteArray toJsonText(const T& record)
{
    QByteArray out;
    QJsonTextWriter w(out);
    qJsonWriteText(w, record);
    return out;
}
