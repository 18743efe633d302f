#pragma once

// The XML form of message records: one element named after the record (its type name without the
// leading Q), one child element per field in field order. Lists, fixed arrays and maps are container
// elements holding "item" elements (a map's items hold "key" and "value"). A qualified writer
// prefixes every element with the family's namespace name and declares the namespaces on the
// record's element; readers compare local names only.
//
// Value-level operations (records join them through Q_DECLARE_RECORD, see qrecord.h):
//   void qXmlWriteField(QXmlIoWriter&, const char* name, const X&);
//   bool qXmlReadField(QXmlIoReader&, const char* name, X&);
//   bool qXmlReadBody(QXmlIoReader&, const char* name, X&);   // after the start element
// Containers take the item element's name as a last argument ("item" when left out).

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVarLengthArray>
#include <QtCore/QVector>

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

class QXmlStreamReader;
class QXmlStreamWriter;

class QXmlIoWriter
{
public:
    // The stream belongs to the caller; every writer of this system is built unqualified.
    explicit QXmlIoWriter(QXmlStreamWriter* stream, bool qualified = false)
        : m_stream(stream)
        , m_qualified(qualified)
    {
    }
    ~QXmlIoWriter() { flushText(); }
    QXmlIoWriter(const QXmlIoWriter&) = delete;
    QXmlIoWriter& operator=(const QXmlIoWriter&) = delete;

    // For writing through the stream itself: what this writer holds goes to the stream's device
    // first (an element of this writer still open counts as having content).
    QXmlStreamWriter* stream() const;
    bool qualified() const { return m_qualified; }
    // The namespace URIs are this root followed by "/wsdl/base", "/wsdl/common" and "/wsdl/<family>".
    static QString namespaceRoot();

    // A record's own element: sets the family prefix for everything inside it and, when qualified,
    // declares the namespaces. Returns the prefix to hand back to endRecord.
    QString beginRecord(const char* family, const char* name);
    void endRecord(const QString& previousPrefix);
    // Right after beginRecord: also declares another family's namespace on the record's element,
    // for the children of embedded records of that family (nothing when unqualified).
    void declareFamily(const char* family);
    // Elements written until restoreFamily carry that family's prefix; returns the prefix to restore.
    QString switchFamily(const char* family);
    void restoreFamily(const QString& previousPrefix) { m_prefix = previousPrefix; }

    void writeStartElement(const char* name);
    void writeEndElement();
    void writeTextElement(const char* name, const QString& text);
    // A map entry's "key" and "value" elements, never prefixed.
    void writeKeyValue(const QString& key, const QString& value);

    void write(const char* name, qint32 value);
    void write(const char* name, qint64 value);
    void write(const char* name, bool value);
    void write(const char* name, const QString& value) { writeTextElement(name, value); }
    void write(const char* name, const QByteArray& value);
    void write(const char* name, const char* value) = delete;
    // A whole record as its own element.
    template <class T> void write(const T& record);

private:
    QString element(const char* name) const;

    // The stream writer costs far more than the text it makes. Unqualified, on a UTF-8 device and
    // without auto-formatting, elements are written here as the stream writes them and handed to
    // its device in one piece when the outermost is closed; a text with a character the stream
    // has its own ways with goes through the stream. (A lone surrogate leaves the stream's
    // encoder dropping what it is handed next, so its text was never well-formed there: after
    // one, the names written here are no longer dropped.)
    bool direct() const;
    void openDirect(const char* name);
    void closeDirect();
    void textDirect(const char* name, const char* text, int size);
    bool textElementDirect(const char* name, const QString& text);
    void finishStream() const;
    void beforeContent() const;
    void flushText() const;

    QXmlStreamWriter* m_stream;
    bool m_qualified;
    QString m_prefix; // "family:" while a qualified record is written
    // Bytes in a buffer that only grows, and the length in use.
    struct Text
    {
        QByteArray bytes;
        int size = 0;
        char* reserve(int n)
        {
            if (size + n > bytes.size())
                grow(n);
            return bytes.data() + size;
        }
        void put(char c)
        {
            *reserve(1) = c;
            ++size;
        }
        void put(const char* s, int n)
        {
            std::memcpy(reserve(n), s, std::size_t(n));
            size += n;
        }
        void grow(int n);
    };

    mutable Text m_text; // written here, not yet on the device
    mutable bool m_tagOpen = false; // "<name" written, its ">" or "/>" not yet
    mutable bool m_streamUsed = true; // the stream may hold a start tag of its own still open
    Text m_names; // the names of the open elements written here, each ended by '\0'
    QVarLengthArray<int, 16> m_nameStarts;
};

class QXmlIoReader
{
public:
    // The stream belongs to the caller and is opened on the whole document; context is the
    // caller's own and never read here.
    explicit QXmlIoReader(QXmlStreamReader* stream, void* context = nullptr)
        : m_stream(stream)
        , m_context(context)
    {
    }

    QXmlStreamReader* stream() const { return m_stream; }
    void* context() const { return m_context; }

    // Moves to the next start element (stopping at an end element or an error); true when it is
    // one of this local name and the stream has no error.
    bool readStartElement(const char* name);
    bool readStartElement(const QString& name);
    // Does not move: the current token is the end element of that name, without error.
    bool isEndElement(const char* name) const;
    // Reads until an end element, a start element or an error; true on the end element of that name.
    bool readEndElement(const char* name);
    bool readEndElement(const QString& name);
    // The text of the element just started (a child element is an error); true when it then
    // stands on the end element of that name.
    bool readText(const char* name, QString* text);
    // The same for a text only looked at: use(const QStringRef&) sees it (see qxmlio.cpp).
    template <class Use> bool readTextWith(const char* name, Use use);

    bool read(const char* name, qint32& value);
    bool read(const char* name, qint64& value);
    bool read(const char* name, bool& value);
    bool read(const char* name, QString& value);
    bool read(const char* name, QByteArray& value);
    // A whole record as its own element.
    template <class T> bool read(T& record);

private:
    bool hasError() const;

    QXmlStreamReader* m_stream;
    void* m_context;
};

// ---- Scalars ----

inline void qXmlWriteField(QXmlIoWriter& w, const char* name, qint32 value) { w.write(name, value); }
inline void qXmlWriteField(QXmlIoWriter& w, const char* name, qint64 value) { w.write(name, value); }
inline void qXmlWriteField(QXmlIoWriter& w, const char* name, bool value) { w.write(name, value); }
inline void qXmlWriteField(QXmlIoWriter& w, const char* name, const QString& value) { w.write(name, value); }
inline void qXmlWriteField(QXmlIoWriter& w, const char* name, const QByteArray& value)
{
    w.write(name, value);
}
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QPair<QString, QString>& entry);
void qXmlWriteField(QXmlIoWriter&, const char*, const void*) = delete;

bool qXmlReadBody(QXmlIoReader& r, const char* name, qint32& value);
bool qXmlReadBody(QXmlIoReader& r, const char* name, qint64& value);
bool qXmlReadBody(QXmlIoReader& r, const char* name, bool& value);
bool qXmlReadBody(QXmlIoReader& r, const char* name, QString& value);
bool qXmlReadBody(QXmlIoReader& r, const char* name, QByteArray& value);
bool qXmlReadBody(QXmlIoReader& r, const char* name, QPair<QString, QString>& entry);

// Every type with a body reader (scalars, map entries, records) is read as start element + body.
template <class T>
auto qXmlReadField(QXmlIoReader& r, const char* name, T& value) -> decltype(qXmlReadBody(r, name, value))
{
    return r.readStartElement(name) && qXmlReadBody(r, name, value);
}

// ---- Containers ----

template <class T>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QList<T>& list, const char* item = "item");
template <class T>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QVector<T>& list, const char* item = "item");
template <class T, std::size_t N>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const T (&items)[N], const char* item = "item");
template <class T, std::size_t N>
void qXmlWriteField(
    QXmlIoWriter& w, const char* name, const std::array<T, N>& items, const char* item = "item");
void qXmlWriteField(
    QXmlIoWriter& w, const char* name, const QMap<QString, QString>& map, const char* item = "item");
template <class T>
bool qXmlReadField(QXmlIoReader& r, const char* name, QList<T>& list, const char* item = "item");
template <class T>
bool qXmlReadField(QXmlIoReader& r, const char* name, QVector<T>& list, const char* item = "item");
template <class T, std::size_t N>
bool qXmlReadField(QXmlIoReader& r, const char* name, T (&items)[N], const char* item = "item");
template <class T, std::size_t N>
bool qXmlReadField(QXmlIoReader& r, const char* name, std::array<T, N>& items, const char* item = "item");
// Emptied once its container has started; of duplicate keys the last one wins.
bool qXmlReadField(QXmlIoReader& r, const char* name, QMap<QString, QString>& map, const char* item = "item");

namespace QXmlIo {
template <class C> void writeItems(QXmlIoWriter& w, const char* name, const C& items, const char* item)
{
    w.writeStartElement(name);
    for (const auto& value : items)
        qXmlWriteField(w, item, value);
    w.writeEndElement();
}
// Items are appended only when read whole; a failed read keeps those before it.
template <class C> bool readList(QXmlIoReader& r, const char* name, C& list, const char* item)
{
    if (!r.readStartElement(name))
        return false;
    list.clear();
    while (r.readStartElement(item)) {
        typename C::value_type value {};
        if (!qXmlReadBody(r, item, value))
            return false;
        list.append(std::move(value));
    }
    return r.isEndElement(name);
}
template <class T>
bool readArray(QXmlIoReader& r, const char* name, T* items, std::size_t n, const char* item)
{
    if (!r.readStartElement(name))
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!r.readStartElement(item))
            return false;
        if constexpr (std::is_class_v<T> && !std::is_same_v<T, QString> && !std::is_same_v<T, QByteArray>) {
            // Records are filled in place, as nested records are.
            if (!qXmlReadBody(r, item, items[i]))
                return false;
        } else {
            T value {};
            if (!qXmlReadBody(r, item, value))
                return false;
            items[i] = std::move(value);
        }
    }
    return r.readEndElement(name);
}
} // namespace QXmlIo

template <class T>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QList<T>& list, const char* item)
{
    QXmlIo::writeItems(w, name, list, item);
}
template <class T>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const QVector<T>& list, const char* item)
{
    QXmlIo::writeItems(w, name, list, item);
}
template <class T, std::size_t N>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const T (&items)[N], const char* item)
{
    QXmlIo::writeItems(w, name, items, item);
}
template <class T, std::size_t N>
void qXmlWriteField(QXmlIoWriter& w, const char* name, const std::array<T, N>& items, const char* item)
{
    QXmlIo::writeItems(w, name, items, item);
}

template <class T> bool qXmlReadField(QXmlIoReader& r, const char* name, QList<T>& list, const char* item)
{
    return QXmlIo::readList(r, name, list, item);
}
template <class T> bool qXmlReadField(QXmlIoReader& r, const char* name, QVector<T>& list, const char* item)
{
    return QXmlIo::readList(r, name, list, item);
}
template <class T, std::size_t N>
bool qXmlReadField(QXmlIoReader& r, const char* name, T (&items)[N], const char* item)
{
    return QXmlIo::readArray(r, name, items, N, item);
}
template <class T, std::size_t N>
bool qXmlReadField(QXmlIoReader& r, const char* name, std::array<T, N>& items, const char* item)
{
    return QXmlIo::readArray(r, name, items.data(), N, item);
}

template <class T> void QXmlIoWriter::write(const T& record) { qXmlWrite(*this, record); }

template <class T> bool QXmlIoReader::read(T& record) { return qXmlRead(*this, record); }
