// The server list through the HTTP API with curl: the settings form on real files, the test user
// manager's administrator, holder of "DvrConfirmAlarm" and plain user.

#include "httprequesthandlertestfixture.h"

#include "dvrmanager/qdvrmanagermessages.h"
#include "fakeconnectionmanager.h"
#include "messagetestkit.h"
#include "qdvrmanager.h"
#include "objects/qobjectproxy.h"
#include "requiretool.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>

namespace {

class HttpDvrs : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        for (const char* name : { "object.dvrs..hux", "object.events..hux" }) {
            const QString object = QString::fromLatin1(name);
            const QIfPtr<IfUnknownObject> proxy(static_cast<IfObjectProxy*>(new QObjectProxy(&app, object)));
            ASSERT_TRUE(objects.registerObject(object, proxy.get()));
        }
        app.setConnectionManager(&connections);
        addUserManager();
        const QIfPtr<FakeAccountUser> admin(new FakeAccountUser(QStringLiteral("admin")));
        admin->allowDevice(QStringLiteral("hux"));
        admin->setAdmin(QStringLiteral("hux"));
        const QIfPtr<FakeAccountUser> confirmer(new FakeAccountUser(QStringLiteral("confirmer")));
        confirmer->allowDevice(QStringLiteral("hux"));
        confirmer->allowDevice(QStringLiteral("s1"));
        confirmer->grant(QStringLiteral("hux"), QStringLiteral("DvrConfirmAlarm"));
        const QIfPtr<FakeAccountUser> plain(new FakeAccountUser(QStringLiteral("plain")));
        plain->allowDevice(QStringLiteral("hux"));
        users->addAccount(QStringLiteral("admin"), QStringLiteral("pw"), admin);
        users->addAccount(QStringLiteral("confirmer"), QStringLiteral("pw"), confirmer);
        users->addAccount(QStringLiteral("plain"), QStringLiteral("pw"), plain);
        makeEngine();
    }
    void TearDown() override
    {
        stopServer();
        dropEngine();
        HttpApiTest::TearDown();
    }
    // The server list's plugin and a connection, as hux brings them up.
    void makeEngine()
    {
        manager = std::make_unique<QDvrManager>(QStringLiteral("hux"), true);
        ASSERT_TRUE(manager->init(&app, QString()));
        ASSERT_TRUE(connections.connect(QStringLiteral("conn1"), QStringLiteral("admin"), QString()));
    }
    void dropEngine()
    {
        if (!manager)
            return;
        connections.disconnect();
        manager->exit();
        manager.reset();
    }
    HttpReply post(const char* login, const QString& command, const QByteArray& body,
        const QByteArray& accept = "application/json")
    {
        const QStringList args { QStringLiteral("--data-binary"), QString::fromUtf8(body),
            QStringLiteral("-H"), QStringLiteral("Accept: ") + QString::fromLatin1(accept),
            QStringLiteral("-H"),
            QStringLiteral("Authorization: ") + QString::fromLatin1(basicAuth(login, "pw")) };
        return curl(args, QStringLiteral("/api/") + command + QStringLiteral("?object=object.dvrs"));
    }
    template <class R> static QByteArray json(const R& record)
    {
        return QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact);
    }
    static QDvrAddReq server(const QString& group, const QString& id)
    {
        QDvrAddReq req;
        req.groupId = group;
        req.dvr.dvrId = id;
        req.dvr.name = QStringLiteral("Server ") + id;
        req.dvr.type = 1;
        req.dvr.address = QStringLiteral("10.0.0.1");
        req.dvr.port = 9000;
        req.dvr.adminLogin = QStringLiteral("root");
        req.dvr.adminPassword = QStringLiteral("secret");
        return req;
    }

    FakeConnectionManager connections { &settings };
    std::unique_ptr<QDvrManager> manager;
};

} // namespace

TEST_F(HttpDvrs, GroupsAndServersAddedAndReadInJsonAndXml)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty() || QStandardPaths::findExecutable("jq").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint or jq is not installed";
    startServer();
    const HttpReply group = post("admin", QStringLiteral("DvrAddGroup"),
        json(QDvrAddGroupReq { QStringLiteral("g1"), QStringLiteral("group.root"), QStringLiteral("Hall") }));
    ASSERT_TRUE(group.ran);
    ASSERT_EQ(group.status, 200) << group.body.constData();
    const HttpReply added = post("admin", QStringLiteral("DvrAdd"), json(server("g1", "s1")));
    ASSERT_EQ(added.status, 200) << added.body.constData();

    // A plain user changes nothing, neither does the holder of the alarm right.
    EXPECT_EQ(post("plain", QStringLiteral("DvrAdd"), json(server("g1", "s2"))).status, 403);
    EXPECT_EQ(
        post("confirmer", QStringLiteral("DvrAddGroup"),
            json(QDvrAddGroupReq { QStringLiteral("g2"), QStringLiteral("group.root"), QStringLiteral("x") }))
            .status,
        403);
    QDvrConfirmAlarmReq confirm;
    confirm.dvrId = QStringLiteral("s1");
    EXPECT_EQ(post("plain", QStringLiteral("DvrConfirmAlarm"), json(confirm)).status, 403);
    const HttpReply confirmed = post("confirmer", QStringLiteral("DvrConfirmAlarm"), json(confirm));
    EXPECT_EQ(confirmed.status, 200) << confirmed.body.constData();

    // The tree and the list, in both forms, for the administrator.
    const HttpReply tree = post("admin", QStringLiteral("DvrGetTree"), "{}");
    ASSERT_EQ(tree.status, 200) << tree.body.constData();
    const QJsonObject treeJson = QJsonDocument::fromJson(tree.body).object();
    const QString treeText = MessageTestKit::jqValue(treeJson, ".dvrTree").toString();
    EXPECT_TRUE(treeText.contains("object=\"g1\"")) << tree.body.constData();
    EXPECT_TRUE(treeText.contains("object=\"s1\""));
    const HttpReply treeXml
        = post("admin", QStringLiteral("DvrGetTree"), "<DvrGetTreeReq/>", "application/xml");
    ASSERT_EQ(treeXml.status, 200);
    EXPECT_TRUE(treeXml.body.contains("<DvrGetTreeRes>")) << treeXml.body.constData();

    const HttpReply list = post("admin", QStringLiteral("DvrGetList"), "{}");
    ASSERT_EQ(list.status, 200) << list.body.constData();
    const QJsonValue ids
        = MessageTestKit::jqValue(QJsonDocument::fromJson(list.body).object(), "[.dvrList[].dvrId]");
    EXPECT_EQ(ids.toArray(), (QJsonArray { "s1" })) << list.body.constData();
    const HttpReply listXml
        = post("admin", QStringLiteral("DvrGetList"), "<DvrGetListReq/>", "application/xml");
    ASSERT_EQ(listXml.status, 200);
    EXPECT_TRUE(listXml.body.contains("<dvrId>s1</dvrId>")) << listXml.body.constData();
    const MessageTestKit::ToolResult lint = MessageTestKit::runXmllint({ treeXml.body, listXml.body });
    EXPECT_EQ(lint.exitCode, 0) << lint.errors.constData();

    // The plain user sees the list's groups but none of its servers.
    const HttpReply plainList = post("plain", QStringLiteral("DvrGetList"), "{}");
    ASSERT_EQ(plainList.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(plainList.body).object().value("dvrList").toArray().isEmpty());

    // The engine made again on the same folder serves the same list and tree.
    dropEngine();
    makeEngine();
    const HttpReply again = post("admin", QStringLiteral("DvrGetList"), "{}");
    ASSERT_EQ(again.status, 200) << again.body.constData();
    const QJsonArray servers = QJsonDocument::fromJson(again.body).object().value("dvrList").toArray();
    ASSERT_EQ(servers.size(), 1);
    EXPECT_EQ(servers.at(0).toObject().value("dvrId").toString(), "s1");
    EXPECT_EQ(servers.at(0).toObject().value("address").toString(), "10.0.0.1");
    const HttpReply treeAgain = post("admin", QStringLiteral("DvrGetTree"), "{}");
    EXPECT_EQ(QJsonDocument::fromJson(treeAgain.body).object().value("dvrTree").toString(), treeText);
}

// A stored recorder's passwords never leave through the API, in either form, for the administrator
// too; the engine keeps them, and a set with the empty password the API showed keeps them.
TEST_F(HttpDvrs, NoStoredPasswordLeavesThroughTheApi)
{
    startServer();
    ASSERT_EQ(post("admin", QStringLiteral("DvrAdd"), json(server("group.root", "s1"))).status, 200);
    QDvrGetReq get;
    get.dvrId = QStringLiteral("s1");
    const HttpReply read = post("admin", QStringLiteral("DvrGet"), json(get));
    ASSERT_EQ(read.status, 200) << read.body.constData();
    const QJsonObject dvr = QJsonDocument::fromJson(read.body).object().value("dvr").toObject();
    EXPECT_EQ(dvr.value("adminLogin").toString(), "root");
    EXPECT_TRUE(dvr.contains("adminPassword"));
    EXPECT_EQ(dvr.value("adminPassword").toString(), "");
    const HttpReply readXml = post("admin", QStringLiteral("DvrGet"), "<DvrGetReq><dvrId>s1</dvrId></DvrGetReq>",
        "application/xml");
    ASSERT_EQ(readXml.status, 200) << readXml.body.constData();
    EXPECT_TRUE(readXml.body.contains("<adminLogin>root</adminLogin>")) << readXml.body.constData();
    const HttpReply list = post("admin", QStringLiteral("DvrGetList"), "{}");
    ASSERT_EQ(list.status, 200);
    for (const HttpReply* r : { &read, &readXml, &list })
        EXPECT_FALSE(r->body.contains("secret")) << r->body.constData();

    // The engine's own readers still see it; a set that sends the empty password back keeps it.
    const auto local = [&] {
        IfDvrGet* raw = nullptr;
        if (!io.create(&raw) || !raw)
            return QStringLiteral("<no command>");
        const QIfPtr<IfDvrGet> cmd = QIfPtr<IfDvrGet>::adopt(raw);
        cmd->req().dvrId = QStringLiteral("s1");
        proxy(QStringLiteral("object.dvrs..hux"))->send(cmd.get());
        if (!waitFor([&] { return cmd->isFinished(); }) || !cmd->isSuccess())
            return QStringLiteral("<failed>");
        return cmd->res().dvr.adminPassword;
    };
    EXPECT_EQ(local(), "secret");
    QDvrSetReq set;
    set.data.dvrId = QStringLiteral("s1");
    set.data.name = dvr.value("name").toString();
    set.data.address = QStringLiteral("10.0.0.2");
    set.data.adminLogin = QStringLiteral("root");
    const HttpReply changed = post("admin", QStringLiteral("DvrSet"), json(set));
    EXPECT_EQ(changed.status, 200) << changed.body.constData();
    EXPECT_EQ(local(), "secret");
}

// Each refusal of the server list's commands answers 400 with its reason in the body.
TEST_F(HttpDvrs, EveryRefusalSaysWhy)
{
    startServer();
    ASSERT_EQ(post("admin", QStringLiteral("DvrAdd"), json(server("group.root", "s1"))).status, 200);
    QDvrAddReq longName = server("group.root", "s2");
    longName.dvr.name = QString(257, QLatin1Char('n'));
    QDvrDelReq del;
    del.dvrId = QStringLiteral("s9");
    QDvrSetGroupNameReq rename { QStringLiteral("g9"), QStringLiteral("Hall") };
    QDvrMoveReq move;
    move.itemId = QStringLiteral("s1");
    move.newParentId = QStringLiteral("g9");
    // An id is named cut at 100 UTF-16 units, at a whole character: a pair across the cut goes whole.
    const QString a99(99, QLatin1Char('a'));
    QDvrDelReq paired;
    paired.dvrId = a99 + QString::fromUtf8("\xf0\x9f\x98\x80") + QStringLiteral("tail");
    QDvrDelReq hostile;
    hostile.dvrId = QStringLiteral("a") + QChar(0) + QStringLiteral("b\n\x1b[2J");
    const struct
    {
        QString command;
        QByteArray body;
        QByteArray reason;
    } cases[] = {
        { QStringLiteral("DvrAdd"), json(longName), "The name is longer than 256 characters." },
        { QStringLiteral("DvrAdd"), json(server("group.root", "s1")), "The list holds s1 already." },
        { QStringLiteral("DvrAdd"), json(server("g9", "s3")), "No group g9 in the list." },
        { QStringLiteral("DvrAddGroup"),
            json(QDvrAddGroupReq { QStringLiteral("g1"), QStringLiteral("group.root"), QString(300, 'x') }),
            "The name is longer than 256 characters." },
        { QStringLiteral("DvrDel"), json(del), "No server s9 in the list." },
        { QStringLiteral("DvrSetGroupName"), json(rename), "No group g9 in the list." },
        { QStringLiteral("DvrMove"), json(move), "s1 cannot move into g9." },
        { QStringLiteral("DvrDel"), json(paired), "No server " + a99.toUtf8() + " in the list." },
        // Control characters of the id come back escaped.
        { QStringLiteral("DvrDel"), json(hostile), "No server a\\x00b\\n\\x1b[2J in the list." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString() + " " + c.reason.toStdString());
        const HttpReply reply = post("admin", c.command, c.body);
        ASSERT_TRUE(reply.ran);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.body.toStdString(), (c.reason + "\r\n").toStdString());
    }
}
