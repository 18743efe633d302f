// The recording-server manager's list through the HTTP API with curl: administrators of the
// workstation get it (JSON and XML, never a password), plain users get 403 (status 4).

#include "httprequesthandlertestfixture.h"

#include "interfaces/ifdeviceinfo.h"
#include "kols/qkolsmessages.h"
#include "qkolsconnectionmanager.h"
#include "objects/qobjectproxy.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

class HttpKols : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        registerKolsMessages(&io);
        app.setFrameAllocator(&allocator);
        settings.connect(QStringLiteral("conn1"));
        const QString name = QStringLiteral("object.KolsConnectionManager..hux");
        const QIfPtr<IfUnknownObject> object(static_cast<IfObjectProxy*>(new QObjectProxy(&app, name)));
        ASSERT_TRUE(objects.registerObject(name, object.get()));
        addUserManager();
        const QIfPtr<FakeAccountUser> admin(new FakeAccountUser(QStringLiteral("admin")));
        admin->allowDevice(QStringLiteral("hux"));
        admin->setAdmin(QStringLiteral("hux"));
        const QIfPtr<FakeAccountUser> plain(new FakeAccountUser(QStringLiteral("plain")));
        plain->allowDevice(QStringLiteral("hux"));
        users->addAccount(QStringLiteral("admin"), QStringLiteral("pw"), admin);
        users->addAccount(QStringLiteral("plain"), QStringLiteral("pw"), plain);
        // The handlers run on the main thread's scheduler; without a socket factory the server's
        // connection makes no sockets.
        manager = std::make_unique<QKolsConnectionManager>(&app, QStringLiteral("hux"));
        manager->init(mainThread.get(), nullptr, nullptr);
        manager->connect();
        IfKolsSetServer* set = nullptr;
        ASSERT_TRUE(io.create(&set));
        const QIfPtr<IfKolsSetServer> held = QIfPtr<IfKolsSetServer>::adopt(set);
        set->req().server.address = QStringLiteral("10.0.0.7");
        set->req().server.login = QStringLiteral("operator");
        set->req().server.password = QStringLiteral("secret");
        manager->setServer(0, set);
        ASSERT_EQ(set->state(), IfCmdBase::Success);
    }
    void TearDown() override
    {
        stopServer();
        if (manager) {
            manager->disconnect();
            manager->exit();
        }
        manager.reset();
        HttpApiTest::TearDown();
    }
    HttpReply post(const char* login, const QString& command, const QByteArray& body,
        const QByteArray& accept = "application/json")
    {
        const QStringList args { QStringLiteral("--data-binary"), QString::fromUtf8(body), QStringLiteral("-H"),
            QStringLiteral("Accept: ") + QString::fromLatin1(accept), QStringLiteral("-H"),
            QStringLiteral("Authorization: ") + QString::fromLatin1(basicAuth(login, "pw")) };
        return curl(args, QStringLiteral("/api/") + command + QStringLiteral("?object=object.KolsConnectionManager"));
    }

    std::unique_ptr<QKolsConnectionManager> manager;
};

} // namespace

TEST_F(HttpKols, TheServerListIsForAdministratorsAndHoldsNoPassword)
{
    startServer();
    const HttpReply json = post("admin", QStringLiteral("KolsGetServerList"), "{}");
    ASSERT_TRUE(json.ran);
    ASSERT_EQ(json.status, 200) << json.body.constData();
    const QJsonObject list = QJsonDocument::fromJson(json.body).object();
    EXPECT_EQ(list.value("serverIds").toArray(), QJsonArray { "kols.001" });
    const QJsonObject entry = list.value("serverList").toObject().value("servers").toArray().first().toObject();
    EXPECT_EQ(entry.value("address").toString(), "10.0.0.7");
    EXPECT_EQ(entry.value("password").toString(), "");
    EXPECT_FALSE(json.body.contains("secret"));

    const HttpReply xml
        = post("admin", QStringLiteral("KolsGetServerList"), "<KolsGetServerListRequest/>", "application/xml");
    ASSERT_EQ(xml.status, 200) << xml.body.constData();
    EXPECT_TRUE(xml.body.startsWith("<KolsGetServerListResponse>")) << xml.body.constData();
    EXPECT_TRUE(xml.body.contains("<item>kols.001</item>")) << xml.body.constData();
    EXPECT_FALSE(xml.body.contains("secret"));

    for (const QByteArray& accept : { QByteArray("application/json"), QByteArray("application/xml") }) {
        const HttpReply refused = post("plain", QStringLiteral("KolsGetServerList"),
            accept.endsWith("json") ? "{}" : "<KolsGetServerListRequest/>", accept);
        EXPECT_EQ(refused.status, 403) << refused.body.constData();
        EXPECT_FALSE(refused.body.contains("10.0.0.7"));
    }
    // The connect commands too: a plain user cannot aim the workstation at a host.
    const HttpReply connect = post("plain", QStringLiteral("KolsConnectServer"),
        R"({"id":"kols.9","server":{"address":"10.9.9.9","port":9000,"login":"","password":""}})");
    EXPECT_EQ(connect.status, 403) << connect.body.constData();
    EXPECT_FALSE(manager->single());
}
