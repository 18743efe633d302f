#include "httprequesthandlertestfixture.h"

#include "httpclientlog.h"
#include "httprequesthandlerschema.h"
#include "interfaces/ifdeviceinfo.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtXml/QDomDocument>

namespace {

const QString huxSchema = QStringLiteral(
    "<device name='Hux'><types><type id='video' liveMask='1111'><item number='0' name='cam0'/>"
    "<item number='1' name='cam1'/><item number='2' name='cam2'/><item number='3' name='cam3'/></type>"
    "</types></device>");

TEST(HttpRequestHandlerSchema, DeviceListJsonTakesOnlyTheRootsItems)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QByteArray("<devices><item object='a' text='A' icon='i'><item object='a.child' text='C'/></item>"
                   "<other object='x' text='X'/><item object='b' text='B'/></devices>")));
    EXPECT_EQ(HttpRequestHandlerSchema::deviceListToJson(document.documentElement()),
        QByteArray(R"([{"id":"a","text":"A"},{"id":"b","text":"B"}])"));
    EXPECT_EQ(HttpRequestHandlerSchema::deviceListToJson(QDomElement()), QByteArray("[]"));
}

class HttpSchemas : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        addDevice(QStringLiteral("hux"), huxSchema, true);
        addDevice(QStringLiteral("cam"), QStringLiteral("<device name='Cam'/>"), true);
        addDevice(QStringLiteral("off"), QStringLiteral("<device name='Off'/>"), false);
        addUserManager();
        alice = QIfPtr<FakeAccountUser>(new FakeAccountUser(QStringLiteral("alice")));
        alice->allowDevice(QStringLiteral("hux"));
        alice->grant(QStringLiteral("hux"), QStringLiteral("video"), 1);
        alice->grant(QStringLiteral("hux"), QStringLiteral("video"), 3);
        users->addAccount(QStringLiteral("alice"), QStringLiteral("pw"), alice);
        root = QIfPtr<FakeAccountUser>(new FakeAccountUser(QStringLiteral("root")));
        for (const char* id : { "hux", "cam", "off" }) {
            root->allowDevice(QString::fromLatin1(id));
            root->grant(QString::fromLatin1(id), QStringLiteral("video"));
        }
        users->addAccount(QStringLiteral("root"), QStringLiteral("pw"), root);
        const QIfPtr<FakeAccountUser> nobody(new FakeAccountUser(QStringLiteral("nobody")));
        users->addAccount(QStringLiteral("nobody"), QStringLiteral("pw"), nobody);
        startServer();
    }
    void addDevice(const QString& id, const QString& schema, bool online)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices->device(id, &raw) && raw);
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        ASSERT_TRUE(device->loadSchema(schema));
        device->setOnline(online);
    }
    HttpReply get(const QString& login, const QString& target, const QByteArray& accept = "application/json")
    {
        return curl({ QStringLiteral("-u"), login + QStringLiteral(":pw"), QStringLiteral("-H"),
                        QStringLiteral("Accept: ") + QString::fromLatin1(accept) },
            target);
    }
    static QJsonArray array(const HttpReply& reply) { return QJsonDocument::fromJson(reply.body).array(); }

    QIfPtr<FakeAccountUser> alice;
    QIfPtr<FakeAccountUser> root;
};

TEST_F(HttpSchemas, TheCommandListNeedsJsonOrAnyType)
{
    const struct
    {
        QByteArray accept;
        int status;
    } cases[] = {
        { "application/json", 200 },
        { "*/*", 200 },
        { "text/html, */*;q=0.1", 200 },
        { "application/xml", 400 },
    };
    for (const auto& c : cases) {
        const HttpReply reply = get(QStringLiteral("alice"), QStringLiteral("/api/commandList"), c.accept);
        EXPECT_EQ(reply.status, c.status) << c.accept.constData();
        if (c.status == 200) {
            EXPECT_EQ(reply.body, "[\"" + io.names().join("\",\"") + "\"]");
        } else {
            EXPECT_EQ(reply.body,
                QByteArray("The command list is sent as JSON: ask for it with \"Accept: "
                           "application/json\" or \"*/*\"\r\n"));
            EXPECT_EQ(reply.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
        }
    }
}

TEST_F(HttpSchemas, TheDeviceListShowsTheOnlineDevicesTheUserMayUse)
{
    HttpReply reply = get(QStringLiteral("root"), QStringLiteral("/api/deviceList"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, QByteArray(R"([{"id":"cam","text":"Cam"},{"id":"hux","text":"Hux"}])"));
    reply = get(QStringLiteral("alice"), QStringLiteral("/api/deviceList"));
    EXPECT_EQ(reply.body, QByteArray(R"([{"id":"hux","text":"Hux"}])"));
    reply = get(QStringLiteral("nobody"), QStringLiteral("/api/deviceList"));
    EXPECT_EQ(reply.body, QByteArray("[]"));

    reply = get(QStringLiteral("alice"), QStringLiteral("/api/deviceList"), "text/xml");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(reply.body)) << reply.body.constData();
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("devices"));
    const QDomNodeList items = document.documentElement().elementsByTagName(QStringLiteral("item"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).toElement().attribute(QStringLiteral("object")), QStringLiteral("hux"));
    // POST is answered like GET.
    reply
        = curl({ QStringLiteral("-u"), QStringLiteral("alice:pw"), QStringLiteral("-X"),
                   QStringLiteral("POST"), QStringLiteral("-H"), QStringLiteral("Accept: application/json") },
            QStringLiteral("/api/deviceList"));
    EXPECT_EQ(reply.body, QByteArray(R"([{"id":"hux","text":"Hux"}])"));
}

TEST_F(HttpSchemas, ChannelListsAreCutToTheUsersChannelsInBothForms)
{
    HttpReply reply = get(QStringLiteral("root"), QStringLiteral("/api/channels?type=video"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(array(reply).size(), 4);
    reply = get(QStringLiteral("alice"), QStringLiteral("/api/channels?type=video"));
    const QJsonArray shown = array(reply);
    ASSERT_EQ(shown.size(), 2) << reply.body.constData();
    EXPECT_EQ(shown[0].toObject(),
        (QJsonObject {
            { "id", "video..live..0..hux..1" }, { "text", "cam1" }, { "number", 1 }, { "device", "hux" } }));
    EXPECT_EQ(shown[1].toObject().value("number").toInt(), 3);

    reply = get(QStringLiteral("alice"), QStringLiteral("/api/channels?type=video"), "text/xml");
    EXPECT_EQ(reply.status, 200);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(reply.body)) << reply.body.constData();
    const QDomElement top = document.documentElement();
    EXPECT_EQ(top.attribute(QStringLiteral("text")), QStringLiteral("Cameras"));
    EXPECT_EQ(top.attribute(QStringLiteral("icon")), QStringLiteral("folder"));
    QStringList objectsShown;
    for (QDomElement e = top.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        objectsShown << e.attribute(QStringLiteral("object"));
    EXPECT_EQ(objectsShown,
        (QStringList { QStringLiteral("video..live..0..hux..1"), QStringLiteral("video..live..0..hux..3") }));

    const struct
    {
        const char* login;
        const char* target;
        int status;
    } refused[] = {
        { "alice", "/api/channels", 400 },
        { "alice", "/api/channels?type=", 400 },
        { "alice", "/api/channels?type=video&device=unknown", 404 },
        { "alice", "/api/channels?type=video&device=cam", 404 },
        { "root", "/api/channels?type=video&device=off", 404 },
    };
    for (const auto& c : refused) {
        const HttpReply reply = get(QString::fromLatin1(c.login), QString::fromLatin1(c.target));
        EXPECT_EQ(reply.status, c.status) << c.target;
        if (c.status == 400) {
            EXPECT_EQ(reply.body, QByteArray("The channel list needs its \"type\" parameter\r\n"))
                << c.target;
        }
    }
    // Asking did not make devices up.
    EXPECT_FALSE(devices->isDeviceEnabled(QStringLiteral("unknown")));
}

TEST_F(HttpSchemas, TheSchemaIsTheDevicesAsTheUserMaySeeIt)
{
    HttpReply reply = get(QStringLiteral("root"), QStringLiteral("/api/schema"), "text/xml");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.contains("cam0")) << reply.body.constData();
    EXPECT_TRUE(reply.body.contains("cam2"));

    reply = get(QStringLiteral("alice"), QStringLiteral("/api/schema"), "text/xml");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.contains("cam1")) << reply.body.constData();
    EXPECT_FALSE(reply.body.contains("cam2")) << reply.body.constData();

    reply = get(QStringLiteral("alice"), QStringLiteral("/api/schema"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(reply.body).isObject()) << reply.body.constData();
    EXPECT_FALSE(reply.body.contains("cam2")) << reply.body.constData();
    EXPECT_FALSE(reply.body.contains("\n"));

    EXPECT_EQ(get(QStringLiteral("alice"), QStringLiteral("/api/schema?device=nothing")).status, 404);
    EXPECT_EQ(get(QStringLiteral("alice"), QStringLiteral("/api/schema?device=cam")).status, 404);
    EXPECT_EQ(get(QStringLiteral("nobody"), QStringLiteral("/api/schema")).status, 404);

    // The workstation's own device is always there, online or not; other devices only online.
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices->device(QStringLiteral("hux"), &raw));
    QIfPtr<IfDeviceInfo>::adopt(raw)->setOnline(false);
    EXPECT_EQ(get(QStringLiteral("root"), QStringLiteral("/api/schema")).status, 200);
    EXPECT_EQ(get(QStringLiteral("root"), QStringLiteral("/api/schema?device=off")).status, 404);
}

} // namespace

// One client asking again and again on one connection: every request is answered, the log gets a
// short line or two of each until the client's count is used up, and no answer in it.
TEST_F(HttpSchemas, AFloodOfOneClientsRequestsWritesABoundedCountOfShortLines)
{
    const int requests = 400;
    QByteArray pipelined;
    for (int i = 0; i < requests; ++i) {
        pipelined += "GET /api/schema?device=hux HTTP/1.1\r\nHost: x\r\nAccept: application/json\r\n"
                     "Authorization: "
            + basicAuth("root", "pw") + "\r\n\r\n";
    }
    log.clear();
    const std::unique_ptr<QTcpSocket> socket = openStream(pipelined);
    ASSERT_TRUE(socket);
    QByteArray received;
    const auto answered = [&](const QByteArray& r) {
        return r.count("HTTP/1.1 200") >= requests && r.count("\"cam3\"") >= requests;
    };
    ASSERT_TRUE(readUntil(socket.get(), &received, answered)) << received.count("HTTP/1.1 200");
    EXPECT_EQ(received.count("\"cam3\""), requests);

    const QList<FakeLog::Line> lines = log.lines();
    EXPECT_GT(lines.size(), 3);
    EXPECT_LE(lines.size(), HttpClientLog::LinesPerWindow);
    for (const FakeLog::Line& line : lines) {
        EXPECT_LE(line.text.size(), 200) << line.text.left(200).toStdString();
        EXPECT_FALSE(line.text.contains(QLatin1String("cam3"))) << line.text.left(200).toStdString();
    }
}
