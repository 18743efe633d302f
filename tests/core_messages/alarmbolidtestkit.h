#pragma once

// Helpers shared by the alarm-system and Bolid family tests: filled records, the three encodings
// through a message's own operations, and the outside checkers xmllint and jq.

#include "ifiomanager.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "qguid.h"
#include "qjsonio.h"
#include "qrecord.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <functional>
#include <memory>
#include <vector>

namespace AlarmBolidTestKit {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

// Sets every field of a record, nested ones included, to a value that differs from its default.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = 3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; } // beyond 32 bits, exact in a double
    void set(bool& v) { v = true; }
    // Markup characters and a non-Latin-1 letter test the escaping of both text forms.
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9\xd0\x96<&>\"'").arg(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

using MessageTestKit::runOnFile;
using MessageTestKit::ToolResult;

inline void expectWellFormedXml(const QByteArray& text)
{
    const ToolResult r = runOnFile("xmllint", { "--noout" }, text);
    EXPECT_EQ(r.exitCode, 0) << r.errors.constData() << "\n" << text.constData();
}

// jq's compact output of a filter over the JSON text.
inline QByteArray jq(const QByteArray& json, const QString& filter)
{
    const ToolResult r = runOnFile("jq", { "-c", filter }, json);
    EXPECT_EQ(r.exitCode, 0) << r.errors.constData();
    return r.output.trimmed();
}

inline QByteArray compact(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

using MessageTestKit::RecordingManager;

// Writes a record through the writer operations of message a, reads it into message b's record
// through b's readers and compares the two (by their JSON forms, which hold every field). Each
// encoding's output is also handed to its outside checker.
struct Ops
{
    std::function<qint64()> size;
    std::function<bool(QBinIoWriter&)> writeBin;
    std::function<bool(QBinIoReader&)> readBin;
    std::function<void(QXmlIoWriter&)> writeXml;
    std::function<bool(QXmlIoReader&)> readXml;
    std::function<QJsonValue()> toJsonOp;
    std::function<bool(const QJsonValue&)> fromJsonOp;
};

template <class R> void roundTrip(const R& in, R& out, const Ops& ops)
{
    const QJsonObject expected = toJson(in);
    {
        SCOPED_TRACE("binary");
        QBinIoWriter w(ops.size());
        ASSERT_TRUE(ops.writeBin(w));
        EXPECT_EQ(w.remaining(), 0);
        const QByteArray bytes = w.bytes();
        out.clear();
        QBinIoReader r(bytes);
        ASSERT_TRUE(ops.readBin(r));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(toJson(out), expected);
    }
    for (bool qualified : { false, true }) {
        SCOPED_TRACE(qualified ? "qualified xml" : "xml");
        QByteArray text;
        {
            QXmlStreamWriter stream(&text);
            QXmlIoWriter writer(&stream, qualified);
            ops.writeXml(writer);
        }
        expectWellFormedXml(text);
        out.clear();
        QXmlStreamReader stream(text);
        QXmlIoReader reader(&stream);
        ASSERT_TRUE(ops.readXml(reader)) << text.constData();
        EXPECT_EQ(toJson(out), expected);
    }
    {
        SCOPED_TRACE("json");
        const QJsonValue written = ops.toJsonOp();
        ASSERT_TRUE(written.isObject());
        // jq sees the same keys as the record's fields, in any order.
        EXPECT_EQ(jq(compact(written), "keys"), compact(QJsonArray::fromStringList(expected.keys())));
        // Through the text form, as a peer would send it.
        const QJsonDocument parsed = QJsonDocument::fromJson(compact(written));
        out.clear();
        ASSERT_TRUE(ops.fromJsonOp(parsed.object()));
        EXPECT_EQ(toJson(out), expected);
    }
}

template <class I> void roundTripCommand(I* a, I* b)
{
    ASSERT_TRUE(a && b);
    a->req() = filled<typename I::Request>();
    a->res() = filled<typename I::Response>();
    {
        SCOPED_TRACE("request");
        roundTrip(a->req(), b->req(),
            Ops { [&] { return a->requestSize(); }, [&](QBinIoWriter& w) { return a->writeRequest(w); },
                [&](QBinIoReader& r) { return b->readRequest(r); },
                [&](QXmlIoWriter& w) { a->writeRequestXml(w); },
                [&](QXmlIoReader& r) { return b->readRequestXml(r); }, [&] { return a->requestToJson(); },
                [&](const QJsonValue& v) { return b->requestFromJson(v); } });
    }
    {
        SCOPED_TRACE("response");
        roundTrip(a->res(), b->res(),
            Ops { [&] { return a->responseSize(); }, [&](QBinIoWriter& w) { return a->writeResponse(w); },
                [&](QBinIoReader& r) { return b->readResponse(r); },
                [&](QXmlIoWriter& w) { a->writeResponseXml(w); },
                [&](QXmlIoReader& r) { return b->readResponseXml(r); }, [&] { return a->responseToJson(); },
                [&](const QJsonValue& v) { return b->responseFromJson(v); } });
    }
}

template <class I> void roundTripNotification(I* a, I* b)
{
    ASSERT_TRUE(a && b);
    a->data() = filled<typename I::DataType>();
    roundTrip(a->data(), b->data(),
        Ops { [&] { return a->dataSize(); }, [&](QBinIoWriter& w) { return a->writeData(w); },
            [&](QBinIoReader& r) { return b->readData(r); }, [&](QXmlIoWriter& w) { a->writeDataXml(w); },
            [&](QXmlIoReader& r) { return b->readDataXml(r); }, [&] { return a->dataToJson(); },
            [&](const QJsonValue& v) { return b->dataFromJson(v); } });
}

// Two objects of one type from the registry: the first writes, the second reads.
template <class I, class Check> void withPair(IfIoManager& manager, const char* name, Check check)
{
    SCOPED_TRACE(name);
    I* a = nullptr;
    I* b = nullptr;
    ASSERT_TRUE(manager.create(name, &a));
    auto holdA = QIfPtr<I>::adopt(a);
    ASSERT_TRUE(manager.create(name, &b));
    auto holdB = QIfPtr<I>::adopt(b);
    check(a, b);
}

// Little-endian pieces for golden bytes built by hand.
inline QByteArray le32(qint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b += char((quint32(v) >> (8 * i)) & 0xff);
    return b;
}
inline QByteArray le64(qint64 v)
{
    QByteArray b;
    for (int i = 0; i < 8; ++i)
        b += char((quint64(v) >> (8 * i)) & 0xff);
    return b;
}
inline QByteArray utf16(const QString& s)
{
    QByteArray b = le32(s.size());
    for (QChar c : s)
        b += char(c.unicode() & 0xff), b += char(c.unicode() >> 8);
    return b;
}
inline QByteArray byte(bool v) { return QByteArray(1, v ? '\1' : '\0'); }

} // namespace AlarmBolidTestKit
