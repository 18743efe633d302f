// The Satel family: all seven commands by identifier and name with their empty defaults in every
// form, the module's defaults and size formula, cut payloads, the XML and JSON readers' checks, and
// xmllint and jq over every body.

#include "satel/qsatelmessages.h"

#include "fakeapp.h"
#include "messagetestkit.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

using MessageTestKit::fromXml;
using MessageTestKit::LeBytes;
using MessageTestKit::toXml;

class SatelMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerSatelMessages(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }
    QIfPtr<IfCmd> byName(const char* name)
    {
        IfMsgBase* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<IfCmd>::adopt(dynamic_cast<IfCmd*>(out));
    }
    FakeApp m_app;
    QIoManager m_manager;
};

QSatelEthmModule module()
{
    QSatelEthmModule m;
    m.address = QStringLiteral("192.168.1.20");
    m.port = 7095;
    m.userCode = QByteArray::fromHex("31323334c3a900");
    m.name = QString::fromUtf8("Magazyn <\xc5\x82>");
    return m;
}

QSatelEvent event(const QString& text)
{
    QSatelEvent e;
    e.yearMaker = 3, e.month = 3, e.day = 4, e.hour = 7, e.minute = 5, e.partition = 1, e.code = 2;
    e.source = 3, e.object = 4, e.userCtrlNum = 5, e.index = 6, e.text = text, e.eventClass = 7;
    e.recordNotEmpty = true, e.eventPresent = false, e.kindOfLongDescription = 8, e.kindOfShortDescription = 9;
    return e;
}

QSatelGetEthmModuleInfoRes info()
{
    QSatelGetEthmModuleInfoRes r;
    r.configuration = module();
    r.state = QStringLiteral("Connected");
    r.status = 0;
    r.events << event(QStringLiteral("abc"));
    r.troubles << QStringLiteral("AC");
    r.integraName = QStringLiteral("INTEGRA 64");
    return r;
}

QByteArray xmlOfRequest(IfCmd* cmd, bool qualified)
{
    return MessageTestKit::xmlOf([cmd](QXmlIoWriter& w) { cmd->writeRequestXml(w); }, qualified);
}
QByteArray xmlOfResponse(IfCmd* cmd, bool qualified)
{
    return MessageTestKit::xmlOf([cmd](QXmlIoWriter& w) { cmd->writeResponseXml(w); }, qualified);
}
QByteArray binOfRequest(IfCmd* cmd)
{
    QByteArray bytes(int(cmd->requestSize()), Qt::Uninitialized);
    QBinIoWriter w(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(cmd->writeRequest(w));
    return bytes;
}
QByteArray binOfResponse(IfCmd* cmd)
{
    QByteArray bytes(int(cmd->responseSize()), Qt::Uninitialized);
    QBinIoWriter w(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(cmd->writeResponse(w));
    return bytes;
}

} // namespace

TEST_F(SatelMessages, EveryCommandByIdentifierAndNameWithItsDefaultsInEveryForm)
{
    MessageTestKit::RecordingManager recording;
    registerSatelMessages(&recording);
    const struct
    {
        const char* name;
        const char* iid;
        qint64 requestSize; // of a new command
        qint64 responseSize;
    } commands[] = {
        { "SatelSetEthmModule", "{56E926FE-842E-4569-B215-AAD705B67F0C}", 16, 0 },
        { "SatelRemoveEthmModule", "{8D67399E-805D-484E-911A-4CBC763AEF25}", 4, 0 },
        { "SatelGetEthmModuleList", "{4CFE190D-882F-44C7-95E4-FB15F4D2FF51}", 0, 4 },
        { "SatelGetRecentEvents", "{D8D6934A-0455-4879-9E24-D2E973B95D53}", 4, 4 },
        { "SatelGetTroublesList", "{0E81F115-5F96-49CF-8C23-07F500C1291B}", 4, 4 },
        { "SatelGetConnectionStates", "{BA55A331-4274-4515-B3A5-BD4BFB8773C7}", 0, 4 },
        { "SatelGetEthmModuleInfo", "{8E977360-57C8-4A26-B7CD-EC852E42A6DE}", 0, 16 + 4 + 4 + 4 + 4 + 4 },
    };
    ASSERT_EQ(recording.entries.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const auto& c = commands[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recording.entries[i].name, c.name) << "registration order";
        EXPECT_EQ(recording.entries[i].iid, QGuid(c.iid));
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(QGuid(c.iid), &byId));
        EXPECT_STREQ(byId->name(), c.name);
        EXPECT_EQ(*byId->interfaceId(), QGuid(c.iid));
        byId->release();
        QIfPtr<IfCmd> cmd = byName(c.name);
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->auditFlags(), 0);
        EXPECT_EQ(cmd->requestSize(), c.requestSize);
        EXPECT_EQ(cmd->responseSize(), c.responseSize);
        // Every default body reads back in every form, and an empty payload reads too.
        QIfPtr<IfCmd> back = byName(c.name);
        const QByteArray reqBytes = binOfRequest(cmd.get()), resBytes = binOfResponse(cmd.get());
        QBinIoReader req(reqBytes), res(resBytes);
        EXPECT_TRUE(back->readRequest(req));
        EXPECT_TRUE(back->readResponse(res));
        const QByteArray nothing;
        QBinIoReader none(nothing), none2(nothing);
        EXPECT_TRUE(back->readRequest(none));
        EXPECT_TRUE(back->readResponse(none2));
        EXPECT_TRUE(back->requestFromJson(cmd->requestToJson()));
        EXPECT_TRUE(back->responseFromJson(cmd->responseToJson()));
        for (bool qualified : { false, true }) {
            const QByteArray rq = xmlOfRequest(cmd.get(), qualified), rs = xmlOfResponse(cmd.get(), qualified);
            QXmlStreamReader s1(rq), s2(rs);
            QXmlIoReader r1(&s1), r2(&s2);
            EXPECT_TRUE(back->readRequestXml(r1)) << rq.constData();
            EXPECT_TRUE(back->readResponseXml(r2)) << rs.constData();
            EXPECT_TRUE(rq.contains(QByteArray(c.name) + "Req")) << rq.constData();
            EXPECT_TRUE(rs.contains(QByteArray(c.name) + "Res")) << rs.constData();
            EXPECT_EQ(rq.contains("xmlns:satel_messages=\""), qualified) << rq.constData();
        }
    }
    // A second registration keeps the first allocators: still one of each, still creatable.
    registerSatelMessages(&m_manager);
    EXPECT_TRUE(byName("SatelGetEthmModuleInfo"));
    EXPECT_EQ(m_manager.names().count("SatelGetEthmModuleInfo"), 1);
    EXPECT_EQ(QGuid("{56E926FE-842E-4569-B215-AAD705B67F0C}").toBytes(),
        QByteArray::fromHex("FE26E9562E846945B215AAD705B67F0C"));
}

TEST_F(SatelMessages, TheModuleItsDefaultsSizeAndEmptyUserCode)
{
    QIfPtr<IfSatelSetEthmModule> set = make<IfSatelSetEthmModule>();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->req().configuration.address, "");
    EXPECT_EQ(set->req().configuration.port, 7094);
    EXPECT_TRUE(set->req().configuration.userCode.isEmpty());
    EXPECT_EQ(set->req().configuration.name, "");
    // Empty user code: an int32 0 length, an empty element, "".
    EXPECT_EQ(QBinIoWriter::toBytes(set->req()), LeBytes().str("").i32(7094).i32(0).str("").b);
    const QByteArray xml = toXml(set->req());
    EXPECT_TRUE(xml.contains("<userCode></userCode>") || xml.contains("<userCode/>")) << xml.constData();
    EXPECT_EQ(toJson(set->req())["configuration"].toObject()["userCode"], QJsonValue(QString()));

    const QSatelEthmModule m = module();
    EXPECT_EQ(binSize(m), 16 + 2 * m.address.size() + m.userCode.size() + 2 * m.name.size());
    EXPECT_EQ(QBinIoWriter::toBytes(m),
        LeBytes().str(m.address).i32(7095).data(m.userCode).str(m.name).b);
    EXPECT_TRUE(toXml(m).contains("<userCode>31323334c3a900</userCode>")) << toXml(m).constData();
    EXPECT_EQ(toJson(m)["userCode"], QJsonValue(QString::fromLatin1(m.userCode.toBase64())));

    const QSatelGetEthmModuleInfoRes r = info();
    EXPECT_EQ(binSize(r),
        16 + 2 * m.address.size() + m.userCode.size() + 2 * m.name.size() + 12
            + 2 * (r.state.size() + r.integraName.size()) + (4 + 68) + (4 + 8));
    EXPECT_EQ(binSize(event(QStringLiteral("abc"))), 68);
    EXPECT_EQ(binSize(QSatelConnectionState { "ab", "xyz", 1 }), 12 + 2 * 5);
    for (bool qualified : { false, true }) {
        QSatelGetEthmModuleInfoRes x;
        ASSERT_TRUE(fromXml(toXml(r, qualified), x)) << toXml(r, qualified).constData();
        EXPECT_EQ(toJson(x), toJson(r));
    }
    QSatelGetEthmModuleInfoRes b, j;
    ASSERT_TRUE(MessageTestKit::fromBinary(QBinIoWriter::toBytes(r), b));
    EXPECT_EQ(toJson(b), toJson(r));
    EXPECT_EQ(b.configuration.userCode, m.userCode) << "bytes kept, the zero byte too";
    ASSERT_TRUE(fromJson(toJson(r), j));
    EXPECT_EQ(toJson(j), toJson(r));
}

TEST_F(SatelMessages, CutPayloadsAndTheReadersChecks)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool ok;
        QString address;
    } cases[] = {
        { "empty", QByteArray(), true, "" },
        { "two bytes", QByteArray(2, '\x01'), false, "" },
        { "whole", LeBytes().str("10.0.0.1").b, true, "10.0.0.1" },
        { "inside the units", LeBytes().i32(4).b + QByteArray(3, 'a'), false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QIfPtr<IfSatelGetRecentEvents> cmd = make<IfSatelGetRecentEvents>();
        QBinIoReader reader(c.bytes);
        ASSERT_EQ(cmd->readRequest(reader), c.ok);
        if (c.ok) {
            EXPECT_EQ(cmd->req().address, c.address);
        }
    }

    QSatelGetConnectionStatesRes states;
    states.states << QSatelConnectionState { "x", "y", 3 };
    ASSERT_TRUE(fromXml("<SatelGetConnectionStatesRes><states/></SatelGetConnectionStatesRes>", states));
    EXPECT_TRUE(states.states.isEmpty()) << "no items: an empty list";
    EXPECT_FALSE(fromXml("<SatelGetConnectionStatesRes><states><item><address>a</address><state>s</state></item>"
                         "</states></SatelGetConnectionStatesRes>",
        states))
        << "an item without status";
    EXPECT_FALSE(fromXml("<SatelGetConnectionStatesRes><states><entry><address>a</address><state>s</state>"
                         "<status>0</status></entry></states></SatelGetConnectionStatesRes>",
        states))
        << "a list holds items only";
    ASSERT_TRUE(fromXml("<s:SatelGetConnectionStatesRes xmlns:s=\"urn:x\"><s:states><s:item><s:address>a</s:address>"
                        "<s:state>s</s:state><s:status>2</s:status><s:extra><deep/></s:extra><more/></s:item>"
                        "</s:states><tail>1</tail></s:SatelGetConnectionStatesRes>",
        states))
        << "prefixes compared away, trailing children skipped";
    ASSERT_EQ(states.states.size(), 1);
    EXPECT_EQ(states.states[0].status, 2);

    QSatelSetEthmModuleReq req;
    ASSERT_TRUE(fromXml("<SatelSetEthmModuleReq><configuration><address>a</address><port>port</port>"
                        "<userCode>3132</userCode><name>n</name></configuration></SatelSetEthmModuleReq>",
        req));
    EXPECT_EQ(req.configuration.port, 0) << "a port that is no number reads as 0";
    EXPECT_EQ(req.configuration.userCode, QByteArray("12"));
    EXPECT_FALSE(fromXml("<SatelSetEthmModuleReq><configuration><port>1</port><address>a</address>"
                         "<userCode/><name/></configuration></SatelSetEthmModuleReq>",
        req))
        << "children out of order";
    EXPECT_FALSE(fromXml("<SatelRemoveEthmModuleReq><address>a</address></SatelRemoveEthmModuleReq>", req))
        << "another root";

    const QJsonObject good = toJson(module());
    QSatelEthmModule j;
    QJsonObject bad = good;
    bad["port"] = "7094";
    EXPECT_FALSE(fromJson(bad, j)) << "port as a string";
    bad["port"] = 7094.0;
    ASSERT_TRUE(fromJson(bad, j));
    EXPECT_EQ(j.port, 7094);
    bad.remove("name");
    EXPECT_FALSE(fromJson(bad, j)) << "no name";
    QSatelGetTroublesListRes troubles;
    EXPECT_FALSE(fromJson(QJsonObject { { "troubles", "AC" } }, troubles)) << "not an array";
    EXPECT_FALSE(fromJson(QJsonObject { { "troubles", QJsonArray { "AC", 1 } } }, troubles)) << "an element fails";
    ASSERT_TRUE(fromJson(QJsonObject { { "troubles", QJsonArray { "AC", "Low battery" } } }, troubles));
    EXPECT_EQ(troubles.troubles, QStringList({ "AC", "Low battery" }));
    QSatelGetEthmModuleListReq empty;
    EXPECT_TRUE(fromJson(QJsonValue(7), empty)) << "a record without fields takes any value";
}

TEST(SatelMessagesTools, XmllintAndJqReadTheBodies)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/xmllint")) || !QFile::exists(QStringLiteral("/usr/bin/jq")))
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq is missing";
    QSatelGetEthmModuleListRes list;
    list.modules << module() << QSatelEthmModule();
    QSatelGetConnectionStatesRes states;
    states.states << QSatelConnectionState { "a&b", "<ok>", 0 };
    QSatelGetRecentEventsRes events;
    events.events << event(QStringLiteral("Zone 1 \"alarm\""));
    QSatelGetTroublesListRes troubles;
    troubles.troubles << QStringLiteral("AC") << QString();
    QList<QByteArray> texts;
    for (bool qualified : { false, true })
        texts << toXml(QSatelSetEthmModuleReq { module() }, qualified) << toXml(list, qualified)
              << toXml(states, qualified) << toXml(events, qualified) << toXml(troubles, qualified)
              << toXml(info(), qualified) << toXml(QSatelGetEthmModuleInfoReq(), qualified)
              << toXml(QSatelRemoveEthmModuleReq { "x" }, qualified);
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint(texts);
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();
    EXPECT_EQ(MessageTestKit::jqValue(toJson(info()), QStringLiteral(".configuration.port")).toInt(), 7095);
    EXPECT_EQ(MessageTestKit::jqValue(toJson(info()), QStringLiteral(".events[0].kindOfShortDescription")).toInt(), 9);
    EXPECT_EQ(MessageTestKit::jqValue(toJson(list), QStringLiteral(".modules[1].userCode")).toString(), "");
    EXPECT_EQ(MessageTestKit::jqValue(toJson(troubles), QStringLiteral(".troubles[0]")).toString(), "AC");
    EXPECT_EQ(MessageTestKit::jqValue(toJson(QSatelSetEthmModuleRes()), QStringLiteral("keys")),
        QJsonValue(QJsonArray()));
}
