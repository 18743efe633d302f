#include "dvrmanager/qdvrmanagermessages.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "messagetestkit.h"
#include "qbinio.h"
#include "objects/qiomanager.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>
#include <QtCore/QXmlStreamReader>

#include <cmath>

namespace {

struct TypeRow
{
    const char* name;
    const char* iid;
    bool command;
    int kind;
};

// Both families, each in registration order.
const TypeRow kDvrTypes[] = {
    { "DvrListChanged", "{01BAE369-4A70-4A95-97CE-4037084CA722}", false, 0 },
    { "DvrChanged", "{78C71B4C-749F-4B60-A7C2-2E2BF72EA102}", false, 0 },
    { "DvrAddGroup", "{97152425-29A2-4CD6-A0E1-3FD6D727C3AD}", true, 1 },
    { "DvrDelGroup", "{37096E56-138F-446A-A19E-917101A93316}", true, 1 },
    { "DvrSetGroupName", "{B8FC20DD-4984-4413-9678-5C6EB432450A}", true, 1 },
    { "DvrAdd", "{FB0D6949-6062-4F58-A3EF-D1F65D786E4A}", true, 1 },
    { "DvrDel", "{4E613D53-139A-4150-9BBB-FDE04BDEEEDC}", true, 1 },
    { "DvrSet", "{F8313A1F-BA29-48A9-B83E-8FE8D4610596}", true, 1 },
    { "DvrMove", "{CD540D86-7B4D-4E6E-959A-F4F5239928B3}", true, 1 },
    { "DvrGetTree", "{40FE0F98-1A9F-483B-8EA1-6F1180F13B2B}", true, 0 },
    { "DvrGetList", "{BD1563F6-65C5-4D7F-8214-2CEE2CC1882A}", true, 0 },
    { "DvrGet", "{7545CECA-585D-4BA1-B37C-A81E222A2FC1}", true, 0 },
    { "DvrConfirmAlarm", "{E02C8C86-A0C1-4A2D-9116-692CABA90FC1}", true, 0 },
    { "DvrGetServersToConnect", "{6BB1E2F7-39CF-47D8-B975-5171E71F664D}", true, 0 },
    { "DvrSetServersToConnect", "{5ADC6251-3423-4CAA-9691-7B161AF6E395}", true, 1 },
};
const TypeRow kCsTypes[] = {
    { "CsGenerateDvrReportMsg", "{DADA2FB7-675F-4EB3-ADB1-FBBDD3874F7A}", false, 0 },
    { "ZarvikSignalMsg", "{F1BEDB35-45D8-4D26-A626-CE13C603AB6F}", false, 0 },
    { "ZarvikTestMsg", "{17450DB4-81A1-443C-9A7A-77306D2E69DF}", false, 0 },
    { "CsSetClientDvrId", "{9CB41804-BB94-464B-8EBA-6A8DCEC88C0E}", true, 1 },
    { "CsGetClientDvrId", "{6ECCA446-027B-4E83-9D49-34D4C2416982}", true, 0 },
    { "CsSetClientConfig", "{9CECB173-F886-4CCF-A53A-221CA19D08BF}", true, 1 },
    { "CsGetClientConfig", "{FEC9825F-4626-444D-9C7F-AE1DC3FB1C64}", true, 0 },
    { "CsGetClientAccountInfo", "{0D17AC48-DE42-470D-A733-24C3B7E1E3BA}", true, 0 },
    { "CsConfigureDvr", "{3E1E4FA1-CE96-4DAD-9AC8-EAC1E193EA38}", true, 1 },
};

// Every field unlike its default; truth values flipped.
struct Fill : MessageTestKit::FillBase<Fill>
{
    using FillBase::set;
    void set(qint32& v) { v = -3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; }
    void set(bool& v) { v = !v; }
    void set(QString& v) { v = QString::fromUtf8("t%1 <a b=\"\xc3\xa9\"/> & ;").arg(seed++); }
    void set(QStringList& v) { v = QStringList { QString("s%1").arg(seed++), QString() }; }
};
template <class T> T filled() { return MessageTestKit::filledWith<T, Fill>(); }

class ServerListMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerDvrManagerMessages(&m_manager);
        registerServerManagerClientMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }
    QIfPtr<IfMsgBase> create(const char* name)
    {
        IfMsgBase* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<IfMsgBase>::adopt(out);
    }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }
    FakeApp m_app;
    QIoManager m_manager;
};

// Writes every form of a message: request and response of a command, the data of a notification.
struct Forms
{
    QList<QByteArray> xml;
    QJsonObject json;
};

void collect(IfMsgBase* msg, Forms& forms, const QString& key)
{
    for (bool qualified : { false, true }) {
        if (msg->isCommand()) {
            IfCmd* cmd = static_cast<IfCmd*>(msg);
            forms.xml << MessageTestKit::xmlOf([&](QXmlIoWriter& w) { cmd->writeRequestXml(w); }, qualified);
            forms.xml << MessageTestKit::xmlOf([&](QXmlIoWriter& w) { cmd->writeResponseXml(w); }, qualified);
        } else {
            IfMsg* note = static_cast<IfMsg*>(msg);
            forms.xml << MessageTestKit::xmlOf([&](QXmlIoWriter& w) { note->writeDataXml(w); }, qualified);
        }
    }
    if (msg->isCommand()) {
        forms.json.insert(key + "Req", static_cast<IfCmd*>(msg)->requestToJson());
        forms.json.insert(key + "Res", static_cast<IfCmd*>(msg)->responseToJson());
    } else {
        forms.json.insert(key, static_cast<IfMsg*>(msg)->dataToJson());
    }
}

} // namespace

TEST(ServerListRegistration, BothFamiliesInTableOrder)
{
    struct Family
    {
        void (*reg)(IfIoManager*);
        const TypeRow* rows;
        size_t count;
    };
    for (const Family& family : { Family { &registerDvrManagerMessages, kDvrTypes, std::size(kDvrTypes) },
             Family { &registerServerManagerClientMessages, kCsTypes, std::size(kCsTypes) } }) {
        MessageTestKit::RecordingManager manager;
        family.reg(&manager);
        ASSERT_EQ(manager.entries.size(), family.count);
        for (size_t i = 0; i < family.count; ++i) {
            const TypeRow& row = family.rows[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(manager.entries[i].name, row.name);
            EXPECT_EQ(manager.entries[i].iid, QGuid(row.iid));
            IfMsgBase* msg = nullptr;
            ASSERT_TRUE(manager.entries[i].allocator->create(&msg, nullptr));
            auto object = QIfPtr<IfMsgBase>::adopt(msg);
            EXPECT_STREQ(object->name(), row.name);
            EXPECT_EQ(*object->interfaceId(), QGuid(row.iid));
            EXPECT_EQ(object->isCommand(), row.command);
            if (row.command) {
                EXPECT_EQ(object->auditFlags(), row.kind);
            }
            EXPECT_TRUE(object->isReady());
            EXPECT_EQ(object->user(), nullptr);
            EXPECT_TRUE(object->address().isEmpty());
        }
    }
}

TEST_F(ServerListMessages, ASecondRegistrationKeepsTwentyFourAndTheFirstAllocators)
{
    IfMsgBase* before = nullptr;
    ASSERT_TRUE(m_manager.create("DvrAdd", &before));
    auto first = QIfPtr<IfMsgBase>::adopt(before);
    registerDvrManagerMessages(&m_manager);
    registerServerManagerClientMessages(&m_manager);
    EXPECT_EQ(m_manager.names().size(), 24);
    for (const auto* rows : { static_cast<const TypeRow*>(kDvrTypes), static_cast<const TypeRow*>(kCsTypes) }) {
        const size_t count = rows == kDvrTypes ? std::size(kDvrTypes) : std::size(kCsTypes);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(rows[i].name);
            IfMsgBase* byId = nullptr;
            ASSERT_TRUE(m_manager.create(QGuid(rows[i].iid), &byId));
            auto object = QIfPtr<IfMsgBase>::adopt(byId);
            EXPECT_STREQ(object->name(), rows[i].name);
            auto byName = create(rows[i].name);
            EXPECT_EQ(*byName->interfaceId(), QGuid(rows[i].iid));
        }
    }
    EXPECT_TRUE(m_manager.create(QGuid("{3E1E4FA1-CE96-4DAD-9AC8-EAC1E193EA38}"), &before));
    QIfPtr<IfMsgBase>::adopt(before);
}

TEST_F(ServerListMessages, NewMessagesHoldTheirDefaults)
{
    auto client = make<IfCsGetClientConfig>();
    const QCsClientConfig& config = client->res();
    EXPECT_TRUE(config.binEnabled);
    EXPECT_TRUE(config.httpEnabled);
    EXPECT_TRUE(config.binServer.address.isEmpty());
    EXPECT_EQ(config.binServer.port, 0);
    EXPECT_FALSE(config.httpServer.sslEnabled);
    EXPECT_EQ(config.reportsInterval, 0);
    EXPECT_TRUE(make<IfCsSetClientConfig>()->req().binEnabled);
    auto configure = make<IfCsConfigureDvr>();
    EXPECT_TRUE(configure->req().binEnabled);
    EXPECT_FALSE(configure->req().binServer.sslEnabled);
    configure->req().binEnabled = false;
    configure->req().port = 9;
    configure->req().clear();
    EXPECT_TRUE(configure->req().binEnabled);
    EXPECT_EQ(configure->req().port, 0);

    auto get = make<IfDvrGet>();
    EXPECT_EQ(QJsonValue(toJson(get->res().dvr)), QJsonValue(toJson(QDvrInfo())));
    EXPECT_EQ(get->res().dvr.type, 0);
    EXPECT_EQ(get->res().alarm.alarmId, 0);

    QDvrInfo info = filled<QDvrInfo>();
    const QDvrInfo copy = info;
    EXPECT_EQ(toJson(copy), toJson(info));
    EXPECT_EQ(toJson(copy).size(), 17);
    EXPECT_EQ(copy.lastReportData, info.lastReportData);
    info.clear();
    EXPECT_EQ(toJson(info), toJson(QDvrInfo()));
    EXPECT_EQ(toJson(QDvrEditData()).size(), 10);
    for (const char* absent : { "schema", "type", "reportInterval", "online", "lastReportId" })
        EXPECT_FALSE(toJson(QDvrEditData()).contains(absent)) << absent;

    QDvrGetListRes list;
    list.dvrList.append(info);
    list.alarmList.append(QDvrLastAlarm());
    list.clear();
    EXPECT_TRUE(list.dvrList.isEmpty() && list.alarmList.isEmpty());
}

TEST_F(ServerListMessages, EveryTypeRoundTripsInEachEncoding)
{
    // Fill through JSON (the records are concrete only behind the templates): a filled record's
    // JSON is read into each message, then each form must read back the same JSON.
    auto check = [&](IfMsgBase* from, IfMsgBase* to, bool request) {
        const bool note = !from->isCommand();
        IfCmd* fc = note ? nullptr : static_cast<IfCmd*>(from);
        IfCmd* tc = note ? nullptr : static_cast<IfCmd*>(to);
        IfMsg* fn = note ? static_cast<IfMsg*>(from) : nullptr;
        IfMsg* tn = note ? static_cast<IfMsg*>(to) : nullptr;
        if (note && !request)
            return;
        const QJsonValue expected = note ? fn->dataToJson() : request ? fc->requestToJson() : fc->responseToJson();
        auto back = [&] { return note ? tn->dataToJson() : request ? tc->requestToJson() : tc->responseToJson(); };
        const qint64 size = note ? fn->dataSize() : request ? fc->requestSize() : fc->responseSize();
        QBinIoWriter w(size);
        ASSERT_TRUE(note ? fn->writeData(w) : request ? fc->writeRequest(w) : fc->writeResponse(w));
        EXPECT_EQ(w.remaining(), 0);
        const QByteArray bytes = w.bytes();
        QBinIoReader r(bytes);
        ASSERT_TRUE(note ? tn->readData(r) : request ? tc->readRequest(r) : tc->readResponse(r));
        EXPECT_EQ(back(), expected);
        for (bool qualified : { false, true }) {
            const QByteArray text = MessageTestKit::xmlOf(
                [&](QXmlIoWriter& xw) {
                    note ? fn->writeDataXml(xw) : request ? fc->writeRequestXml(xw) : fc->writeResponseXml(xw);
                },
                qualified);
            QXmlStreamReader stream(text);
            QXmlIoReader reader(&stream);
            ASSERT_TRUE(note ? tn->readDataXml(reader) : request ? tc->readRequestXml(reader)
                                                                 : tc->readResponseXml(reader))
                << text.constData();
            EXPECT_EQ(back(), expected);
        }
        ASSERT_TRUE(note ? tn->dataFromJson(expected)
                         : request ? tc->requestFromJson(expected) : tc->responseFromJson(expected));
        EXPECT_EQ(back(), expected);
    };
    // Filled values for the records that carry fields.
    auto addReq = make<IfDvrAdd>();
    addReq->req() = filled<QDvrAddReq>();
    auto list = make<IfDvrGetList>();
    list->res() = filled<QDvrGetListRes>();
    auto getRes = make<IfDvrGet>();
    getRes->res() = filled<QDvrGetRes>();
    auto config = make<IfCsSetClientConfig>();
    config->req() = filled<QCsClientConfig>();
    auto configure = make<IfCsConfigureDvr>();
    configure->req() = filled<QCsConfigureDvrReq>();
    configure->res() = filled<QCsConfigureDvrRes>();
    auto signal = make<IfZarvikSignalMsg>();
    signal->data() = filled<QZarvikSignal>();
    auto set = make<IfDvrSet>();
    set->req() = filled<QDvrSetReq>();
    auto connect = make<IfDvrSetServersToConnect>();
    connect->req() = filled<QDvrSetServersToConnectReq>();
    const QList<IfMsgBase*> filledOnes
        = { addReq.get(), list.get(), getRes.get(), config.get(), configure.get(), signal.get(), set.get(),
              connect.get() };
    for (IfMsgBase* from : filledOnes) {
        SCOPED_TRACE(from->name());
        auto to = create(from->name());
        for (bool request : { true, false })
            check(from, to.get(), request);
    }
    for (const auto& rows : { std::vector<TypeRow>(std::begin(kDvrTypes), std::end(kDvrTypes)),
             std::vector<TypeRow>(std::begin(kCsTypes), std::end(kCsTypes)) })
        for (const TypeRow& row : rows) {
            SCOPED_TRACE(row.name);
            auto from = create(row.name);
            auto to = create(row.name);
            for (bool request : { true, false })
                check(from.get(), to.get(), request);
        }
}

TEST(ServerListBinary, SizesAndBytes)
{
    QDvrDelReq del;
    del.dvrId = "ab";
    EXPECT_EQ(QBinIoWriter::toBytes(del).toHex(' '), QByteArray("02 00 00 00 61 00 62 00"));
    EXPECT_EQ(QBinIoWriter::toBytes(QDvrDelReq()).toHex(' '), QByteArray("00 00 00 00"));

    struct Size
    {
        const char* record;
        qint64 size;
    };
    const Size sizes[] = { { "QDvrInfo", binSize(QDvrInfo()) }, { "QDvrEditData", binSize(QDvrEditData()) },
        { "QDvrLastAlarm", binSize(QDvrLastAlarm()) }, { "QCsServerAddress", binSize(QCsServerAddress()) },
        { "QCsClientConfig", binSize(QCsClientConfig()) }, { "QCsConfigureDvrReq", binSize(QCsConfigureDvrReq()) },
        { "QZarvikSignal", binSize(QZarvikSignal()) }, { "QZarvikTest", binSize(QZarvikTest()) },
        { "QDvrAddReq", binSize(QDvrAddReq()) }, { "QDvrGetRes", binSize(QDvrGetRes()) },
        { "QDvrAddGroupReq", binSize(QDvrAddGroupReq()) }, { "QDvrMoveReq", binSize(QDvrMoveReq()) },
        { "QDvrGetListRes", binSize(QDvrGetListRes()) }, { "QDvrGetTreeReq", binSize(QDvrGetTreeReq()) },
        { "QCsClientNoData", binSize(QCsClientNoData()) } };
    const qint64 expected[] = { 76, 40, 16, 21, 52, 46, 44, 16, 80, 92, 12, 8, 8, 0, 0 };
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(sizes[i].size, expected[i]) << sizes[i].record;
    QDvrGetListRes list;
    list.dvrList = { QDvrInfo(), QDvrInfo() };
    list.alarmList = { QDvrLastAlarm() };
    EXPECT_EQ(binSize(list), 8 + 2 * 76 + 16);

    // binEnabled first, reportsInterval last.
    QCsClientConfig config;
    config.reportsInterval = 0x0102030405060708;
    const QByteArray bytes = QBinIoWriter::toBytes(config);
    ASSERT_EQ(bytes.size(), 52);
    EXPECT_EQ(bytes[0], '\x01');
    EXPECT_EQ(bytes.right(8).toHex(), QByteArray("0807060504030201"));

    // The byte-array form of an entry.
    const QByteArray cleared = dvrInfoToBytes(QDvrInfo());
    EXPECT_EQ(cleared.size(), 76);
    EXPECT_EQ(toJson(dvrInfoFromBytes(cleared)), toJson(QDvrInfo()));
    EXPECT_EQ(toJson(dvrInfoFromBytes(QByteArray())), toJson(QDvrInfo()));
    const QDvrInfo full = filled<QDvrInfo>();
    const QByteArray fullBytes = dvrInfoToBytes(full);
    EXPECT_EQ(fullBytes.size(), binSize(full));
    EXPECT_EQ(toJson(dvrInfoFromBytes(fullBytes + "trailing")), toJson(full));
    const QDvrInfo cut = dvrInfoFromBytes(MessageTestKit::LeBytes().str("id").str("name"));
    EXPECT_EQ(cut.dvrId, "id");
    EXPECT_EQ(cut.name, "name");
    EXPECT_TRUE(cut.description.isEmpty());
}

TEST_F(ServerListMessages, BinaryBodiesEndingAtAFieldAreAccepted)
{
    auto add = make<IfDvrAdd>();
    {
        const QByteArray body = MessageTestKit::LeBytes().str("g1");
        QBinIoReader r(body);
        ASSERT_TRUE(add->readRequest(r));
        EXPECT_EQ(add->req().groupId, "g1");
        EXPECT_EQ(toJson(add->req().dvr), toJson(QDvrInfo()));
    }
    {
        // dvrId's count says 3 units, two follow.
        QAssertCapture capture;
        const QByteArray body = MessageTestKit::LeBytes().str("g1").i32(3).raw(QByteArray("a\0b\0", 4));
        QBinIoReader r(body);
        EXPECT_FALSE(add->readRequest(r));
    }
    {
        // Inside the type number.
        const QByteArray body
            = MessageTestKit::LeBytes().str("g").str("d").str("n").str("").str("").raw(QByteArray("\1\0", 2));
        QBinIoReader r(body);
        EXPECT_FALSE(add->readRequest(r));
    }
    // A negative server count: an empty list, the alarms follow at once.
    auto list = make<IfDvrGetList>();
    list->res().dvrList.append(QDvrInfo());
    const QByteArray alarms = MessageTestKit::LeBytes().i32(-1).i32(1).i64(77).str("src").str("msg");
    QBinIoReader r(alarms);
    ASSERT_TRUE(list->readResponse(r));
    EXPECT_TRUE(list->res().dvrList.isEmpty());
    ASSERT_EQ(list->res().alarmList.size(), 1);
    EXPECT_EQ(list->res().alarmList[0].alarmId, 77);
    EXPECT_EQ(list->res().alarmList[0].message, "msg");
    // Empty records read from an empty body; a bool byte of 2 is true.
    QBinIoReader empty { QByteArray() };
    EXPECT_TRUE(make<IfDvrGetTree>()->readRequest(empty));
    auto set = make<IfCsSetClientConfig>();
    const QByteArray flags = QByteArray("\x00", 1)
        + MessageTestKit::LeBytes().str("").i32(0).str("").str("").str("").bytes() + QByteArray("\x02", 1);
    QBinIoReader two(flags);
    ASSERT_TRUE(set->readRequest(two));
    EXPECT_FALSE(set->req().binEnabled);
    EXPECT_TRUE(set->req().binServer.sslEnabled);
    EXPECT_TRUE(set->req().httpEnabled); // not in the body: its default
}

TEST(ServerListXml, ReadersFollowTheFieldOrder)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* dvrId;
    };
    const Case cases[] = {
        { "<DvrGetReq><dvrId>x</dvrId></DvrGetReq>", true, "x" },
        { "<dvr_manager_messages:DvrGetReq xmlns:dvr_manager_messages=\"urn:a\"><dvr_manager_messages:dvrId>y"
          "</dvr_manager_messages:dvrId></dvr_manager_messages:DvrGetReq>",
            true, "y" },
        { "<DvrGetReq></DvrGetReq>", false, "before" },
        { "<DvrGetReq><dvrId>z</dvrId><extra/></DvrGetReq>", false, "z" },
        { "<DvrGetReq><dvrId>a<b/></dvrId></DvrGetReq>", false, nullptr },
        { "<DvrDelReq><dvrId>x</dvrId></DvrDelReq>", false, "before" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QDvrGetReq req;
        req.dvrId = "before";
        EXPECT_EQ(MessageTestKit::fromXml(c.text, req), c.ok);
        if (c.dvrId) {
            EXPECT_EQ(req.dvrId, c.dvrId);
        }
    }
    QDvrMoveReq move;
    EXPECT_FALSE(MessageTestKit::fromXml(
        "<DvrMoveReq><newParentId>p</newParentId><itemId>i</itemId></DvrMoveReq>", move));
    EXPECT_TRUE(MessageTestKit::fromXml("<DvrMoveReq><itemId>i</itemId><newParentId>p</newParentId></DvrMoveReq>", move));
    EXPECT_EQ(move.newParentId, "p");

    // Numbers that are not numbers read 0; only "true" is true.
    QByteArray address = MessageTestKit::toXml(QCsConfigureDvrReq());
    for (const char* ssl : { "True", "1", "true" }) {
        QByteArray text = address;
        text.replace("<port>0</port>", "<port>abc</port>");
        text.replace("<sslEnabled>false</sslEnabled>", QByteArray("<sslEnabled>") + ssl + "</sslEnabled>");
        QCsConfigureDvrReq req;
        req.port = 5;
        ASSERT_TRUE(MessageTestKit::fromXml(text, req)) << text.constData();
        EXPECT_EQ(req.port, 0);
        EXPECT_EQ(req.binServer.sslEnabled, QByteArray(ssl) == "true") << ssl;
    }

    // Lists: an empty container is an empty list; a child other than "item" fails.
    QDvrGetListRes list;
    list.dvrList.append(QDvrInfo());
    EXPECT_TRUE(MessageTestKit::fromXml("<DvrGetListRes><dvrList/><alarmList></alarmList></DvrGetListRes>", list));
    EXPECT_TRUE(list.dvrList.isEmpty());
    EXPECT_FALSE(MessageTestKit::fromXml(
        "<DvrGetListRes><dvrList><entry/></dvrList><alarmList/></DvrGetListRes>", list));
    QDvrGetServersToConnectRes ids;
    ASSERT_TRUE(MessageTestKit::fromXml(
        "<DvrGetServersToConnectRes><dvrIds><item>a</item><item>b</item></dvrIds></DvrGetServersToConnectRes>", ids));
    EXPECT_EQ(ids.dvrIds, (QStringList { "a", "b" }));

    // Qualified: the root alone declares the three namespaces.
    const QByteArray qualified = MessageTestKit::toXml(QDvrGetRes(), true);
    QXmlStreamReader xml(qualified);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.qualifiedName(), QString("dvr_manager_messages:DvrGetRes"));
    QStringList declared;
    for (const auto& d : xml.namespaceDeclarations())
        declared << d.prefix().toString();
    EXPECT_EQ(declared, (QStringList { "base", "common", "dvr_manager_messages" }));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            EXPECT_TRUE(xml.qualifiedName().startsWith("dvr_manager_messages:"));
            EXPECT_TRUE(xml.namespaceDeclarations().isEmpty()) << xml.name().toString().toStdString();
        }
    EXPECT_FALSE(xml.hasError());
    EXPECT_TRUE(MessageTestKit::toXml(QCsClientConfig(), true).startsWith(
        "<server_manager_client_messages:CsClientConfig xmlns:base="));
}

TEST(ServerListJson, ReadersFollowTheTypeRules)
{
    QDvrGetReq get;
    EXPECT_FALSE(fromJson(QJsonObject { { "dvrId", 7 } }, get));
    EXPECT_TRUE(fromJson(QJsonObject { { "dvrId", "d" }, { "unknown", 1 } }, get));
    EXPECT_EQ(get.dvrId, "d");

    struct Case
    {
        const char* key;
        QJsonValue value;
        bool ok;
    };
    const Case cases[] = { { "port", 8080.9, true }, { "port", "8080", false }, { "online", true, false },
        { "lastAlarmId", -2.5, true }, { "name", QJsonValue::Null, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject object = toJson(QDvrInfo());
        object.insert(c.key, c.value);
        QDvrInfo info;
        EXPECT_EQ(fromJson(object, info), c.ok);
        if (c.ok && QByteArray(c.key) == "port") {
            EXPECT_EQ(info.port, 8080);
        }
        if (c.ok && QByteArray(c.key) == "lastAlarmId") {
            EXPECT_EQ(info.lastAlarmId, -2);
        }
    }

    QDvrGetListRes list;
    EXPECT_TRUE(fromJson(QJsonObject { { "dvrList", QJsonArray() }, { "alarmList", QJsonArray() } }, list));
    EXPECT_TRUE(list.dvrList.isEmpty() && list.alarmList.isEmpty());
    EXPECT_FALSE(fromJson(QJsonObject { { "dvrList", QJsonArray { toJson(QDvrInfo()) } } }, list));
    EXPECT_EQ(list.dvrList.size(), 1);
    QJsonObject noMessage = toJson(QDvrLastAlarm());
    noMessage.remove("message");
    EXPECT_FALSE(fromJson(QJsonObject { { "dvrList", QJsonArray() },
                              { "alarmList", QJsonArray { toJson(QDvrLastAlarm()), noMessage } } },
        list));
    EXPECT_EQ(list.alarmList.size(), 1);

    QJsonObject config = toJson(QCsClientConfig());
    for (const QJsonValue& bad : { QJsonValue("x"), QJsonValue(QJsonValue::Null) }) {
        QJsonObject broken = config;
        broken.insert("binServer", bad);
        QCsClientConfig c;
        EXPECT_FALSE(fromJson(broken, c));
    }
    config.insert("reportsInterval", 60000);
    QCsClientConfig c;
    ASSERT_TRUE(fromJson(config, c));
    EXPECT_EQ(c.reportsInterval, 60000);
    EXPECT_EQ(toJson(QCsServerAddress()),
        (QJsonObject { { "address", "" }, { "port", 0 }, { "login", "" }, { "password", "" }, { "url", "" },
            { "sslEnabled", false } }));

    QDvrGetListReq none;
    for (const QJsonValue& any : { QJsonValue(QJsonValue::Null), QJsonValue(3), QJsonValue(QJsonArray()) })
        EXPECT_TRUE(fromJson(any, none));
    EXPECT_EQ(toJson(none), QJsonObject());

    QDvrInfo big;
    big.lastAlarmId = (qint64(1) << 53) + 1;
    QDvrInfo back;
    ASSERT_TRUE(fromJson(toJson(big), back));
    EXPECT_EQ(back.lastAlarmId, qint64(1) << 53);
}

TEST_F(ServerListMessages, WrittenFormsPassXmllintAndJq)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq not installed";
    Forms forms;
    for (const auto& rows : { std::vector<TypeRow>(std::begin(kDvrTypes), std::end(kDvrTypes)),
             std::vector<TypeRow>(std::begin(kCsTypes), std::end(kCsTypes)) })
        for (const TypeRow& row : rows) {
            auto msg = create(row.name);
            collect(msg.get(), forms, row.name);
        }
    auto list = make<IfDvrGetList>();
    list->res() = filled<QDvrGetListRes>();
    collect(list.get(), forms, "FilledDvrGetList");
    auto configure = make<IfCsConfigureDvr>();
    configure->req() = filled<QCsConfigureDvrReq>();
    collect(configure.get(), forms, "FilledCsConfigureDvr");
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(forms.xml);
    ASSERT_TRUE(lint.finished);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(forms.json, "."), QJsonValue(forms.json));
    EXPECT_EQ(MessageTestKit::jqValue(forms.json, ".FilledDvrGetListRes.dvrList | length"), QJsonValue(2));
    EXPECT_EQ(MessageTestKit::jqValue(forms.json, ".CsGetClientConfigRes.binEnabled"), QJsonValue(true));
    EXPECT_EQ(MessageTestKit::jqValue(forms.json, ".DvrListChanged | length"), QJsonValue(0));
}
