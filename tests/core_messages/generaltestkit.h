#pragma once

// Checks shared by the general and command-server family tests: records filled with values unlike
// their defaults, the three encodings through a message's own operations, and the XML and JSON of
// every type handed to xmllint and jq.

#include "fakeapp.h"

#include "ifiomanager.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qrecord.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <utility>
#include <vector>

namespace GeneralTestKit {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = -3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; }
    void set(bool& v) { v = true; }
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9<&>").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\0\xff", 2) + QByteArray::number(seed++); }
    void set(QStringList& v) { v = QStringList { QString("a%1").arg(seed++), QString() }; }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Registrations in order, passed on to a real registry.
class OrderingManager : public QIoManager
{
public:
    void add(const QGuid& iid, const char* name, IfIoAllocator* allocator) override
    {
        order.push_back({ QByteArray(name), iid });
        QIoManager::add(iid, name, allocator);
    }
    std::vector<std::pair<QByteArray, QGuid>> order;
};

// The forms of every message round-tripped so far, for one run of xmllint and of jq.
class Forms
{
public:
    void addXml(const QByteArray& what, const QByteArray& text) { m_xml.push_back({ what, text }); }
    void addJson(const QString& key, const QJsonValue& value) { m_json.insert(key, value); }
    const QJsonObject& json() const { return m_json; }
    int xmlCount() const { return int(m_xml.size()); }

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
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
    }

    // What jq extracts with filter from the collected JSON forms; undefined when jq fails.
    QJsonValue jq(const QString& filter) const
    {
        QTemporaryDir dir;
        if (!dir.isValid())
            return QJsonValue(QJsonValue::Undefined);
        const QString path = dir.filePath("forms.json");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QJsonValue(QJsonValue::Undefined);
        file.write(QJsonDocument(m_json).toJson(QJsonDocument::Compact));
        file.close();
        QProcess jq;
        jq.start("jq", { "-c", QString("[%1]").arg(filter), path });
        if (!jq.waitForFinished(60000) || jq.exitCode() != 0)
            return QJsonValue(QJsonValue::Undefined);
        const QJsonDocument out = QJsonDocument::fromJson(jq.readAllStandardOutput());
        if (!out.isArray() || out.array().size() != 1)
            return QJsonValue(QJsonValue::Undefined);
        return out.array().at(0);
    }

private:
    std::vector<std::pair<QByteArray, QByteArray>> m_xml;
    QJsonObject m_json;
};

// One record through binary, XML (plain and qualified) and JSON with a message's own operations.
template <class R, class Size, class WriteBin, class ReadBin, class WriteXml, class ReadXml, class ToJson,
    class FromJson>
void roundTrip(Forms& forms, const QByteArray& what, const R& in, R& out, Size size, WriteBin writeBin,
    ReadBin readBin, WriteXml writeXml, ReadXml readXml, ToJson toJsonOp, FromJson fromJsonOp)
{
    const QJsonObject expected = toJson(in);
    {
        QBinIoWriter w(size());
        EXPECT_EQ(size(), binSize(in));
        ASSERT_TRUE(writeBin(w));
        EXPECT_EQ(w.remaining(), 0);
        const QByteArray bytes = w.bytes();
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
        forms.addXml(what, text);
        out.clear();
        QXmlStreamReader stream(text);
        QXmlIoReader reader(&stream);
        ASSERT_TRUE(readXml(reader)) << text.constData();
        EXPECT_EQ(toJson(out), expected);
    }
    {
        const QJsonValue json = toJsonOp();
        forms.addJson(QString::fromLatin1(what), json);
        out.clear();
        ASSERT_TRUE(fromJsonOp(json));
        EXPECT_EQ(toJson(out), expected);
    }
}

template <class I> void roundTripCommand(Forms& forms, const QByteArray& name, QIfPtr<I> a, QIfPtr<I> b)
{
    ASSERT_TRUE(a && b) << name.constData();
    a->req() = filled<typename I::Request>();
    a->res() = filled<typename I::Response>();
    {
        SCOPED_TRACE("request");
        roundTrip(
            forms, name + ".req", a->req(), b->req(), [&] { return a->requestSize(); },
            [&](QBinIoWriter& w) { return a->writeRequest(w); },
            [&](QBinIoReader& r) { return b->readRequest(r); },
            [&](QXmlIoWriter& w) { a->writeRequestXml(w); },
            [&](QXmlIoReader& r) { return b->readRequestXml(r); }, [&] { return a->requestToJson(); },
            [&](const QJsonValue& v) { return b->requestFromJson(v); });
    }
    {
        SCOPED_TRACE("response");
        roundTrip(
            forms, name + ".res", a->res(), b->res(), [&] { return a->responseSize(); },
            [&](QBinIoWriter& w) { return a->writeResponse(w); },
            [&](QBinIoReader& r) { return b->readResponse(r); },
            [&](QXmlIoWriter& w) { a->writeResponseXml(w); },
            [&](QXmlIoReader& r) { return b->readResponseXml(r); }, [&] { return a->responseToJson(); },
            [&](const QJsonValue& v) { return b->responseFromJson(v); });
    }
}

template <class I> void roundTripNotification(Forms& forms, const QByteArray& name, QIfPtr<I> a, QIfPtr<I> b)
{
    ASSERT_TRUE(a && b) << name.constData();
    a->data() = filled<typename I::DataType>();
    roundTrip(
        forms, name + ".data", a->data(), b->data(), [&] { return a->dataSize(); },
        [&](QBinIoWriter& w) { return a->writeData(w); }, [&](QBinIoReader& r) { return b->readData(r); },
        [&](QXmlIoWriter& w) { a->writeDataXml(w); }, [&](QXmlIoReader& r) { return b->readDataXml(r); },
        [&] { return a->dataToJson(); }, [&](const QJsonValue& v) { return b->dataFromJson(v); });
}

// A registry with one family registered; make<I>(name) creates by name.
class FamilyFixture : public ::testing::Test
{
protected:
    void TearDown() override { m_manager.exit(); }
    template <class I> QIfPtr<I> make(const char* name)
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<I>::adopt(out);
    }

    FakeApp m_app;
    OrderingManager m_manager;
};

} // namespace GeneralTestKit
