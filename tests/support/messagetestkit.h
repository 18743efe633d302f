#pragma once

// Helpers shared by the message-family tests: records filled with values unlike their defaults, the
// three encodings of a record, hand-built little-endian binary forms, a registry that records what
// is registered, and the outside checkers xmllint and jq.

#include "ifiomanager.h"
#include "qbinio.h"
#include "qguid.h"
#include "qjsonio.h"
#include "qrecord.h"
#include "qxmlio.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace MessageTestKit {

// The walk through a record's fields for a filler; Self sets the scalar fields, this the containers
// and nested records. Self needs `using FillBase<Self>::set;` beside its own overloads.
template <class Self> struct FillBase
{
    static constexpr QRecordEncoding encoding = QRecordEncoding::Binary;
    static constexpr bool reading = true;
    int seed = 1;

    template <class T> void set(QList<T>& list)
    {
        T a {}, b {};
        self().set(a);
        self().set(b);
        list = { a, b };
    }
    template <class T> void set(QVector<T>& list)
    {
        T a {}, b {};
        self().set(a);
        self().set(b);
        list = { a, b };
    }
    template <class T> void set(QMap<qint32, T>& map)
    {
        T a {}, b {};
        self().set(a);
        self().set(b);
        map = { { 7, a }, { -2, b } };
    }
    template <class T, std::size_t N> void set(T (&items)[N])
    {
        for (T& item : items)
            self().set(item);
    }
    template <class R> auto set(R& record) -> decltype(record.fields(std::declval<Self&>()))
    {
        record.fields(self());
    }
    template <class F> void operator()(const char*, F& field, const char* = nullptr) { self().set(field); }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

template <class T, class Fill> T filledWith()
{
    T r;
    Fill fill;
    fill.set(r);
    return r;
}

template <class T> QByteArray toXml(const T& r, bool qualified = false)
{
    QByteArray out;
    QXmlStreamWriter stream(&out);
    QXmlIoWriter writer(&stream, qualified);
    writer.write(r);
    return out;
}

// The text that write puts out through an XML writer.
template <class Write> QByteArray xmlOf(Write write, bool qualified)
{
    QByteArray text;
    QXmlStreamWriter stream(&text);
    QXmlIoWriter writer(&stream, qualified);
    write(writer);
    return text;
}

template <class T> bool fromXml(const QByteArray& text, T& r)
{
    QXmlStreamReader stream(text);
    QXmlIoReader reader(&stream);
    return reader.read(r);
}

template <class T> bool fromBinary(const QByteArray& bytes, T& r)
{
    QBinIoReader reader(bytes);
    return reader.read(r);
}

// A binary form spelled out field by field, little-endian, independently of the codec. A family
// adds its own chainable pieces by deriving with itself as Self.
template <class Self> struct LeBytesBase
{
    QByteArray b;

    LeBytesBase() = default;
    explicit LeBytesBase(const QByteArray& start) : b(start) { }

    Self& i32(qint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b.append(char((quint32(v) >> (8 * i)) & 0xff));
        return self();
    }
    Self& i64(qint64 v)
    {
        for (int i = 0; i < 8; ++i)
            b.append(char((quint64(v) >> (8 * i)) & 0xff));
        return self();
    }
    Self& flag(bool v)
    {
        b.append(char(v ? 1 : 0));
        return self();
    }
    // Length in characters, then UTF-16 code units.
    Self& str(const QString& s)
    {
        i32(s.size());
        for (QChar c : s)
            b.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        return self();
    }
    // Length in bytes, then the bytes.
    Self& data(const QByteArray& d)
    {
        i32(d.size());
        b.append(d);
        return self();
    }
    // The bytes as they are, without a length.
    Self& raw(const QByteArray& d)
    {
        b.append(d);
        return self();
    }
    QByteArray bytes() const { return b; }
    operator QByteArray() const { return b; }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

struct LeBytes : LeBytesBase<LeBytes>
{
    using LeBytesBase<LeBytes>::LeBytesBase;
};

// Records the registrations in order and owns the allocators; creates nothing.
class RecordingManager : public IfIoManager
{
public:
    struct Entry
    {
        QGuid iid;
        QByteArray name;
        std::unique_ptr<IfIoAllocator> allocator;
    };
    bool queryInterface(const QGuid&, void**) override { return false; }
    QByteArrayList names() const override;
    void add(const QGuid& iid, const char* name, IfIoAllocator* allocator) override;
    bool create(const char*, IfMsgBase**) override { return false; }
    bool create(const QGuid&, IfMsgBase**) override { return false; }
    std::vector<Entry> entries;
};

// What a run of an outside program gave; exitCode stays -1 when it did not finish normally.
struct ToolResult
{
    bool started = false;
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

// The program over one temporary file holding text, its path last among the arguments.
ToolResult runOnFile(const QString& program, QStringList arguments, const QByteArray& text,
    int timeoutMs = 60000);

// xmllint --noout over the texts, one file each, in one run.
ToolResult runXmllint(const QList<QByteArray>& texts);

// What jq extracts with filter from json; undefined when jq fails. The filter's results are
// gathered in an array so that scalars come back as a JSON document too.
QJsonValue jqValue(const QJsonObject& json, const QString& filter);

} // namespace MessageTestKit
