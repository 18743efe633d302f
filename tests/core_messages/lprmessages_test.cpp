#include "lpr/qlprmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"

#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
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

#include <functional>
#include <memory>
#include <vector>

namespace {

using MessageTestKit::fromBinary;
using MessageTestKit::fromXml;
using MessageTestKit::toXml;

// Sets every field of a record, nested ones included, to a value that differs from its default.
struct LprFill : MessageTestKit::FillBase<LprFill>
{
    using FillBase::set;

    void set(qint32& v) { v = 3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; } // beyond 32 bits, exact in a double
    void set(bool& v) { v = !v; }
    void set(QString& v) { v = QString::fromUtf8("P%1 \xc3\xa9<&>").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\0\xff\x0a", 3) + QByteArray::number(seed++); }
};

template <class T> T filled() { return MessageTestKit::filledWith<T, LprFill>(); }

using Bytes = MessageTestKit::LeBytes;

// Runs a program over files and answers its exit code; its output goes to out.
int runTool(const QString& program, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (out)
        *out = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

using LprRecordingManager = MessageTestKit::RecordingManager;

const std::pair<const char*, const char*> kTable[] = {
    { "LprEventNotify", "{C14BFDFA-05FC-46D3-8B64-D90183933450}" },
    { "LprEventEndNotify", "{E9B95203-8407-4D12-A9A0-1D29D9C07B01}" },
    { "LprQuery", "{98BA8C9F-D7A6-4555-97EA-50AAD3880EA6}" },
    { "LprQueryEx", "{FD8A05BB-B5A9-42DD-B140-4C1FED98360A}" },
    { "LprGetDetails", "{4736A8AC-AC34-46D2-BE23-8AD972E5780D}" },
    { "LprGetLinkedEvent", "{278F9A51-9042-4680-89EE-720F60F38F43}" },
    { "LprSetConfig", "{A8665A79-3FCF-4DDF-BBFC-33936DF27410}" },
    { "LprGetConfig", "{A0F2D2DF-B796-43EF-86BE-046105787E82}" },
    { "LprSetEventDetectionActive", "{49A8E72A-B730-4AFA-9E3A-0E6BCA8A7308}" },
    { "LprSetSchedulerEvent", "{0F9FB3B4-F1BE-4EB0-82EE-4355717B07F8}" },
    { "LprGetSchedulerEvent", "{DC030EDA-8B49-496D-85D3-8333743482A7}" },
    { "LprSetSchedulerAction", "{2651178D-BA53-4871-84E1-A60C8851F24B}" },
    { "LprGetSchedulerAction", "{1756FC8C-7509-4B97-A862-1977020253D2}" },
    { "LprSetNumberOkConfig", "{F37EC76E-2AB8-45A2-934E-E0D1285BBA91}" },
    { "LprGetNumberOkConfig", "{5FBE6339-0387-4AB6-8DDC-EBD9F27C65AE}" },
};

// One record of a message through that message's own operations.
struct Side
{
    std::function<qint64()> size;
    std::function<bool(QBinIoWriter&)> writeBin;
    std::function<bool(QBinIoReader&)> readBin;
    std::function<void(QXmlIoWriter&)> writeXml;
    std::function<bool(QXmlIoReader&)> readXml;
    std::function<QJsonValue()> toJsonOp;
    std::function<bool(const QJsonValue&)> fromJsonOp;
};

QByteArray sideXml(const Side& side, bool qualified)
{
    QByteArray text;
    QXmlStreamWriter stream(&text);
    QXmlIoWriter writer(&stream, qualified);
    side.writeXml(writer);
    return text;
}

template <class R> void roundTrip(const R& in, R& out, const Side& a, const Side& b)
{
    const QJsonObject expected = toJson(in);
    {
        QBinIoWriter w(a.size());
        ASSERT_TRUE(a.writeBin(w));
        EXPECT_EQ(w.remaining(), 0);
        const QByteArray bytes = w.bytes();
        out.clear();
        QBinIoReader r(bytes);
        ASSERT_TRUE(b.readBin(r));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(toJson(out), expected);
    }
    for (bool qualified : { false, true }) {
        SCOPED_TRACE(qualified ? "qualified xml" : "xml");
        const QByteArray text = sideXml(a, qualified);
        out.clear();
        QXmlStreamReader stream(text);
        QXmlIoReader reader(&stream);
        ASSERT_TRUE(b.readXml(reader)) << text.constData();
        EXPECT_EQ(toJson(out), expected);
    }
    {
        out.clear();
        ASSERT_TRUE(b.fromJsonOp(a.toJsonOp()));
        EXPECT_EQ(toJson(out), expected);
    }
}

template <class I> Side requestSide(I* m)
{
    return { [m] { return m->requestSize(); }, [m](QBinIoWriter& w) { return m->writeRequest(w); },
        [m](QBinIoReader& r) { return m->readRequest(r); }, [m](QXmlIoWriter& w) { m->writeRequestXml(w); },
        [m](QXmlIoReader& r) { return m->readRequestXml(r); }, [m] { return m->requestToJson(); },
        [m](const QJsonValue& v) { return m->requestFromJson(v); } };
}

template <class I> Side responseSide(I* m)
{
    return { [m] { return m->responseSize(); }, [m](QBinIoWriter& w) { return m->writeResponse(w); },
        [m](QBinIoReader& r) { return m->readResponse(r); }, [m](QXmlIoWriter& w) { m->writeResponseXml(w); },
        [m](QXmlIoReader& r) { return m->readResponseXml(r); }, [m] { return m->responseToJson(); },
        [m](const QJsonValue& v) { return m->responseFromJson(v); } };
}

template <class I> Side dataSide(I* m)
{
    return { [m] { return m->dataSize(); }, [m](QBinIoWriter& w) { return m->writeData(w); },
        [m](QBinIoReader& r) { return m->readData(r); }, [m](QXmlIoWriter& w) { m->writeDataXml(w); },
        [m](QXmlIoReader& r) { return m->readDataXml(r); }, [m] { return m->dataToJson(); },
        [m](const QJsonValue& v) { return m->dataFromJson(v); } };
}

class LprMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerLprMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }

    template <class I> QIfPtr<I> make(const char* name)
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<I>::adopt(out);
    }
    template <class I> QIfPtr<I> makeById()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }

    // Every type filled and round-tripped; each written side is handed to the visitor as well.
    void forEveryType(const std::function<void(const char*, const char*, const Side&)>& written);

    FakeApp m_app;
    QIoManager m_manager;
};

template <class I>
void commandType(LprMessages* test, QIfPtr<I> a, QIfPtr<I> b, const char* name,
    const std::function<void(const char*, const char*, const Side&)>& written)
{
    SCOPED_TRACE(name);
    ASSERT_TRUE(a && b);
    a->req() = filled<typename I::Request>();
    a->res() = filled<typename I::Response>();
    {
        SCOPED_TRACE("request");
        roundTrip(a->req(), b->req(), requestSide(a.get()), requestSide(b.get()));
    }
    {
        SCOPED_TRACE("response");
        roundTrip(a->res(), b->res(), responseSide(a.get()), responseSide(b.get()));
    }
    written(name, "request", requestSide(a.get()));
    written(name, "response", responseSide(a.get()));
}

template <class I>
void notificationType(QIfPtr<I> a, QIfPtr<I> b, const char* name,
    const std::function<void(const char*, const char*, const Side&)>& written)
{
    SCOPED_TRACE(name);
    ASSERT_TRUE(a && b);
    a->data() = filled<typename I::DataType>();
    roundTrip(a->data(), b->data(), dataSide(a.get()), dataSide(b.get()));
    written(name, "data", dataSide(a.get()));
}

void LprMessages::forEveryType(const std::function<void(const char*, const char*, const Side&)>& written)
{
    // Created by name for one side and by identifier for the other.
    notificationType(
        make<IfLprEventNotify>("LprEventNotify"), makeById<IfLprEventNotify>(), "LprEventNotify", written);
    notificationType(make<IfLprEventEndNotify>("LprEventEndNotify"), makeById<IfLprEventEndNotify>(),
        "LprEventEndNotify", written);
#define Q_LPR_CMD(Name) commandType(this, make<If##Name>(#Name), makeById<If##Name>(), #Name, written);
    Q_LPR_CMD(LprQuery)
    Q_LPR_CMD(LprQueryEx)
    Q_LPR_CMD(LprGetDetails)
    Q_LPR_CMD(LprGetLinkedEvent)
    Q_LPR_CMD(LprSetConfig)
    Q_LPR_CMD(LprGetConfig)
    Q_LPR_CMD(LprSetEventDetectionActive)
    Q_LPR_CMD(LprSetSchedulerEvent)
    Q_LPR_CMD(LprGetSchedulerEvent)
    Q_LPR_CMD(LprSetSchedulerAction)
    Q_LPR_CMD(LprGetSchedulerAction)
    Q_LPR_CMD(LprSetNumberOkConfig)
    Q_LPR_CMD(LprGetNumberOkConfig)
#undef Q_LPR_CMD
}

} // namespace

TEST(LprRegistration, FifteenTypesInTableOrderWithTheirAuditFlags)
{
    LprRecordingManager manager;
    registerLprMessages(&manager);
    registerLprMessages(nullptr); // no manager: nothing happens
    ASSERT_EQ(manager.entries.size(), std::size(kTable));
    for (size_t i = 0; i < std::size(kTable); ++i) {
        SCOPED_TRACE(kTable[i].first);
        const auto& e = manager.entries[i];
        EXPECT_EQ(e.name, kTable[i].first);
        EXPECT_EQ(e.iid, QGuid(kTable[i].second));
        IfMsgBase* msg = nullptr;
        ASSERT_TRUE(e.allocator->create(&msg, nullptr));
        auto object = QIfPtr<IfMsgBase>::adopt(msg);
        EXPECT_STREQ(object->name(), kTable[i].first);
        EXPECT_EQ(*object->interfaceId(), e.iid);
        EXPECT_EQ(object->isCommand(), i >= 2);
        const bool configuration = e.name == "LprSetConfig" || e.name == "LprSetSchedulerEvent"
            || e.name == "LprSetSchedulerAction" || e.name == "LprSetNumberOkConfig";
        EXPECT_EQ(object->auditFlags(), configuration ? 1 : 0);
        EXPECT_EQ(object->auditValue(), 0);
    }
}

TEST_F(LprMessages, RegistryCreatesEveryTypeByIdentifierAndName)
{
    QByteArrayList names = m_manager.names();
    EXPECT_EQ(names.size(), int(std::size(kTable)));
    // A second registration keeps the first allocators and adds nothing.
    registerLprMessages(&m_manager);
    EXPECT_EQ(m_manager.names().size(), int(std::size(kTable)));
    for (const auto& entry : kTable) {
        SCOPED_TRACE(entry.first);
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(m_manager.create(entry.first, &byName));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(entry.second), &byId));
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        EXPECT_STREQ(a->name(), entry.first);
        EXPECT_STREQ(b->name(), entry.first);
        EXPECT_EQ(*b->interfaceId(), QGuid(entry.second));
        EXPECT_NE(a.get(), b.get());
    }
}

TEST_F(LprMessages, EveryTypeRoundTripsAndItsXmlAndJsonAreValid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList xmlFiles;
    QByteArray jsonLines;
    QList<QJsonObject> jsonObjects;
    forEveryType([&](const char* name, const char* side, const Side& s) {
        for (bool qualified : { false, true }) {
            const QString path
                = dir.filePath(QStringLiteral("%1_%2_%3.xml").arg(name, side).arg(qualified ? "q" : "p"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(sideXml(s, qualified));
            xmlFiles << path;
        }
        const QJsonObject o = s.toJsonOp().toObject();
        jsonObjects << o;
        jsonLines += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    });
    ASSERT_EQ(xmlFiles.size(), 2 * (2 + 2 * 13));
    EXPECT_EQ(runTool(QStringLiteral("xmllint"), QStringList { QStringLiteral("--noout") } + xmlFiles), 0);

    // jq parses every object as we wrote it; its own re-serialisation reads back to the same values.
    const QString jsonPath = dir.filePath(QStringLiteral("all.json"));
    {
        QFile file(jsonPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jsonLines);
    }
    QByteArray parsed;
    ASSERT_EQ(
        runTool(QStringLiteral("jq"), { QStringLiteral("-c"), QStringLiteral("."), jsonPath }, &parsed), 0);
    const QList<QByteArray> lines = parsed.trimmed().split('\n');
    ASSERT_EQ(lines.size(), jsonObjects.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(QJsonDocument::fromJson(lines[i]).object(), jsonObjects[i]) << lines[i].constData();
}

TEST_F(LprMessages, JqSeesTheValueFormsOfThePlateEvent)
{
    QLprEventNotifyData data;
    data.event.id = qint64(1) << 41;
    data.event.time = 1700000000123;
    data.event.licenceNo = QStringLiteral("AB123CD");
    data.event.plateImg = QByteArray("\x01\x02\x03", 3);
    data.event.screenshots = { QByteArray("x"), QByteArray() };
    data.event.status = 2;
    data.dvrId = QStringLiteral("dvr-1");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("event.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(toJson(data)).toJson());
    }
    QByteArray out;
    ASSERT_EQ(runTool(QStringLiteral("jq"),
                  { QStringLiteral("-r"),
                      QStringLiteral(
                          "[.event.id, .event.time, .event.licenceNo, .event.plateImg, "
                          "(.event.screenshots|length), .event.screenshots[1], .event.status, "
                          ".dvrId, (.event.plateImg|type), .event.exData] | map(tostring) | join(\"|\")"),
                      path },
                  &out),
        0);
    EXPECT_EQ(out.trimmed(), "2199023255552|1700000000123|AB123CD|AQID|2||2|dvr-1|string|");
}

TEST_F(LprMessages, NewMessagesHoldTheirDefaults)
{
    auto query = make<IfLprQuery>("LprQuery");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->req().status, -1);
    EXPECT_TRUE(query->req().plateImg);
    EXPECT_FALSE(query->req().screenshots);
    EXPECT_FALSE(query->req().sortDesc);
    EXPECT_EQ(query->req().limit, 0);
    EXPECT_EQ(query->requestSize(), 73);
    EXPECT_FALSE(query->res().overflow);

    auto queryEx = make<IfLprQueryEx>("LprQueryEx");
    ASSERT_TRUE(queryEx);
    EXPECT_EQ(queryEx->req().status, -1);
    EXPECT_TRUE(queryEx->req().plateImg);
    EXPECT_FALSE(queryEx->req().screenshots);
    EXPECT_EQ(queryEx->req().startAt, 0);
    EXPECT_EQ(queryEx->req().maxEventCount, 0);
    EXPECT_EQ(queryEx->requestSize(), 80);

    auto event = make<IfLprSetSchedulerEvent>("LprSetSchedulerEvent");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->req().status, 0);
    EXPECT_EQ(event->req().source, 0);
    auto getEvent = make<IfLprGetSchedulerEvent>("LprGetSchedulerEvent");
    ASSERT_TRUE(getEvent);
    EXPECT_EQ(getEvent->res().status, 0);
    EXPECT_EQ(getEvent->res().source, 0);

    auto notify = make<IfLprEventNotify>("LprEventNotify");
    ASSERT_TRUE(notify);
    EXPECT_EQ(notify->dataSize(), 76 + 4);
    auto linked = make<IfLprGetLinkedEvent>("LprGetLinkedEvent");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->responseSize(), 76);

    QLprChannelConfig config;
    config.minLetterCount = 1;
    config.mask = "m";
    config.clear();
    EXPECT_EQ(config.additionalSnapshotChannel, -1);
    EXPECT_TRUE(config.plateSnapshot);
    EXPECT_TRUE(config.vehicleSnapshot);
    EXPECT_EQ(config.minLetterCount, 5);
    EXPECT_EQ(config.minRepeatCount, 3);
    EXPECT_EQ(config.maxRepeatCount, 8);
    EXPECT_EQ(config.maxDetectTime, 6);
    EXPECT_EQ(config.dissapearAfter, 3);
    EXPECT_EQ(config.imageContrast, 91);
    EXPECT_EQ(config.options, 1);
    EXPECT_EQ(config.gate, 0);
    EXPECT_EQ(config.input, 0);
    EXPECT_TRUE(config.mask.isEmpty());
}

TEST(LprRecords, GoldenBinaryLayouts)
{
    // A reset channel setting: 72 bytes.
    const QByteArray channel = Bytes()
                                   .i32(0) // number
                                   .i32(0) // direction
                                   .flag(false) // trace
                                   .i32(0) // stream
                                   .i32(-1) // additionalSnapshotChannel
                                   .i32(0) // additionalSnapshotStream
                                   .flag(false) // openGate
                                   .i32(0) // gate
                                   .flag(false) // videoResize
                                   .data({}) // mask
                                   .flag(false) // detectMotion
                                   .flag(false) // detectInput
                                   .i32(0) // input
                                   .flag(true) // plateSnapshot
                                   .flag(true) // vehicleSnapshot
                                   .flag(false) // detectEvent
                                   .i32(5)
                                   .i32(3)
                                   .i32(8)
                                   .i32(6)
                                   .i32(3) // dissapearAfter
                                   .str({}) // ignoreWildcards
                                   .i32(91)
                                   .i32(1)
                                   .b;
    ASSERT_EQ(channel.size(), 72);
    EXPECT_EQ(QBinIoWriter::toBytes(QLprChannelConfig()), channel);

    // A reset plate event is 76 zero bytes.
    EXPECT_EQ(QBinIoWriter::toBytes(QLprEvent()), QByteArray(76, '\0'));

    QLprQueryReq query;
    query.time1 = 1;
    query.time2 = 2;
    query.arriveTime1 = 3;
    query.arriveTime2 = qint64(1) << 35;
    query.licenceNo = QStringLiteral("A%");
    query.fuzzyMatch = true;
    query.direction = 2;
    query.sources = { 7 };
    query.owner = 9;
    query.status = -2;
    query.notLeft = true;
    query.stayedLongerThan = 3600000;
    query.limit = 30;
    query.plateImg = false;
    query.screenshots = true;
    query.sortDesc = true;
    const QByteArray queryBytes = Bytes()
                                      .i64(1)
                                      .i64(2)
                                      .i64(3)
                                      .i64(qint64(1) << 35)
                                      .str(QStringLiteral("A%"))
                                      .flag(true)
                                      .i32(2)
                                      .i32(1)
                                      .i32(7) // sources
                                      .i32(0) // regions
                                      .i64(9)
                                      .i32(-2)
                                      .flag(true)
                                      .i32(3600000)
                                      .i32(30)
                                      .flag(false)
                                      .flag(true)
                                      .flag(true)
                                      .b;
    EXPECT_EQ(queryBytes.size(), 73 + 2 * 2 + 4);
    EXPECT_EQ(binSize(query), queryBytes.size());
    EXPECT_EQ(QBinIoWriter::toBytes(query), queryBytes);
    QLprQueryReq queryBack;
    ASSERT_TRUE(fromBinary(queryBytes, queryBack));
    EXPECT_EQ(toJson(queryBack), toJson(query));

    // The browser's first page, as it stores a saved search: 80 bytes plus the variable parts.
    QLprQueryExReq page;
    page.startAt = -1;
    page.maxEventCount = 100;
    page.sources = { 0, 2 };
    const QByteArray pageBytes = Bytes()
                                     .i64(-1)
                                     .i32(100)
                                     .i64(0)
                                     .i64(0)
                                     .i64(0)
                                     .i64(0)
                                     .str({})
                                     .flag(false)
                                     .i32(0)
                                     .i32(2)
                                     .i32(0)
                                     .i32(2)
                                     .i32(0) // regions
                                     .i64(0)
                                     .i32(-1)
                                     .flag(false)
                                     .i32(0)
                                     .flag(true)
                                     .flag(false)
                                     .b;
    EXPECT_EQ(pageBytes.size(), 80 + 8);
    EXPECT_EQ(QBinIoWriter::toBytes(page), pageBytes);

    // The detection switch is exactly the channel and one byte.
    QLprSetEventDetectionActiveReq active;
    active.channel = 0x01020304;
    active.active = true;
    EXPECT_EQ(QBinIoWriter::toBytes(active), QByteArray("\x04\x03\x02\x01\x01", 5));

    // Query results end with the one-byte overflow or the four-byte total.
    QLprQueryRes res;
    res.events = { QLprEvent() };
    res.overflow = true;
    EXPECT_EQ(QBinIoWriter::toBytes(res), Bytes().i32(1).b + QByteArray(76, '\0') + QByteArray(1, '\1'));
    QLprQueryExRes resEx;
    resEx.events = { QLprEvent() };
    resEx.totalCount = 250;
    EXPECT_EQ(QBinIoWriter::toBytes(resEx), Bytes().i32(1).b + QByteArray(76, '\0') + Bytes().i32(250).b);

    // devicesInfo leads the event item's answer and closes the action item's.
    QLprDeviceInfo device;
    device.id = QStringLiteral("d");
    device.cameras = { 1 };
    device.cameraNames = QStringList { QStringLiteral("c") };
    const QByteArray deviceBytes = Bytes().str("d").str({}).i32(1).i32(1).i32(1).str("c").b;
    QGetLprSchedulerEventRes eventRes;
    eventRes.devicesInfo = { device };
    eventRes.deviceId = QStringLiteral("x");
    eventRes.status = -1;
    EXPECT_EQ(QBinIoWriter::toBytes(eventRes),
        Bytes().i32(1).b + deviceBytes + Bytes().str("x").str({}).i32(0).i64(0).i32(0).i32(-1).b);
    QLprGetSchedulerActionRes actionRes;
    actionRes.deviceId = QStringLiteral("x");
    actionRes.channel = 4;
    actionRes.devicesInfo = { device };
    EXPECT_EQ(QBinIoWriter::toBytes(actionRes), Bytes().str("x").i32(4).i32(1).b + deviceBytes);
}

TEST_F(LprMessages, ShortBinaryInputKeepsTheDefaults)
{
    // The four times alone are a complete prefix.
    auto query = make<IfLprQuery>("LprQuery");
    const QByteArray times = Bytes().i64(10).i64(20).i64(30).i64(40).b;
    QBinIoReader timesReader(times);
    ASSERT_TRUE(query->readRequest(timesReader));
    EXPECT_EQ(query->req().arriveTime2, 40);
    EXPECT_TRUE(query->req().licenceNo.isEmpty());
    EXPECT_EQ(query->req().status, -1);
    EXPECT_TRUE(query->req().plateImg);
    // Two bytes into the plate's count are refused.
    auto cut = make<IfLprQuery>("LprQuery");
    const QByteArray inside = times + QByteArray(2, '\0');
    QBinIoReader insideReader(inside);
    EXPECT_FALSE(cut->readRequest(insideReader));

    // An empty body reads as a fresh record, for records with and without fields.
    const QByteArray none;
    auto queryEx = make<IfLprQueryEx>("LprQueryEx");
    QBinIoReader empty(none);
    ASSERT_TRUE(queryEx->readRequest(empty));
    EXPECT_EQ(queryEx->req().status, -1);
    auto config = make<IfLprGetConfig>("LprGetConfig");
    const QByteArray junk("\xff\xff\xff", 3);
    QBinIoReader junkReader(junk);
    EXPECT_TRUE(config->readRequest(junkReader));
    EXPECT_EQ(config->requestSize(), 0);

    // A notification that ends right after the event's status keeps exData and dvrId empty.
    const QLprEventNotifyData data = filled<QLprEventNotifyData>();
    const QByteArray full = QBinIoWriter::toBytes(data);
    const int afterStatus = int(binSize(data.event) - binSize(data.event.exData));
    {
        auto notify = make<IfLprEventNotify>("LprEventNotify");
        const QByteArray part = full.left(afterStatus);
        QBinIoReader reader(part);
        ASSERT_TRUE(notify->readData(reader));
        EXPECT_EQ(notify->data().event.status, data.event.status);
        EXPECT_EQ(notify->data().event.screenshots, data.event.screenshots);
        EXPECT_TRUE(notify->data().event.exData.isEmpty());
        EXPECT_TRUE(notify->data().dvrId.isEmpty());
    }
    {
        auto notify = make<IfLprEventNotify>("LprEventNotify");
        const QByteArray part = full.left(afterStatus + 6); // inside exData's characters
        QBinIoReader reader(part);
        EXPECT_FALSE(notify->readData(reader));
    }

    // A negative list count reads as an empty list and the fields after it still read.
    QLprQueryReq negative;
    const QByteArray negativeBytes = Bytes()
                                         .i64(0)
                                         .i64(0)
                                         .i64(0)
                                         .i64(0)
                                         .str({})
                                         .flag(false)
                                         .i32(1)
                                         .i32(-1) // sources
                                         .i32(-5) // regions
                                         .i64(3)
                                         .i32(2)
                                         .b;
    negative.sources = { 9 };
    ASSERT_TRUE(fromBinary(negativeBytes, negative));
    EXPECT_TRUE(negative.sources.isEmpty());
    EXPECT_TRUE(negative.regions.isEmpty());
    EXPECT_EQ(negative.owner, 3);
    EXPECT_EQ(negative.status, 2);
    EXPECT_TRUE(negative.plateImg);

    // A count of three with two complete events at the end: two events, overflow at its default.
    auto res = make<IfLprQuery>("LprQuery");
    QLprEvent one = filled<QLprEvent>();
    const QByteArray two = Bytes().i32(3).b + QBinIoWriter::toBytes(one) + QBinIoWriter::toBytes(QLprEvent());
    QBinIoReader twoReader(two);
    ASSERT_TRUE(res->readResponse(twoReader));
    ASSERT_EQ(res->res().events.size(), 2);
    EXPECT_EQ(res->res().events[0].licenceNo, one.licenceNo);
    EXPECT_FALSE(res->res().overflow);
    // The same with the second event cut inside its plate image is refused.
    auto cutRes = make<IfLprQuery>("LprQuery");
    QLprEvent withImage;
    withImage.plateImg = "abcdef";
    const QByteArray partial
        = (Bytes().i32(2).b + QBinIoWriter::toBytes(one) + QBinIoWriter::toBytes(withImage)).chopped(3);
    QBinIoReader partialReader(partial);
    EXPECT_FALSE(cutRes->readResponse(partialReader));
}

TEST(LprRecords, XmlNamesAndStrictness)
{
    QLprQueryRes res;
    QLprEvent event;
    event.plateImg = QByteArray("\x0a\xff", 2);
    event.screenshots = { QByteArray("\x01", 1) };
    res.events = { event };
    const QByteArray x = toXml(res);
    EXPECT_TRUE(x.startsWith("<LprQueryRes><events><item><id>0</id><time>0</time><localTime>0</localTime>"))
        << x.constData();
    EXPECT_TRUE(x.contains("<plateImg>0aff</plateImg><screenshots><item>01</item></screenshots>"));
    EXPECT_TRUE(x.endsWith("<exData></exData></item></events><overflow>false</overflow></LprQueryRes>"));

    // The single event is an "event" element with the same children.
    QLprGetLinkedEventRes linked;
    linked.event = event;
    const QByteArray l = toXml(linked);
    QByteArray itemBody = x.mid(x.indexOf("<item>") + 6);
    itemBody.truncate(itemBody.indexOf("</item></events>"));
    EXPECT_EQ(l, "<LprGetLinkedEventRes><event>" + itemBody + "</event></LprGetLinkedEventRes>");

    // Upper-case hex reads back the same bytes.
    QLprGetLinkedEventRes back;
    QByteArray upper = l;
    upper.replace("0aff", "0AFF");
    ASSERT_TRUE(fromXml(upper, back));
    EXPECT_EQ(back.event.plateImg, event.plateImg);

    // Every child of the event is required.
    QByteArray noExData = l;
    noExData.replace("<exData></exData>", "");
    EXPECT_FALSE(fromXml(noExData, back));
    QSetLprConfigReq config;
    config.channels = { QLprChannelConfig() };
    QByteArray noOptions = toXml(config);
    ASSERT_TRUE(noOptions.contains("<options>1</options>"));
    noOptions.replace("<options>1</options>", "");
    QSetLprConfigReq configBack;
    EXPECT_FALSE(fromXml(noOptions, configBack));
    ASSERT_TRUE(fromXml(toXml(config), configBack));
    EXPECT_EQ(configBack.channels.size(), 1);

    // devicesInfo is first here and last there.
    QGetLprSchedulerEventRes eventRes;
    EXPECT_TRUE(toXml(eventRes).startsWith("<GetLprSchedulerEventRes><devicesInfo/><deviceId>"));
    QLprGetSchedulerActionRes actionRes;
    EXPECT_TRUE(toXml(actionRes).endsWith("<channel>0</channel><devicesInfo/></LprGetSchedulerActionRes>"));

    // Empty records: the bare root, qualified with the three declarations; white space and comments read.
    EXPECT_EQ(toXml(QSetLprConfigRes()), "<SetLprConfigRes/>");
    const QByteArray q = toXml(QSetLprConfigRes(), true);
    EXPECT_TRUE(q.startsWith("<lpr_messages:SetLprConfigRes xmlns:base=\"")) << q.constData();
    const int base = q.indexOf("xmlns:base="), common = q.indexOf("xmlns:common="),
              family = q.indexOf("xmlns:lpr_messages=");
    EXPECT_TRUE(base < common && common < family);
    EXPECT_TRUE(q.contains("/wsdl/lpr_messages\""));
    QSetLprConfigRes empty;
    EXPECT_TRUE(fromXml(q, empty));
    EXPECT_TRUE(fromXml("<SetLprConfigRes> <!-- nothing --> </SetLprConfigRes>", empty));
    EXPECT_FALSE(fromXml("<SetLprConfigRes><x/></SetLprConfigRes>", empty));
    EXPECT_FALSE(fromXml("<GetLprConfigReq/>", empty));

    // Qualified fields carry the prefix, items included.
    QLprSetNumberOkConfigReq numberOk;
    numberOk.channels = { 3 };
    EXPECT_TRUE(
        toXml(numberOk, true)
            .contains(
                "<lpr_messages:channels><lpr_messages:item>3</lpr_messages:item></lpr_messages:channels>"));
}

TEST(LprRecords, JsonValueFormsAndFailures)
{
    // plateImg and screenshots: Base64 in events and details, bools in the queries.
    QLprEvent event = filled<QLprEvent>();
    QJsonObject e = toJson(event);
    EXPECT_TRUE(e.value("plateImg").isString());
    EXPECT_TRUE(e.value("screenshots").isArray());
    e.insert("plateImg", true);
    QLprEvent eventBack;
    EXPECT_FALSE(fromJson(e, eventBack));
    EXPECT_EQ(eventBack.regionName, event.regionName);
    EXPECT_TRUE(eventBack.plateImg.isEmpty());
    EXPECT_EQ(eventBack.owner, 0);
    QLprGetDetailsRes details;
    EXPECT_FALSE(fromJson(QJsonObject { { "plateImg", "" }, { "screenshots", false } }, details));
    QLprQueryReq query;
    QJsonObject q = toJson(query);
    EXPECT_EQ(q.value("plateImg"), QJsonValue(true));
    q.insert("screenshots", QJsonArray());
    EXPECT_FALSE(fromJson(q, query));
    QLprQueryExReq queryEx;
    const QJsonObject qx = toJson(queryEx);
    EXPECT_FALSE(qx.contains("limit"));
    EXPECT_FALSE(qx.contains("sortDesc"));
    EXPECT_EQ(qx.value("startAt"), QJsonValue(0));

    // An empty image is "" and no snapshots an empty array; both read back as empty.
    const QJsonObject blank = toJson(QLprEvent());
    EXPECT_EQ(blank.value("plateImg"), QJsonValue(QString("")));
    EXPECT_EQ(blank.value("screenshots"), QJsonValue(QJsonArray()));
    event = filled<QLprEvent>();
    ASSERT_TRUE(fromJson(blank, event));
    EXPECT_TRUE(event.plateImg.isEmpty());
    EXPECT_TRUE(event.screenshots.isEmpty());

    // An "event" that is an array fails there and leaves dvrId alone.
    QLprEventNotifyData data;
    EXPECT_FALSE(fromJson(QJsonObject { { "event", QJsonArray() }, { "dvrId", "d" } }, data));
    EXPECT_TRUE(data.dvrId.isEmpty());
    const QLprEventNotifyData full = filled<QLprEventNotifyData>();
    ASSERT_TRUE(fromJson(toJson(full), data));
    EXPECT_EQ(toJson(data), toJson(full));
    EXPECT_EQ(data.event.id, full.event.id);

    // channels: records in the configuration, numbers in the NumberOK settings.
    QSetLprConfigReq config;
    EXPECT_FALSE(fromJson(QJsonObject { { "path", "p" }, { "countries", QJsonArray() },
                              { "channels", QJsonArray { 1 } }, { "lprEngine", 0 } },
        config));
    QLprSetNumberOkConfigReq numberOk;
    EXPECT_FALSE(fromJson(QJsonObject { { "address", "a" }, { "port", 1 },
                              { "channels", QJsonArray { toJson(QLprChannelConfig()) } } },
        numberOk));
    EXPECT_EQ(numberOk.port, 1);

    // The disappearance key keeps its spelling; any other spelling fails there.
    QLprChannelConfig channel = filled<QLprChannelConfig>();
    QJsonObject c = toJson(channel);
    EXPECT_TRUE(c.contains("dissapearAfter"));
    c.insert("disappearAfter", c.take("dissapearAfter"));
    QLprChannelConfig channelBack;
    EXPECT_FALSE(fromJson(c, channelBack));
    EXPECT_EQ(channelBack.number, channel.number);
    EXPECT_EQ(channelBack.maxDetectTime, channel.maxDetectTime);
    EXPECT_EQ(channelBack.dissapearAfter, 3);
    EXPECT_EQ(channelBack.options, 1);
    EXPECT_EQ(toJson(QLprChannelConfig()).value("mask"), QJsonValue(QString("")));

    // A bad availableChannels stops the configuration answer there.
    QJsonObject g = toJson(filled<QGetLprConfigRes>());
    g.insert("availableChannels", QJsonArray { QJsonObject { { "number", "x" }, { "name", "n" } } });
    QGetLprConfigRes getConfig;
    EXPECT_FALSE(fromJson(g, getConfig));
    EXPECT_EQ(getConfig.availableCountries, filled<QGetLprConfigRes>().availableCountries);
    EXPECT_TRUE(getConfig.availableGates.isEmpty());
    EXPECT_EQ(getConfig.lprEngine, 0);

    // owner of the scheduler event records is 64-bit.
    QSetLprSchedulerEventReq item;
    item.owner = (qint64(1) << 45) + 7;
    QSetLprSchedulerEventReq itemBack;
    ASSERT_TRUE(fromJson(toJson(item), itemBack));
    EXPECT_EQ(itemBack.owner, item.owner);

    // Records without fields read from any JSON value.
    QGetLprConfigReq none;
    EXPECT_TRUE(fromJson(QJsonValue(42), none));
    EXPECT_TRUE(fromJson(QJsonValue(QJsonArray()), none));
    EXPECT_EQ(toJson(none), QJsonObject());
    QLprGetNumberOkConfigReq none2;
    EXPECT_TRUE(fromJson(QJsonValue(QString("x")), none2));
}
