#pragma once

// Checks shared by the serial and door family tests: records filled with values unlike their
// defaults, the three encodings of a record, hand-built binary forms, a round trip of every type
// through the registry, and the XML and JSON of every type handed to xmllint and jq.

#include "fakeapp.h"

#include "ifiomanager.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qrecord.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtCore/QtEndian>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace SerialDoorTestKit {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

// Sets every field of a record, nested ones included, to a value that differs from its default.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = 3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; } // beyond 32 bits, exact in a double
    void set(bool& v) { v = !v; } // both defaults, true and false, change
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9<&>").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\0\xff", 2) + QByteArray::number(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

template <class T> QByteArray bin(const T& r) { return QBinIoWriter::toBytes(r); }

using Bytes = MessageTestKit::LeBytes;

// The XML and JSON forms met during a test, handed to the external tools at its end.
class Forms
{
public:
    void addXml(const QString& label, const QByteArray& text) { m_xml.push_back({ label, text }); }
    void addJson(const QString& label, const QJsonValue& json) { m_json.insert(label, json); }
    int xmlCount() const { return int(m_xml.size()); }
    const QJsonObject& json() const { return m_json; }

    // Every form, one file each, through one run of xmllint --noout.
    void expectWellFormedXml() const
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QStringList files;
        for (size_t i = 0; i < m_xml.size(); ++i) {
            const QString path = dir.filePath(QString("%1.xml").arg(i));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(m_xml[i].second);
            files << path;
        }
        QProcess lint;
        lint.start("xmllint", QStringList { "--noout" } + files);
        ASSERT_TRUE(lint.waitForFinished(60000)) << "xmllint did not run";
        EXPECT_EQ(lint.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
    }

    // jq's reading of the forms equals the values written; returns what jq extracted with filter.
    QJsonValue jq(const QString& filter) const { return runJq(m_json, filter); }

    static QJsonValue runJq(const QJsonObject& json, const QString& filter)
    {
        QTemporaryDir dir;
        if (!dir.isValid())
            return QJsonValue(QJsonValue::Undefined);
        const QString path = dir.filePath("forms.json");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QJsonValue(QJsonValue::Undefined);
        file.write(QJsonDocument(json).toJson(QJsonDocument::Compact));
        file.close();
        QProcess jq;
        // Wrapped in an array, so that scalars come back as a JSON document too.
        jq.start("jq", { "-c", QString("[%1]").arg(filter), path });
        if (!jq.waitForFinished(60000) || jq.exitCode() != 0)
            return QJsonValue(QJsonValue::Undefined);
        const QJsonDocument out = QJsonDocument::fromJson(jq.readAllStandardOutput());
        if (!out.isArray() || out.array().size() != 1)
            return QJsonValue(QJsonValue::Undefined);
        return out.array().at(0);
    }

private:
    std::vector<std::pair<QString, QByteArray>> m_xml;
    QJsonObject m_json;
};

// One record through a message's own operations: binary, XML plain and qualified, JSON.
template <class R, class Size, class WriteBin, class ReadBin, class WriteXml, class ReadXml, class ToJson,
    class FromJson>
void roundTrip(Forms& forms, const QString& label, const R& in, R& out, Size size, WriteBin writeBin,
    ReadBin readBin, WriteXml writeXml, ReadXml readXml, ToJson toJsonOp, FromJson fromJsonOp)
{
    const QJsonObject expected = toJson(in);
    {
        QBinIoWriter w(size());
        ASSERT_TRUE(writeBin(w));
        EXPECT_EQ(w.remaining(), 0);
        const QByteArray bytes = w.bytes();
        EXPECT_EQ(bytes, bin(in));
        out.clear();
        QBinIoReader r(bytes);
        ASSERT_TRUE(readBin(r));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(toJson(out), expected);
    }
    for (bool qualified : { false, true }) {
        SCOPED_TRACE(qualified ? "qualified xml" : "xml");
        QByteArray text;
        {
            QXmlStreamWriter stream(&text);
            QXmlIoWriter writer(&stream, qualified);
            writeXml(writer);
        }
        forms.addXml(label + (qualified ? " qualified" : ""), text);
        out.clear();
        QXmlStreamReader stream(text);
        QXmlIoReader reader(&stream);
        ASSERT_TRUE(readXml(reader)) << text.constData();
        EXPECT_EQ(toJson(out), expected);
    }
    {
        const QJsonValue json = toJsonOp();
        forms.addJson(label, json);
        out.clear();
        ASSERT_TRUE(fromJsonOp(json));
        EXPECT_EQ(toJson(out), expected);
    }
}

template <class I> void roundTripCommand(Forms& forms, const char* name, QIfPtr<I> a, QIfPtr<I> b)
{
    ASSERT_TRUE(a && b);
    a->req() = filled<typename I::Request>();
    a->res() = filled<typename I::Response>();
    {
        SCOPED_TRACE("request");
        roundTrip(
            forms, QString("%1.request").arg(name), a->req(), b->req(), [&] { return a->requestSize(); },
            [&](QBinIoWriter& w) { return a->writeRequest(w); },
            [&](QBinIoReader& r) { return b->readRequest(r); },
            [&](QXmlIoWriter& w) { a->writeRequestXml(w); },
            [&](QXmlIoReader& r) { return b->readRequestXml(r); }, [&] { return a->requestToJson(); },
            [&](const QJsonValue& v) { return b->requestFromJson(v); });
    }
    {
        SCOPED_TRACE("response");
        roundTrip(
            forms, QString("%1.response").arg(name), a->res(), b->res(), [&] { return a->responseSize(); },
            [&](QBinIoWriter& w) { return a->writeResponse(w); },
            [&](QBinIoReader& r) { return b->readResponse(r); },
            [&](QXmlIoWriter& w) { a->writeResponseXml(w); },
            [&](QXmlIoReader& r) { return b->readResponseXml(r); }, [&] { return a->responseToJson(); },
            [&](const QJsonValue& v) { return b->responseFromJson(v); });
    }
}

template <class I> void roundTripNotification(Forms& forms, const char* name, QIfPtr<I> a, QIfPtr<I> b)
{
    ASSERT_TRUE(a && b);
    a->data() = filled<typename I::DataType>();
    roundTrip(
        forms, QString("%1.data").arg(name), a->data(), b->data(), [&] { return a->dataSize(); },
        [&](QBinIoWriter& w) { return a->writeData(w); }, [&](QBinIoReader& r) { return b->readData(r); },
        [&](QXmlIoWriter& w) { a->writeDataXml(w); }, [&](QXmlIoReader& r) { return b->readDataXml(r); },
        [&] { return a->dataToJson(); }, [&](const QJsonValue& v) { return b->dataFromJson(v); });
}

using MessageTestKit::RecordingManager;

// One row of a family's message table.
struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
    int auditFlags;
};

// The registry of a test with the family registered once.
class Registry
{
public:
    explicit Registry(void (*registerFamily)(IfIoManager*))
    {
        m_manager.init(&m_app);
        registerFamily(&m_manager);
    }
    ~Registry() { m_manager.exit(); }

    QIoManager& manager() { return m_manager; }

    template <class I> QIfPtr<I> byName(const char* name)
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<I>::adopt(out);
    }
    template <class I> QIfPtr<I> byId()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out)) << I::IID.toString().toStdString();
        return QIfPtr<I>::adopt(out);
    }

    // Each type created by identifier and by name and round-tripped between the two objects.
    template <class I> void roundTrip(Forms& forms, const char* name)
    {
        SCOPED_TRACE(name);
        if constexpr (std::is_base_of_v<IfCmd, I>)
            roundTripCommand(forms, name, byId<I>(), byName<I>(name));
        else
            roundTripNotification(forms, name, byId<I>(), byName<I>(name));
    }

private:
    FakeApp m_app;
    QIoManager m_manager;
};

// The table order, identifiers, kinds and audit flags of a registration, and a second
// registration on the real registry that changes nothing.
template <size_t N> void expectRegistration(void (*registerFamily)(IfIoManager*), const TypeRow (&rows)[N])
{
    RecordingManager recording;
    registerFamily(&recording);
    registerFamily(nullptr); // no registry: nothing happens
    ASSERT_EQ(recording.entries.size(), N);
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto& e = recording.entries[i];
        EXPECT_EQ(e.name, rows[i].name);
        EXPECT_EQ(e.iid, QGuid(rows[i].iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(e.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_EQ(object->refCount(), 1);
        EXPECT_STREQ(object->name(), rows[i].name);
        EXPECT_EQ(*object->interfaceId(), e.iid);
        EXPECT_EQ(object->isCommand(), rows[i].command);
        EXPECT_EQ(object->auditFlags(), rows[i].auditFlags);
        EXPECT_EQ(object->auditValue(), 0);
        EXPECT_FALSE(e.allocator->create(nullptr, nullptr));
    }

    Registry registry(registerFamily);
    const QByteArrayList once = registry.manager().names();
    registerFamily(&registry.manager());
    EXPECT_EQ(registry.manager().names().size(), once.size());
    for (const TypeRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(once.contains(row.name));
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(registry.manager().create(row.name, &byName));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(registry.manager().create(QGuid(row.iid), &byId));
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(a->name(), row.name);
        EXPECT_STREQ(b->name(), row.name);
        EXPECT_EQ(*a->interfaceId(), QGuid(row.iid));
        EXPECT_EQ(*b->interfaceId(), QGuid(row.iid));
    }
}

} // namespace SerialDoorTestKit
