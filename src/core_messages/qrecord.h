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

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

class QBinIoWriter;
class QBinIoReader;
class QXmlIoWriter;
class QXmlIoReader;
