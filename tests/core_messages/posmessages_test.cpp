// The point-of-sale message types: registration, creation, defaults of new messages and the three
// encodings of every type through the messages' own operations, checked by xmllint and jq.

#include "requiretool.h"
#include "pos/qposmessages.h"

#include "fakeapp.h"

#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

// Sets every field of a record, nested ones and the elements of fixed arrays included, to a value
// that differs from its default.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;

    void set(qint32& v) { v = 3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; } // beyond 32 bits, exact in a double
    void set(bool& v) { v = true; }
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9<&>").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\0\xff", 2) + QByteArray::number(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

using MessageTestKit::RecordingManager;

struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
    int auditFlags;
};

// The family's table, in registration order.
const TypeRow kTypes[] = {
    { "PosEventNotify", "{3963F555-B0CE-4278-8E20-DEB1F5403DF7}", false, 0 },
    { "PosMetaMsg", "{EAD0B388-D60E-4FBC-86AC-A1F477C76C53}", false, 0 },
    { "PosOverlaySettings", "{694A913C-286C-44E6-8C94-74765180FA8A}", false, 0 },
    { "PosGetConfig", "{61542103-60A3-4D18-A656-A24FA84CC891}", true, 0 },
    { "PosEventQuery", "{92E87A8F-4AB4-4196-8739-41ED922DC0BC}", true, 0 },
    { "PosCashiersQuery", "{066DE6F3-44EC-4536-9E39-55F3DA100A5C}", true, 0 },
    { "PosGetNextEvents", "{B9045AB5-96A8-4E22-8119-FBDC71253E9E}", true, 0 },
    { "PosSetLinkedEventEvent", "{BC197E75-52B6-418D-A507-2636A74AD48E}", true, 0 },
    { "PosSet", "{96282324-5594-4DAF-9FE3-D1F09B45E2DF}", true, 1 },
    { "PosDel", "{B6A80F01-2508-4408-979F-324A1608A002}", true, 1 },
    { "PosGetList", "{C388A427-2914-45BF-A8DE-E68687288494}", true, 0 },
    { "PosGetCamOverlay", "{086419F5-E519-468F-8DD5-7563D191EE93}", true, 0 },
    { "PosSetCamOverlay", "{610917A9-C525-47F1-BD20-9B2B931B7294}", true, 1 },
    { "PosGetProtocolList", "{22FF39D2-F409-4961-8FCA-0FAE973B412F}", true, 0 },
    { "PosGetProtocol", "{C8DA6CFB-32D5-45A7-AB99-9F8F05BB122D}", true, 0 },
    { "PosAddProtocol", "{6C00EC72-4FB0-407D-ADA0-9746C2F0667E}", true, 1 },
    { "PosDelProtocol", "{9120D354-7501-46C3-96DE-4DD2EBBAE345}", true, 1 },
    { "PosParseBuffer", "{E17F9993-1238-4D74-8A00-E0A4247399CD}", true, 0 },
    { "PosGetEventTypes", "{44E60580-F42E-4990-A00E-A0BD4BC371E2}", true, 0 },
    { "PosSetEventTypes", "{29AFAB81-ACFC-4413-A03B-1ECD271E958D}", true, 1 },
    { "PosGetColumnNames", "{88BA2CB8-3CBD-439C-A2D8-3B53A3412729}", true, 0 },
    { "PosSetColumnNames", "{F0B70C6D-123A-4EAE-B24D-9407CB4D4D53}", true, 1 },
    { "PosGetSerialPorts", "{29F74637-235C-4810-BC82-E67B0B9728E3}", true, 0 },
    { "PosSetSchedulerEvent", "{05B5C0AA-A1BC-4AFF-9350-862F79A777AF}", true, 1 },
    { "PosGetSchedulerEvent", "{63F535A6-9DBE-4AAF-AFA3-ED7AB7C19978}", true, 0 },
    { "PosAddImage", "{09992FC0-35AD-43D5-93B3-127279C37C71}", true, 1 },
    { "PosDelImage", "{BF3FA1FA-5EAC-499C-990E-155AB7CCE145}", true, 1 },
    { "PosGetImage", "{285F07DA-0CFE-4DD1-8678-62194B3FBFF2}", true, 0 },
    { "PosGetImageList", "{DC64E938-920E-475F-9B64-3D1D4401D2B7}", true, 0 },
    { "PackageScan", "{85F274B1-EDA0-4836-A6C6-26EB170EE957}", true, 0 },
};

#define POS_NOTIFICATIONS(X) X(PosEventNotify) X(PosMetaMsg) X(PosOverlaySettings)
#define POS_COMMANDS(X)                                                                                      \
    X(PosGetConfig)                                                                                          \
    X(PosEventQuery)                                                                                         \
    X(PosCashiersQuery)                                                                                      \
    X(PosGetNextEvents)                                                                                      \
    X(PosSetLinkedEventEvent)                                                                                \
    X(PosSet)                                                                                                \
    X(PosDel)                                                                                                \
    X(PosGetList)                                                                                            \
    X(PosGetCamOverlay)                                                                                      \
    X(PosSetCamOverlay)                                                                                      \
    X(PosGetProtocolList)                                                                                    \
    X(PosGetProtocol)                                                                                        \
    X(PosAddProtocol)                                                                                        \
    X(PosDelProtocol)                                                                                        \
    X(PosParseBuffer)                                                                                        \
    X(PosGetEventTypes)                                                                                      \
    X(PosSetEventTypes)                                                                                      \
    X(PosGetColumnNames)                                                                                     \
    X(PosSetColumnNames)                                                                                     \
    X(PosGetSerialPorts)                                                                                     \
    X(PosSetSchedulerEvent)                                                                                  \
    X(PosGetSchedulerEvent)                                                                                  \
    X(PosAddImage)                                                                                           \
    X(PosDelImage)                                                                                           \
    X(PosGetImage)                                                                                           \
    X(PosGetImageList)                                                                                       \
    X(PackageScan)

class PosMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerPosMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }

    template <class I> QIfPtr<I> byName(const char* name)
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<I>::adopt(out);
    }
    template <class I> QIfPtr<I> byId()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }

    FakeApp m_app;
    QIoManager m_manager;
};

// The three encodings of one record through a message's own operations; out is cleared before each.
template <class R, class Size, class WriteBin, class ReadBin, class WriteXml, class ReadXml, class ToJson,
    class FromJson>
void roundTrip(const R& in, R& out, Size size, WriteBin writeBin, ReadBin readBin, WriteXml writeXml,
    ReadXml readXml, ToJson toJsonOp, FromJson fromJsonOp)
{
    const QJsonObject expected = toJson(in);
    {
        QBinIoWriter w(size());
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
        out.clear();
        QXmlStreamReader stream(text);
        QXmlIoReader reader(&stream);
        ASSERT_TRUE(readXml(reader)) << text.constData();
        EXPECT_EQ(toJson(out), expected);
    }
    {
        out.clear();
        const QJsonValue written = toJsonOp();
        // Through JSON text, as the HTTP API carries it.
        const QJsonDocument parsed = QJsonDocument::fromJson(QJsonDocument(written.toObject()).toJson());
        ASSERT_TRUE(fromJsonOp(QJsonValue(parsed.object())));
        EXPECT_EQ(toJson(out), expected);
    }
}

template <class I> void roundTripCommand(QIfPtr<I> a, QIfPtr<I> b)
{
    ASSERT_TRUE(a && b);
    a->req() = filled<typename I::Request>();
    a->res() = filled<typename I::Response>();
    {
        SCOPED_TRACE("request");
        roundTrip(
            a->req(), b->req(), [&] { return a->requestSize(); },
            [&](QBinIoWriter& w) { return a->writeRequest(w); },
            [&](QBinIoReader& r) { return b->readRequest(r); },
            [&](QXmlIoWriter& w) { a->writeRequestXml(w); },
            [&](QXmlIoReader& r) { return b->readRequestXml(r); }, [&] { return a->requestToJson(); },
            [&](const QJsonValue& v) { return b->requestFromJson(v); });
    }
    {
        SCOPED_TRACE("response");
        roundTrip(
            a->res(), b->res(), [&] { return a->responseSize(); },
            [&](QBinIoWriter& w) { return a->writeResponse(w); },
            [&](QBinIoReader& r) { return b->readResponse(r); },
            [&](QXmlIoWriter& w) { a->writeResponseXml(w); },
            [&](QXmlIoReader& r) { return b->readResponseXml(r); }, [&] { return a->responseToJson(); },
            [&](const QJsonValue& v) { return b->responseFromJson(v); });
    }
}

template <class I> void roundTripNotification(QIfPtr<I> a, QIfPtr<I> b)
{
    ASSERT_TRUE(a && b);
    a->data() = filled<typename I::DataType>();
    roundTrip(
        a->data(), b->data(), [&] { return a->dataSize(); }, [&](QBinIoWriter& w) { return a->writeData(w); },
        [&](QBinIoReader& r) { return b->readData(r); }, [&](QXmlIoWriter& w) { a->writeDataXml(w); },
        [&](QXmlIoReader& r) { return b->readDataXml(r); }, [&] { return a->dataToJson(); },
        [&](const QJsonValue& v) { return b->dataFromJson(v); });
}

using MessageTestKit::xmlOf;

// Runs a tool on the files and returns its exit code; the output goes to *out.
int run(const QString& program, const QStringList& arguments, QByteArray* out, QByteArray* err)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return -1;
    *out = process.readAllStandardOutput();
    *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(PosRegistration, ThirtyTypesInTableOrder)
{
    RecordingManager manager;
    registerPosMessages(&manager);
    registerPosMessages(nullptr); // no manager: nothing happens
    ASSERT_EQ(manager.entries.size(), std::size(kTypes));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        const TypeRow& row = kTypes[i];
        SCOPED_TRACE(row.name);
        const auto& e = manager.entries[i];
        EXPECT_EQ(e.name, row.name);
        EXPECT_EQ(e.iid, QGuid(row.iid));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(e.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), row.name);
        EXPECT_EQ(*object->interfaceId(), e.iid);
        EXPECT_EQ(object->isCommand(), row.command);
        EXPECT_EQ(object->auditFlags(), row.auditFlags);
        EXPECT_EQ(object->auditValue(), 0);
        // The object answers its own interface.
        void* typed = nullptr;
        EXPECT_TRUE(object->queryInterface(e.iid, &typed));
        if (typed)
            object->release();
    }
}

TEST_F(PosMessages, CreatedByNameAndByIdentifierAndRegisteredOnce)
{
    const QByteArrayList before = m_manager.names();
    for (const TypeRow& row : kTypes) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(before.contains(row.name));
        IfMsgBase* a = nullptr;
        IfMsgBase* b = nullptr;
        ASSERT_TRUE(m_manager.create(row.name, &a));
        ASSERT_TRUE(m_manager.create(QGuid(row.iid), &b));
        auto first = QIfPtr<IfMsgBase>::adopt(a);
        auto second = QIfPtr<IfMsgBase>::adopt(b);
        EXPECT_NE(first.get(), second.get());
        EXPECT_STREQ(first->name(), row.name);
        EXPECT_STREQ(second->name(), row.name);
        EXPECT_EQ(*second->interfaceId(), QGuid(row.iid));
    }
    // A second registration on the same registry changes nothing.
    registerPosMessages(&m_manager);
    EXPECT_EQ(m_manager.names(), before);
    IfMsgBase* unknown = nullptr;
    EXPECT_FALSE(m_manager.create("PosNoSuchMessage", &unknown));
    EXPECT_EQ(unknown, nullptr);
}

TEST_F(PosMessages, EveryTypeRoundTripsInEachEncoding) {
#define POS_ROUND_TRIP_MSG(Name)                                                                             \
    {                                                                                                        \
        SCOPED_TRACE(#Name);                                                                                 \
        roundTripNotification(byName<If##Name>(#Name), byId<If##Name>());                                    \
    }
#define POS_ROUND_TRIP_CMD(Name)                                                                             \
    {                                                                                                        \
        SCOPED_TRACE(#Name);                                                                                 \
        roundTripCommand(byName<If##Name>(#Name), byId<If##Name>());                                         \
    }
    POS_NOTIFICATIONS(POS_ROUND_TRIP_MSG) POS_COMMANDS(POS_ROUND_TRIP_CMD)
#undef POS_ROUND_TRIP_MSG
#undef POS_ROUND_TRIP_CMD
}

TEST_F(PosMessages, XmlOfEveryMessagePassesXmllint)
{
    const QString xmllint = QStringLiteral("/usr/bin/xmllint");
    if (!QFile::exists(xmllint))
        HUX_SKIP_WITHOUT_TOOL() << "xmllint not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    auto save = [&](const char* name, const char* part, const QByteArray& text, bool qualified) {
        const QString path = dir.filePath(QString("%1-%2-%3.xml").arg(name, part, qualified ? "q" : "u"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        files << path;
    };
    for (bool qualified : { false, true }) {
#define POS_SAVE_MSG(Name)                                                                                   \
    {                                                                                                        \
        auto m = byName<If##Name>(#Name);                                                                    \
        ASSERT_TRUE(m);                                                                                      \
        m->data() = filled<If##Name::DataType>();                                                            \
        save(#Name, "data", xmlOf([&](QXmlIoWriter& w) { m->writeDataXml(w); }, qualified), qualified);      \
    }
#define POS_SAVE_CMD(Name)                                                                                   \
    {                                                                                                        \
        auto m = byName<If##Name>(#Name);                                                                    \
        ASSERT_TRUE(m);                                                                                      \
        m->req() = filled<If##Name::Request>();                                                              \
        m->res() = filled<If##Name::Response>();                                                             \
        save(#Name, "req", xmlOf([&](QXmlIoWriter& w) { m->writeRequestXml(w); }, qualified), qualified);    \
        save(#Name, "res", xmlOf([&](QXmlIoWriter& w) { m->writeResponseXml(w); }, qualified), qualified);   \
    }
        POS_NOTIFICATIONS(POS_SAVE_MSG)
        POS_COMMANDS(POS_SAVE_CMD)
#undef POS_SAVE_MSG
#undef POS_SAVE_CMD
    }
    ASSERT_EQ(files.size(), 2 * (3 + 2 * 27));
    QByteArray out, err;
    EXPECT_EQ(run(xmllint, QStringList { "--noout" } + files, &out, &err), 0) << err.constData();
    EXPECT_TRUE(err.isEmpty()) << err.constData();
}

TEST_F(PosMessages, JsonValuesAsJqReadsThem)
{
    const QString jq = QStringLiteral("/usr/bin/jq");
    if (!QFile::exists(jq))
        HUX_SKIP_WITHOUT_TOOL() << "jq not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the message's JSON as text and lets jq pick values out of it, one per line.
    auto extract = [&](const QJsonValue& json, const char* filter) {
        const QString path = dir.filePath("m.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
        file.close();
        QByteArray out, err;
        EXPECT_EQ(run(jq, { "-r", filter, path }, &out, &err), 0) << err.constData();
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    };

    auto notify = byName<IfPosEventNotify>("PosEventNotify");
    ASSERT_TRUE(notify);
    notify->data().event.transactionId = 9007199254740991; // 2^53 - 1 survives the double
    notify->data().event.value[3] = 12500;
    notify->data().event.data[1] = QString::fromUtf8("Caf\xc3\xa9 \"2\"");
    notify->data().event.cashierName = "Ann";
    notify->data().auxCamera = 5;
    EXPECT_EQ(extract(notify->dataToJson(),
                  ".event.transactionId, .event.groupId, .event.value[3], (.event.value|length), "
                  ".event.data[1], (.event.data|length), .event.cashierName, .lprCamera, .auxCamera"),
        QStringList({ "9007199254740991", "-1", "12500", "4", QString::fromUtf8("Caf\xc3\xa9 \"2\""), "4",
            "Ann", "-1", "5" }));

    auto overlay = byName<IfPosOverlaySettings>("PosOverlaySettings");
    ASSERT_TRUE(overlay);
    overlay->data().rects[2].width = 40;
    EXPECT_EQ(extract(overlay->dataToJson(),
                  ".transparency, .maxLayout, (.rects|length), .rects[2].width, .rects[3].color.r, "
                  ".rects[3].color.g, .rects[3].color.b"),
        QStringList({ "128", "0", "4", "40", "0", "255", "0" }));

    auto cams = byName<IfPosSetCamOverlay>("PosSetCamOverlay");
    ASSERT_TRUE(cams);
    QPosCamOverlayInfo one;
    one.posId = 7;
    one.info[0] = { 3, 2 };
    for (int i = 1; i < 4; ++i)
        one.info[i] = { -1, -1 };
    cams->req().list = { one };
    EXPECT_EQ(extract(cams->requestToJson(),
                  "(.list|length), .list[0].posId, (.list[0].info|length), .list[0].info[0].camera, "
                  ".list[0].info[0].overlay, .list[0].info[3].camera"),
        QStringList({ "1", "7", "4", "3", "2", "-1" }));

    auto query = byName<IfPosEventQuery>("PosEventQuery");
    ASSERT_TRUE(query);
    query->req().posId = { 2, qint64(1) << 33 };
    query->req().column2 = { "unitPrice", ">", 1500 };
    query->req().name = "%milk%";
    EXPECT_EQ(extract(query->requestToJson(),
                  ".posId[1], .groupId, .transactionList, .column1.value, .column2.name, .column2.op, "
                  ".column2.value, .name, .maxEventCount"),
        QStringList({ "8589934592", "-1", "false", "-1", "unitPrice", ">", "1500", "%milk%", "0" }));

    auto parse = byName<IfPosParseBuffer>("PosParseBuffer");
    ASSERT_TRUE(parse);
    parse->req().buffer = QByteArray("\x02SALE\x03\xff", 7);
    EXPECT_EQ(extract(parse->requestToJson(), ".buffer, .document"),
        QStringList({ QString::fromLatin1(QByteArray("\x02SALE\x03\xff", 7).toBase64()) }));
    parse->req().buffer.clear();
    EXPECT_EQ(extract(parse->requestToJson(), ".buffer|length"), QStringList({ "0" }));

    auto scan = byName<IfPackageScan>("PackageScan");
    ASSERT_TRUE(scan);
    scan->req().id = "5901234123457";
    EXPECT_EQ(extract(scan->requestToJson(), ".id, .time, (.message|length)"),
        QStringList({ "5901234123457", "0", "0" }));
}

TEST_F(PosMessages, NewMessagesHoldTheirDefaults)
{
    auto notify = byName<IfPosEventNotify>("PosEventNotify");
    ASSERT_TRUE(notify);
    const QPosEventInfo& e = notify->data().event;
    EXPECT_EQ(e.transactionId, -1);
    EXPECT_EQ(e.groupId, -1);
    EXPECT_EQ(e.cashier, -1);
    EXPECT_EQ(e.id, 0);
    EXPECT_EQ(e.time, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.value[i], 0);
        EXPECT_TRUE(e.data[i].isEmpty());
    }
    EXPECT_EQ(notify->data().lprCamera, -1);
    EXPECT_EQ(notify->data().auxCamera, -1);

    auto set = byName<IfPosSet>("PosSet");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->req().posDevice.lprCamera, -1);
    EXPECT_EQ(set->req().posDevice.auxCamera, -1);
    EXPECT_EQ(set->req().posDevice.id, 0);

    auto query = byName<IfPosEventQuery>("PosEventQuery");
    ASSERT_TRUE(query);
    const QPosEventQueryRequest& q = query->req();
    EXPECT_EQ(q.startAt, 0);
    EXPECT_TRUE(q.posId.isEmpty() && q.cashiers.isEmpty() && q.eventTypes.isEmpty() && q.name.isEmpty());
    EXPECT_EQ(q.groupId, -1);
    EXPECT_EQ(q.transactionId, -1);
    EXPECT_FALSE(q.transactionList);
    EXPECT_EQ(q.minPrice, -1);
    EXPECT_EQ(q.maxPrice, -1);
    EXPECT_EQ(q.maxEventCount, 0);
    for (const QPosQueryCondition* c : { &q.column1, &q.column2 }) {
        EXPECT_TRUE(c->name.isEmpty() && c->op.isEmpty());
        EXPECT_EQ(c->value, -1);
    }
    EXPECT_EQ(query->requestSize(), 117);
    EXPECT_TRUE(query->res().events.isEmpty());
    EXPECT_EQ(query->res().totalCount, 0);

    auto overlay = byName<IfPosOverlaySettings>("PosOverlaySettings");
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->data().transparency, 128);
    EXPECT_EQ(overlay->data().maxLayout, 0);
    for (const QPosOverlayRect& r : overlay->data().rects) {
        EXPECT_EQ(r.x | r.y | r.width | r.height, 0);
        EXPECT_EQ(r.color.r, 0);
        EXPECT_EQ(r.color.g, 255);
        EXPECT_EQ(r.color.b, 0);
    }
    EXPECT_EQ(overlay->dataSize(), 120);

    auto next = byName<IfPosGetNextEvents>("PosGetNextEvents");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->requestSize(), 24);
    EXPECT_EQ(next->req().time | next->req().posId | next->req().groupRange1 | next->req().groupRange2
            | next->req().eventCount,
        0);

    auto protocol = byName<IfPosGetProtocol>("PosGetProtocol");
    ASSERT_TRUE(protocol);
    EXPECT_FALSE(protocol->res().readOnly);
    auto scan = byName<IfPackageScan>("PackageScan");
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->req().time, 0);
    EXPECT_EQ(scan->requestSize(), 16);
    auto scheduler = byName<IfPosGetSchedulerEvent>("PosGetSchedulerEvent");
    ASSERT_TRUE(scheduler);
    EXPECT_EQ(scheduler->res().posId, 0);
    EXPECT_EQ(scheduler->responseSize(), 44);
    EXPECT_EQ(scheduler->requestSize(), 12);
    auto setScheduler = byName<IfPosSetSchedulerEvent>("PosSetSchedulerEvent");
    ASSERT_TRUE(setScheduler);
    EXPECT_EQ(setScheduler->requestSize(), 36);

    // clear() brings a used record back to the same values.
    QPosEventNotifyData used = filled<QPosEventNotifyData>();
    used.clear();
    EXPECT_EQ(toJson(used), toJson(notify->data()));
    QPosOverlayData usedOverlay = filled<QPosOverlayData>();
    usedOverlay.clear();
    EXPECT_EQ(toJson(usedOverlay), toJson(overlay->data()));
    QPosEventQueryRequest usedQuery = filled<QPosEventQueryRequest>();
    usedQuery.clear();
    EXPECT_EQ(QBinIoWriter::toBytes(usedQuery), QBinIoWriter::toBytes(query->req()));
}

TEST_F(PosMessages, RecordsWithoutFieldsAreEmptyInEveryForm)
{
    struct Row
    {
        const char* root;
        QIfPtr<IfCmd> command;
        bool request;
    };
    const Row rows[] = {
        { "PosConfigRequest", byName<IfCmd>("PosGetConfig"), true },
        { "PosCashiersQueryRequest", byName<IfCmd>("PosCashiersQuery"), true },
        { "PosGetListRequest", byName<IfCmd>("PosGetList"), true },
        { "PosGetCamOverlayRequest", byName<IfCmd>("PosGetCamOverlay"), true },
        { "PosSetLinkedEventEventRes", byName<IfCmd>("PosSetLinkedEventEvent"), false },
        { "PosSetResponse", byName<IfCmd>("PosSet"), false },
        { "PosDelResponse", byName<IfCmd>("PosDel"), false },
        { "PosSetCamOverlayResponse", byName<IfCmd>("PosSetCamOverlay"), false },
        { "SetPosSchedulerEventResponse", byName<IfCmd>("PosSetSchedulerEvent"), false },
        { "PosGetProtocolListRequest", byName<IfCmd>("PosGetProtocolList"), true },
        { "PosGetEventTypesRequest", byName<IfCmd>("PosGetEventTypes"), true },
        { "PosGetColumnNamesRequest", byName<IfCmd>("PosGetColumnNames"), true },
        { "PosGetSerialPortsRequest", byName<IfCmd>("PosGetSerialPorts"), true },
        { "GetPosImageListRequest", byName<IfCmd>("PosGetImageList"), true },
        { "PosDelProtocolResponse", byName<IfCmd>("PosDelProtocol"), false },
        { "PosSetEventTypesResponse", byName<IfCmd>("PosSetEventTypes"), false },
        { "PosSetColumnNamesResponse", byName<IfCmd>("PosSetColumnNames"), false },
        { "AddPosImageResponse", byName<IfCmd>("PosAddImage"), false },
        { "DelPosImageResponse", byName<IfCmd>("PosDelImage"), false },
        { "PackageScanRes", byName<IfCmd>("PackageScan"), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.root);
        ASSERT_TRUE(row.command);
        IfCmd* c = row.command.get();
        const bool req = row.request;
        EXPECT_EQ(req ? c->requestSize() : c->responseSize(), 0);
        QBinIoWriter w(qint64(0));
        EXPECT_TRUE(req ? c->writeRequest(w) : c->writeResponse(w));
        EXPECT_EQ(w.position(), 0);
        const QByteArray someBytes("\x01\x02\x03", 3);
        QBinIoReader r(someBytes);
        EXPECT_TRUE(req ? c->readRequest(r) : c->readResponse(r));

        const QByteArray plain
            = xmlOf([&](QXmlIoWriter& x) { req ? c->writeRequestXml(x) : c->writeResponseXml(x); }, false);
        EXPECT_EQ(plain, QByteArray("<") + row.root + "/>");
        const QByteArray qualified
            = xmlOf([&](QXmlIoWriter& x) { req ? c->writeRequestXml(x) : c->writeResponseXml(x); }, true);
        EXPECT_TRUE(qualified.startsWith(QByteArray("<pos_messages:") + row.root + " xmlns:base="))
            << qualified.constData();
        EXPECT_TRUE(qualified.contains("xmlns:pos_messages=")) << qualified.constData();
        for (const QByteArray& text :
            { plain, qualified, QByteArray("<") + row.root + "> <!-- none --> </" + row.root + ">" }) {
            QXmlStreamReader stream(text);
            QXmlIoReader reader(&stream);
            EXPECT_TRUE(req ? c->readRequestXml(reader) : c->readResponseXml(reader)) << text.constData();
        }
        EXPECT_EQ(req ? c->requestToJson() : c->responseToJson(), QJsonValue(QJsonObject()));
        EXPECT_TRUE(req ? c->requestFromJson(QJsonValue(7)) : c->responseFromJson(QJsonValue("x")));
    }
}
