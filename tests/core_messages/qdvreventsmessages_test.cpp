#include "dvrevents/qdvreventsmessages.h"

#include "fakeapp.h"

#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <gtest/gtest.h>

#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <memory>
#include <vector>

namespace {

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
    void set(QString& v) { v = QString::fromUtf8("s%1 \xc3\xa9<&>").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\0\xff", 2) + QByteArray::number(seed++); }
    void set(QMap<QString, QString>& m) { m = { { "b", QString::number(seed++) }, { "a", "" } }; }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

using MessageTestKit::RecordingManager;

class DvrEventsMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerDvrEventsMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }

    template <class I> QIfPtr<I> make(const char* name)
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<I>::adopt(out);
    }

    FakeApp m_app;
    QIoManager m_manager;
};

// The three encodings of one record through a message's own operations.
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
        ASSERT_TRUE(fromJsonOp(toJsonOp()));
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

} // namespace

TEST(DvrEventsRegistration, ElevenTypesInTableOrder)
{
    RecordingManager manager;
    registerDvrEventsMessages(&manager);
    registerDvrEventsMessages(nullptr); // no manager: nothing happens
    const std::pair<const char*, const char*> expected[] = {
        { "DvrEventNotify", "{4CF93334-9F69-46F3-AB7E-CFFA26556093}" },
        { "DvrEventErrorNotify", "{DC087180-83AD-42E3-8FE7-A9EF3AE6C80C}" },
        { "DvrEventBrowse", "{E4F17D43-DA38-47E5-BBF1-271D2BB0A743}" },
        { "DvrEventGetStatus", "{5CB1F100-C79A-4004-B2D3-07D28FE67028}" },
        { "DvrEventGetErrors", "{DF7B8AF4-A533-40BF-A13C-8B78D104B9C1}" },
        { "DvrEventGetServer", "{F293737B-477C-4658-91A5-152362A2F12E}" },
        { "DvrEventSetServer", "{67EB9D10-874E-47DA-88AC-A02F7C0E9FC1}" },
        { "DvrEventGetMyIPAddr", "{C8844E9B-29FF-4136-8052-BF218F484404}" },
        { "DvrSetSchedulerEvent", "{BF64F95B-A790-4BB0-AD0C-37CE6A89228B}" },
        { "DvrGetSchedulerEvent", "{B471A8CE-35B1-4F96-A97F-688BDC5EBBF2}" },
        { "DvrCrashReport", "{83D023A4-ED0A-4D59-933F-9F917D7E063E}" },
    };
    ASSERT_EQ(manager.entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].first);
        const auto& e = manager.entries[i];
        EXPECT_EQ(e.name, expected[i].first);
        EXPECT_EQ(e.iid, QGuid(expected[i].second));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(e.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), expected[i].first);
        EXPECT_EQ(*object->interfaceId(), e.iid);
        EXPECT_EQ(object->isCommand(), i >= 2);
        const bool configuration = e.name == "DvrEventSetServer" || e.name == "DvrSetSchedulerEvent";
        EXPECT_EQ(object->auditFlags(), configuration ? 1 : 0);
        EXPECT_EQ(object->auditValue(), 0);
    }
}

TEST_F(DvrEventsMessages, EveryTypeRoundTripsInEachEncoding) { { SCOPED_TRACE("DvrEventNotify");
roundTripNotification(make<IfDvrEventNotify>("DvrEventNotify"), make<IfDvrEventNotify>("DvrEventNotify"));
}
{
    SCOPED_TRACE("DvrEventErrorNotify");
    roundTripNotification(make<IfDvrEventErrorNotify>("DvrEventErrorNotify"),
        make<IfDvrEventErrorNotify>("DvrEventErrorNotify"));
}
#define Q_ROUND_TRIP_CMD(Name)                                                                               \
    {                                                                                                        \
        SCOPED_TRACE(#Name);                                                                                 \
        roundTripCommand(make<If##Name>(#Name), make<If##Name>(#Name));                                      \
    }
Q_ROUND_TRIP_CMD(DvrEventBrowse)
Q_ROUND_TRIP_CMD(DvrEventGetStatus)
Q_ROUND_TRIP_CMD(DvrEventGetErrors)
Q_ROUND_TRIP_CMD(DvrEventGetServer)
Q_ROUND_TRIP_CMD(DvrEventSetServer)
Q_ROUND_TRIP_CMD(DvrEventGetMyIPAddr)
Q_ROUND_TRIP_CMD(DvrSetSchedulerEvent)
Q_ROUND_TRIP_CMD(DvrGetSchedulerEvent)
Q_ROUND_TRIP_CMD(DvrCrashReport)
#undef Q_ROUND_TRIP_CMD
}

TEST_F(DvrEventsMessages, NewMessagesHoldTheirDefaults)
{
    auto browse = make<IfDvrEventBrowse>("DvrEventBrowse");
    ASSERT_TRUE(browse);
    EXPECT_EQ(browse->req().limit, 50);
    EXPECT_EQ(browse->req().source, -1);
    EXPECT_TRUE(browse->req().types.isEmpty());
    EXPECT_TRUE(browse->req().severities.isEmpty());
    EXPECT_EQ(browse->requestSize(), 44);

    auto scheduler = make<IfDvrGetSchedulerEvent>("DvrGetSchedulerEvent");
    ASSERT_TRUE(scheduler);
    EXPECT_EQ(scheduler->res().type, -1);
    EXPECT_EQ(scheduler->res().severity, -1);
    EXPECT_EQ(scheduler->res().source, -1);
    auto set = make<IfDvrSetSchedulerEvent>("DvrSetSchedulerEvent");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->req().type, -1);
    EXPECT_EQ(set->req().severity, -1);
    EXPECT_EQ(set->req().source, -1);

    auto status = make<IfDvrEventGetStatus>("DvrEventGetStatus");
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->req().messages);
    EXPECT_EQ(status->requestSize(), 1);

    // A reset event: 92 bytes, source -1 after five int64 and two empty strings.
    QDvrEvent event;
    event.time1 = 5;
    event.clear();
    const QByteArray bytes = QBinIoWriter::toBytes(event);
    ASSERT_EQ(bytes.size(), 92);
    EXPECT_EQ(bytes.mid(48, 4), QByteArray(4, '\xff'));
    EXPECT_EQ(bytes.count('\0'), 88);
    event.message = "abc";
    EXPECT_EQ(binSize(event), 98);
}

TEST_F(DvrEventsMessages, ShortBinaryInputKeepsTheDefaults)
{
    auto browse = make<IfDvrEventBrowse>("DvrEventBrowse");
    const QByteArray none;
    QBinIoReader empty(none);
    ASSERT_TRUE(browse->readRequest(empty));
    EXPECT_EQ(browse->req().limit, 50);
    EXPECT_EQ(browse->req().source, -1);

    auto scheduler = make<IfDvrGetSchedulerEvent>("DvrGetSchedulerEvent");
    QBinIoReader empty2(none);
    ASSERT_TRUE(scheduler->readResponse(empty2));
    EXPECT_EQ(scheduler->res().type, -1);

    // A notification whose bytes end right after the event, or right after the event's message.
    QDvrEventNotifyData data = filled<QDvrEventNotifyData>();
    const QByteArray full = QBinIoWriter::toBytes(data);
    const qint64 eventSize = binSize(data.event);
    const qint64 afterMessage = eventSize - 8 - 8 - binSize(data.event.data);
    for (qint64 cut : { eventSize, afterMessage }) {
        SCOPED_TRACE(cut);
        auto notify = make<IfDvrEventNotify>("DvrEventNotify");
        const QByteArray part = full.left(int(cut));
        QBinIoReader reader(part);
        ASSERT_TRUE(notify->readData(reader));
        EXPECT_EQ(notify->data().event.message, data.event.message);
        EXPECT_TRUE(notify->data().password.isEmpty());
        if (cut == afterMessage) {
            EXPECT_EQ(notify->data().event.value, 0);
            EXPECT_EQ(notify->data().event.flags, 0);
            EXPECT_TRUE(notify->data().event.data.isEmpty());
        } else {
            EXPECT_EQ(notify->data().event.data, data.event.data);
        }
    }
    // One byte into the password's count is refused.
    auto notify = make<IfDvrEventNotify>("DvrEventNotify");
    const QByteArray inside = full.left(int(eventSize + 1));
    QBinIoReader reader(inside);
    EXPECT_FALSE(notify->readData(reader));
}

TEST_F(DvrEventsMessages, ErrorNotifyCarriesNothing)
{
    auto notify = make<IfDvrEventErrorNotify>("DvrEventErrorNotify");
    ASSERT_TRUE(notify);
    EXPECT_EQ(notify->dataSize(), 0);
    QByteArray text;
    {
        QXmlStreamWriter stream(&text);
        QXmlIoWriter writer(&stream);
        notify->writeDataXml(writer);
    }
    EXPECT_EQ(text, "<DvrEventErrorNotifyData/>");
    EXPECT_TRUE(
        toXml(QDvrEventErrorNotifyData(), true).startsWith("<dvr_events_messages:DvrEventErrorNotifyData "));
    EXPECT_EQ(notify->dataToJson(), QJsonValue(QJsonObject()));
    EXPECT_TRUE(notify->dataFromJson(QJsonValue(7)));
}

TEST(DvrEventsRecords, XmlNamesAndStrictness)
{
    QDvrEventBrowseRes res;
    res.events = { QDvrEvent() };
    const QByteArray x = toXml(res);
    EXPECT_TRUE(x.startsWith("<DvrEventBrowseRes><events><item><id>0</id><time1>0</time1>")) << x.constData();
    EXPECT_TRUE(x.contains("<source>-1</source>"));
    EXPECT_TRUE(
        x.contains("<message></message><value>0</value><flags>0</flags><data></data></item></events>"));

    QDvrGetSchedulerEventRes scheduler;
    scheduler.dvrList = { { "d1", "One" } };
    EXPECT_TRUE(toXml(scheduler).contains("<dvrList><item><id>d1</id><name>One</name></item></dvrList>"));

    QDvrEventGetStatusRes status;
    status.status.state = { { "SystemUptimeHours", "12" } };
    EXPECT_TRUE(
        toXml(status).contains("<status><id></id><schema></schema><state><item><key>SystemUptimeHours</key>"
                             "<value>12</value></item></state><errors/></status>"));
    EXPECT_TRUE(toXml(QDvrEventGetErrorsRes()).contains("<list/>"));

    // An event without value and flags does not read.
    QByteArray noValue = toXml(QDvrEvent());
    noValue.replace("<value>0</value><flags>0</flags>", "");
    QDvrEvent event;
    EXPECT_FALSE(fromXml(noValue, event));

    // 64-bit values survive XML and binary.
    QDvrCrashReportReq crash;
    crash.id = qint64(1) << 33;
    crash.timestamp = 1700000000123;
    crash.log = QByteArray("\0\0x", 3);
    QDvrCrashReportReq back;
    ASSERT_TRUE(fromXml(toXml(crash), back));
    EXPECT_EQ(back.timestamp, crash.timestamp);
    EXPECT_EQ(back.log, crash.log);
    QByteArray bytes = QBinIoWriter::toBytes(crash);
    QBinIoReader reader(bytes);
    QDvrCrashReportReq fromBin;
    ASSERT_TRUE(reader.read(fromBin));
    EXPECT_EQ(fromBin.id, crash.id);
}

TEST(DvrEventsRecords, JsonFailuresStopWhereTheyMeetTheBadKey)
{
    QJsonObject o = toJson(filled<QDvrEvent>());
    o.remove("data");
    QDvrEvent event;
    EXPECT_FALSE(fromJson(o, event));
    EXPECT_EQ(event.sourceName, filled<QDvrEvent>().sourceName);
    EXPECT_EQ(event.flags, filled<QDvrEvent>().flags);
    EXPECT_TRUE(event.data.isEmpty());

    QJsonObject notify { { "event", o }, { "password", "p" } };
    QDvrEventNotifyData data;
    EXPECT_FALSE(fromJson(notify, data));
    EXPECT_TRUE(data.password.isEmpty());

    QDvrStatus status;
    EXPECT_FALSE(
        fromJson(QJsonObject { { "id", "i" }, { "schema", "s" },
                     { "state", QJsonObject { { "SystemUptimeHours", "12" } } }, { "errors", QJsonArray() } },
            status));
    EXPECT_EQ(status.schema, "s");
    // The lone pair is wrapped in QJsonValue: clang copies QJsonArray { QJsonArray { … } } where gcc nests it.
    EXPECT_TRUE(fromJson(QJsonObject { { "id", "i" }, { "schema", "s" },
                             { "state", QJsonArray { QJsonValue(QJsonArray { "SystemUptimeHours", "12" }) } },
                             { "errors", QJsonArray() } },
        status));
    EXPECT_EQ(status.state.value("SystemUptimeHours"), "12");

    QDvrEventGetErrorsRes errors;
    errors.list = { QDvrEvent() };
    EXPECT_TRUE(fromJson(QJsonObject { { "list", QJsonArray() } }, errors));
    EXPECT_TRUE(errors.list.isEmpty());

    QDvrEvent late;
    late.time1 = 1700000000123;
    late.value = qint64(1) << 40;
    QDvrEvent lateBack;
    ASSERT_TRUE(fromJson(toJson(late), lateBack));
    EXPECT_EQ(lateBack.time1, late.time1);
    EXPECT_EQ(lateBack.value, late.value);
}

namespace {
using MessageTestKit::LeBytes;

// One event with a distinct value in every field, so that two fields of one width swapped show.
QDvrEvent goldenEvent(int n)
{
    QDvrEvent e;
    e.id = 0x0102030405060708 + n;
    e.time1 = 0x1112131415161718 + n;
    e.time2 = 0x2122232425262728 + n;
    e.localTime1 = 0x3132333435363738 + n;
    e.localTime2 = 0x4142434445464748 + n;
    e.dvrId = QStringLiteral("srv%1").arg(n);
    e.sourceType = QStringLiteral("video");
    e.source = 5 + n;
    e.sourceName = QString::fromUtf8("Gate \xc3\xa9");
    e.user = QStringLiteral("anna@10.0.0.5");
    e.type = 77 + n;
    e.severity = 3;
    e.message = QStringLiteral("Disk full");
    e.value = 0x5152535455565758 + n;
    e.flags = 0x6162636465666768 + n;
    e.data = QStringLiteral("Cmd");
    return e;
}

// The same event spelled out by hand in its binary order.
LeBytes& goldenEventBytes(LeBytes& b, int n)
{
    return b.i64(0x0102030405060708 + n)
        .i64(0x1112131415161718 + n)
        .i64(0x2122232425262728 + n)
        .i64(0x3132333435363738 + n)
        .i64(0x4142434445464748 + n)
        .str(QStringLiteral("srv%1").arg(n))
        .str(QStringLiteral("video"))
        .i32(5 + n)
        .str(QString::fromUtf8("Gate \xc3\xa9"))
        .str(QStringLiteral("anna@10.0.0.5"))
        .i32(77 + n)
        .i32(3)
        .str(QStringLiteral("Disk full"))
        .i64(0x5152535455565758 + n)
        .i64(0x6162636465666768 + n)
        .str(QStringLiteral("Cmd"));
}

QByteArray eventBytes(int n)
{
    LeBytes b;
    return goldenEventBytes(b, n);
}

// The codec writes the hand-built bytes, and reading them gives the record back.
template <class R> void expectGolden(const R& record, const QByteArray& golden)
{
    EXPECT_EQ(QBinIoWriter::toBytes(record).toHex(' ').toStdString(), golden.toHex(' ').toStdString());
    EXPECT_EQ(binSize(record), golden.size());
    R read;
    ASSERT_TRUE(fromBinary(golden, read));
    EXPECT_EQ(toJson(read), toJson(record));
}
} // namespace

TEST(DvrEventsRecords, GoldenBytesOfEveryShape)
{
    {
        SCOPED_TRACE("QDvrEvent");
        expectGolden(goldenEvent(0), eventBytes(0));
    }
    {
        SCOPED_TRACE("QDvrEventNotifyData");
        QDvrEventNotifyData r;
        r.event = goldenEvent(1);
        r.password = QStringLiteral("pw");
        LeBytes b;
        goldenEventBytes(b, 1).str(QStringLiteral("pw"));
        expectGolden(r, b.bytes());
    }
    {
        SCOPED_TRACE("QDvrEventBrowseReq");
        QDvrEventBrowseReq r;
        r.time1 = 0x0a0b0c0d0e0f1011;
        r.time2 = 0x1a1b1c1d1e1f2021;
        r.types = { 11, 12 };
        r.severities = { 2 };
        r.source = 9;
        r.user = QStringLiteral("bob");
        r.objectIds = QStringList { QStringLiteral("video.1"), QStringLiteral("dev2") };
        r.limit = 500;
        r.masterId = QStringLiteral("m1");
        expectGolden(r,
            LeBytes()
                .i64(0x0a0b0c0d0e0f1011)
                .i64(0x1a1b1c1d1e1f2021)
                .i32(2).i32(11).i32(12)
                .i32(1).i32(2)
                .i32(9)
                .str(QStringLiteral("bob"))
                .i32(2).str(QStringLiteral("video.1")).str(QStringLiteral("dev2"))
                .i32(500)
                .str(QStringLiteral("m1")));
    }
    {
        SCOPED_TRACE("QDvrEventBrowseRes");
        QDvrEventBrowseRes r;
        r.events = { goldenEvent(2), goldenEvent(3) };
        r.overflow = true;
        LeBytes b;
        b.i32(2);
        goldenEventBytes(b, 2);
        goldenEventBytes(b, 3).flag(true);
        expectGolden(r, b.bytes());
    }
    {
        SCOPED_TRACE("QDvrEventGetStatusReq");
        QDvrEventGetStatusReq r;
        r.messages = true;
        expectGolden(r, LeBytes().flag(true));
    }
    {
        SCOPED_TRACE("QDvrEventGetStatusRes");
        QDvrEventGetStatusRes r;
        r.status.id = QStringLiteral("srv9");
        r.status.schema = QStringLiteral("<s/>");
        r.status.state = { { QStringLiteral("disk"), QStringLiteral("ok") }, { QStringLiteral("cpu"), QStringLiteral("12") } };
        r.status.errors = { goldenEvent(4) };
        LeBytes b;
        b.str(QStringLiteral("srv9"))
            .str(QStringLiteral("<s/>"))
            .i32(2)
            .str(QStringLiteral("cpu")).str(QStringLiteral("12")) // ascending keys
            .str(QStringLiteral("disk")).str(QStringLiteral("ok"))
            .i32(1);
        goldenEventBytes(b, 4);
        expectGolden(r, b.bytes());
    }
    {
        SCOPED_TRACE("QDvrEventGetErrorsRes");
        QDvrEventGetErrorsRes r;
        r.list = { goldenEvent(5) };
        LeBytes b;
        b.i32(1);
        goldenEventBytes(b, 5);
        expectGolden(r, b.bytes());
    }
    {
        SCOPED_TRACE("QDvrEventGetServerRes and QDvrEventSetServerReq");
        QDvrEventGetServerRes get;
        get.interfaceAddr = QStringLiteral("10.1.2.3");
        get.port = 6543;
        get.password = QStringLiteral("secret");
        const QByteArray golden
            = LeBytes().str(QStringLiteral("10.1.2.3")).i32(6543).str(QStringLiteral("secret"));
        expectGolden(get, golden);
        QDvrEventSetServerReq set;
        set.interfaceAddr = get.interfaceAddr;
        set.port = get.port;
        set.password = get.password;
        expectGolden(set, golden);
    }
    {
        SCOPED_TRACE("QDvrEventGetMyIPAddrRes");
        QDvrEventGetMyIPAddrRes r;
        r.address = QStringLiteral("192.0.2.44");
        expectGolden(r, LeBytes().str(QStringLiteral("192.0.2.44")));
    }
    {
        SCOPED_TRACE("QDvrSetSchedulerEventReq");
        QDvrSetSchedulerEventReq r;
        r.taskId = QStringLiteral("t1");
        r.eventId = QStringLiteral("e22");
        r.deviceId = QStringLiteral("dev333");
        r.type = 41;
        r.severity = 2;
        r.source = 17;
        r.user = QStringLiteral("u");
        r.dvrId = QStringLiteral("srv5");
        r.message = QStringLiteral("full");
        expectGolden(r,
            LeBytes()
                .str(QStringLiteral("t1"))
                .str(QStringLiteral("e22"))
                .str(QStringLiteral("dev333"))
                .i32(41)
                .i32(2)
                .i32(17)
                .str(QStringLiteral("u"))
                .str(QStringLiteral("srv5"))
                .str(QStringLiteral("full")));
    }
    {
        SCOPED_TRACE("QDvrGetSchedulerEventReq");
        QDvrGetSchedulerEventReq r;
        r.taskId = QStringLiteral("t7");
        r.eventId = QStringLiteral("e88");
        expectGolden(r, LeBytes().str(QStringLiteral("t7")).str(QStringLiteral("e88")));
    }
    {
        SCOPED_TRACE("QDvrGetSchedulerEventRes");
        QDvrGetSchedulerEventRes r;
        r.type = 43;
        r.severity = 1;
        r.source = 19;
        r.user = QStringLiteral("uu");
        r.dvrId = QStringLiteral("srv6");
        r.dvrList = { { QStringLiteral("a1"), QStringLiteral("Alpha") }, { QStringLiteral("b2"), QStringLiteral("Beta") } };
        r.message = QStringLiteral("msg");
        expectGolden(r,
            LeBytes()
                .i32(43)
                .i32(1)
                .i32(19)
                .str(QStringLiteral("uu"))
                .str(QStringLiteral("srv6"))
                .i32(2)
                .str(QStringLiteral("a1")).str(QStringLiteral("Alpha"))
                .str(QStringLiteral("b2")).str(QStringLiteral("Beta"))
                .str(QStringLiteral("msg")));
    }
    {
        SCOPED_TRACE("QDvrCrashReportReq");
        QDvrCrashReportReq r;
        r.application = QStringLiteral("hux");
        r.version = QStringLiteral("1.2");
        r.build = QStringLiteral("345");
        r.arch = QStringLiteral("x86_64");
        r.id = 0x7172737475767778;
        r.timestamp = 0x0807060504030201;
        r.dvrId = QStringLiteral("srv8");
        r.log = QByteArray("log\0", 4);
        r.miniDump = QByteArray("\xff\xfe", 2);
        r.callStack = QByteArray("frame");
        r.compressed = true;
        expectGolden(r,
            LeBytes()
                .str(QStringLiteral("hux"))
                .str(QStringLiteral("1.2"))
                .str(QStringLiteral("345"))
                .str(QStringLiteral("x86_64"))
                .i64(0x7172737475767778)
                .i64(0x0807060504030201)
                .str(QStringLiteral("srv8"))
                .data(QByteArray("log\0", 4))
                .data(QByteArray("\xff\xfe", 2))
                .data(QByteArray("frame"))
                .flag(true));
    }
    // The records without fields are empty.
    EXPECT_TRUE(QBinIoWriter::toBytes(QDvrEventErrorNotifyData()).isEmpty());
    EXPECT_TRUE(QBinIoWriter::toBytes(QDvrEventGetErrorsReq()).isEmpty());
    EXPECT_TRUE(QBinIoWriter::toBytes(QDvrCrashReportRes()).isEmpty());
}
