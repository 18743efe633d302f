#pragma once

// Message records: each record type is a plain struct declared once in its family header, with its
// fields in order and their defaults as member initialisers. The codec functions below are declared
// for it with Q_DECLARE_RECORD and defined, from the same field list, in the family's one source
// file (see qrecordcodec.h), so the heavy templates are instantiated once per family.
//
// Contract every record type T satisfies (found by argument-dependent lookup):
//   qint64 binSize(const T&);
//   bool   qBinWrite(QBinIoWriter&, const T&);
//   bool   qBinRead(QBinIoReader&, T&);
//   void   qXmlWrite(QXmlIoWriter&, const T&);      // element named after the record
//   bool   qXmlRead(QXmlIoReader&, T&);
//   QJsonObject toJson(const T&);
//   bool   fromJson(const QJsonValue&, T&);
//   void   T::clear();                              // back to the values after construction
//
// Declaring a record:
//
//   struct QDvrListItem
//   {
//       QString id;
//       QString name;
//
//       Q_DECLARE_RECORD(QDvrListItem)
//       template <class V> void fields(V& v) { v("id", id); v("name", name); }
//   };
//
// fields() lists every field once, in wire order, with its wire name (JSON key and XML element,
// spelled as the wire has it). A list, fixed array or map may name its XML item element as a third
// argument: v("rects", rects, "rect"). A record whose forms differ per encoding tests the visitor:
//   if constexpr (V::encoding == QRecordEncoding::Json) ...
// Field types: qint32, qint64, bool, QString, QByteArray, QStringList, QList/QVector of values or of
// records, T[N] and std::array<T, N> of values or of records, QMap<QString, QString> and
// QList<QPair<QString, QString>> (string maps), and nested records.
//
// The functions are hidden friends: only argument-dependent lookup finds them, so a call never
// weighs the overloads of every other record in the program.

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

class QBinIoWriter;
class QBinIoReader;
class QXmlIoWriter;
class QXmlIoReader;

enum class QRecordEncoding { Binary, Xml, Json };

// What a visitor tells the records it visits (V::encoding, V::reading). A visitor local to one source
// derives from it: both stay declared there even when no record of that source asks.
template <QRecordEncoding E, bool Reading> struct QRecordVisitorKind
{
    static constexpr QRecordEncoding encoding = E;
    static constexpr bool reading = Reading;
};

// Inside the struct: clear() and the codec functions (defined by Q_DEFINE_RECORD in the family
// source). Besides the contract it declares the field-level forms that nesting uses:
// qBinReadField (a read without the whole-record acceptance of a short input), qXmlWriteField and
// qXmlReadBody (the record under another element name: its field, or a list's item).
#define Q_DECLARE_RECORD(T)                                                                                  \
    void clear() { *this = T(); }                                                                            \
    friend qint64 binSize(const T&);                                                                         \
    friend bool qBinWrite(QBinIoWriter&, const T&);                                                          \
    friend bool qBinRead(QBinIoReader&, T&);                                                                 \
    friend bool qBinReadField(QBinIoReader&, T&);                                                            \
    friend void qXmlWrite(QXmlIoWriter&, const T&);                                                          \
    friend bool qXmlRead(QXmlIoReader&, T&);                                                                 \
    friend void qXmlWriteField(QXmlIoWriter&, const char*, const T&);                                        \
    friend bool qXmlReadBody(QXmlIoReader&, const char*, T&);                                                \
    friend QJsonObject toJson(const T&);                                                                     \
    friend bool fromJson(const QJsonValue&, T&);
