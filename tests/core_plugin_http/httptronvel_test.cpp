// The monitoring-log commands through the HTTP API with curl, against the SQLite log through
// unixODBC, with the searches on a real thread pool.

#include "httprequesthandlertestfixture.h"

#include "fakethreadpool.h"
#include "odbcsqlite.h"
#include "qcoreplugintronvel.h"
#include "objects/qobjectproxy.h"
#include "qtronveldatabase.h"
#include "requiretool.h"
#include "tronvel/qtronvelmessages.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>

namespace {

class HttpTronvel : public HttpApiTest
{
protected:
    void SetUp() override
    {
        QString why;
        if (!OdbcSqliteDatabase::available(&why))
            HUX_SKIP_WITHOUT_TOOL() << qPrintable(why);
        HttpApiTest::SetUp();
        ASSERT_TRUE(database.create()) << qPrintable(database.error());
        ASSERT_TRUE(database.sqlite(OdbcSqliteDatabase::insertRow(1, "2024-03-10 10:00:00.000", "cam1", "Pick")
            + OdbcSqliteDatabase::insertRow(2, "2024-03-10 10:00:01.000", "cam2", "put", { "order 7" }, { "1.5" })))
            << qPrintable(database.error());
        app.setTaskPool(&pool);
        const QString name = QStringLiteral("object.tronvel..hux");
        const QIfPtr<IfUnknownObject> object(static_cast<IfObjectProxy*>(new QObjectProxy(&app, name)));
        ASSERT_TRUE(objects.registerObject(name, object.get()));
        settings.connect(QStringLiteral("conn1"));
        IfSettings* group = nullptr;
        ASSERT_TRUE(settings.globalGroupForConnection(QStringLiteral("Tronvel"), &group));
        group->setValue(QStringLiteral("databaseName"), database.dsn());
        group->sync();
        group->release();

        addUserManager();
        const QIfPtr<FakeAccountUser> admin(new FakeAccountUser(QStringLiteral("admin")));
        admin->allowDevice(QStringLiteral("hux"));
        admin->setAdmin(QStringLiteral("hux"));
        const QIfPtr<FakeAccountUser> plain(new FakeAccountUser(QStringLiteral("plain")));
        plain->allowDevice(QStringLiteral("hux"));
        users->addAccount(QStringLiteral("admin"), QStringLiteral("pw"), admin);
        users->addAccount(QStringLiteral("plain"), QStringLiteral("pw"), plain);

        plugin = std::make_unique<QCorePluginTronvel>(QStringLiteral("hux"));
        ASSERT_TRUE(plugin->init(&app, QString()));
        // The object handles its commands on "mainThread"; made there, as the plugin manager does.
        plugin->load();
    }
    void TearDown() override
    {
        if (!plugin)
            return;
        stopServer();
        plugin->save();
        plugin.reset();
        HttpApiTest::TearDown();
    }
    HttpReply post(const char* login, const QString& command, const QByteArray& body,
        const QByteArray& accept = "application/json")
    {
        const QStringList args { QStringLiteral("--data-binary"), QString::fromUtf8(body), QStringLiteral("-H"),
            QStringLiteral("Accept: ") + QString::fromLatin1(accept), QStringLiteral("-H"),
            QStringLiteral("Authorization: ") + QString::fromLatin1(basicAuth(login, "pw")) };
        return curl(args, QStringLiteral("/api/") + command + QStringLiteral("?object=object.tronvel"));
    }

    OdbcSqliteDatabase database;
    QFakeThreadPool pool { 2 };
    std::unique_ptr<QCorePluginTronvel> plugin;
};

} // namespace

TEST_F(HttpTronvel, SearchesForEveryUserAndSetDatabaseForAdministrators)
{
    startServer();
    const qint64 from = QDateTime(QDate(2024, 3, 10), QTime(0, 0)).toMSecsSinceEpoch();
    const QByteArray body = QJsonDocument(QJsonObject { { "time1", double(from) },
                                              { "time2", double(from + 86400000) }, { "values", QJsonArray() },
                                              { "decimals", QJsonArray() }, { "operations", QJsonArray() } })
                                .toJson(QJsonDocument::Compact);
    for (const char* login : { "admin", "plain" }) {
        SCOPED_TRACE(login);
        const HttpReply reply = post(login, QStringLiteral("TronvelBrowseDatabase"), body);
        ASSERT_TRUE(reply.ran);
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        const QJsonArray events = QJsonDocument::fromJson(reply.body).object().value("events").toArray();
        ASSERT_EQ(events.size(), 2) << reply.body.constData();
        EXPECT_EQ(events.at(0).toObject().value("id").toInt(), 2);
        EXPECT_EQ(events.at(0).toObject().value("decimals").toArray().at(0).toInt(), 15000);
        EXPECT_EQ(events.at(1).toObject().value("operations").toString(), "Pick");
    }
    // XML in, XML out.
    const HttpReply xml = post("plain", QStringLiteral("TronvelGetOperations"),
        "<TronvelGetOperationsReq><refresh>true</refresh></TronvelGetOperationsReq>", "application/xml");
    EXPECT_EQ(xml.status, 200);
    EXPECT_TRUE(xml.body.contains("<operations><item>Pick</item><item>put</item></operations>")) << xml.body.constData();

    const QByteArray set = R"({"databaseName":"OtherDsn"})";
    EXPECT_EQ(post("plain", QStringLiteral("TronvelSetDatabase"), set).status, 403);
    EXPECT_EQ(plugin->database()->databaseName(), database.dsn());
    const HttpReply admin = post("admin", QStringLiteral("TronvelSetDatabase"), set);
    EXPECT_EQ(admin.status, 200) << admin.body.constData();
    EXPECT_EQ(plugin->database()->databaseName(), "OtherDsn");
    QSettings file(dir.filePath(QStringLiteral("settings/core/global/conn1/Tronvel.ini")), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Tronvel/databaseName")).toString(), "OtherDsn");
    // An unreachable database: the search fails as a communication error.
    const HttpReply unreachable = post("plain", QStringLiteral("TronvelBrowseDatabase"), body);
    EXPECT_NE(unreachable.status, 200);
    EXPECT_EQ(post("plain", QStringLiteral("TronvelGetDatabase"), "{}").status, 200);
}
