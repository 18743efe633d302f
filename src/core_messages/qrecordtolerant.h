#pragma once

// Records whose XML reader ignores trailing children: the known fields are read in order, then
// everything up to the record's end element is skipped, so a peer that adds fields at the end stays
// readable. Included only by a family source after qrecordcodec.h; define such a record with
//   Q_DEFINE_RECORD_TOLERANT(QSatelEthmModule)
// The binary and JSON forms are those of Q_DEFINE_RECORD.

#include "qrecordcodec.h"

#include <QtCore/QXmlStreamReader>

namespace QRecordCodec {

// From the record's start element or the end of its last known child: skips sibling elements
// whole and succeeds on the end element of that name.
inline bool skipToEnd(QXmlIoReader& r, const char* name)
{
    QXmlStreamReader* s = r.stream();
    while (!s->atEnd()) {
        s->readNext();
        if (s->hasError())
            return false;
        if (s->isStartElement()) {
            s->skipCurrentElement();
            if (s->hasError())
                return false;
        } else if (s->isEndElement()) {
            return s->name() == QLatin1String(name);
        }
    }
    return false;
}

template <class T> bool recordXmlReadTolerant(QXmlIoReader& r, const char* name, T& record)
{
    XmlRead v { r };
    record.fields(v);
    return v.ok && skipToEnd(r, name);
}

} // namespace QRecordCodec

#define Q_DEFINE_RECORD_XML_TOLERANT(T)                                                                      \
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
        return r.readStartElement(&#T[1]) && QRecordCodec::recordXmlReadTolerant(r, &#T[1], record);         \
    }                                                                                                        \
    bool qXmlReadBody(QXmlIoReader& r, const char* name, T& record)                                          \
    {                                                                                                        \
        return QRecordCodec::recordXmlReadTolerant(r, name, record);                                         \
    }

#define Q_DEFINE_RECORD_TOLERANT(T)                                                                          \
    Q_DEFINE_RECORD_BIN(T)                                                                                   \
    Q_DEFINE_RECORD_XML_TOLERANT(T)                                                                          \
    Q_DEFINE_RECORD_JSON_WRITE(T)                                                                            \
    Q_DEFINE_RECORD_JSON_READ(T)
