// The central server's list through a real hux: logged in to the fake central server as its
// administrator, the program's "object.dvrController" passes the central server's list on; a caller
// without rights (this machine's other address through the HTTP API) reads none of it.

#include "huxtestkit.h"

namespace {

// The fake central server with one passive recording server whose accounts it keeps.
QDvrInfo recorder()
{
    QDvrInfo info;
    info.dvrId = QStringLiteral("rec1");
    info.name = QStringLiteral("Depot");
    info.type = 1;
    info.address = QStringLiteral("10.9.9.9");
    info.port = 7000;
    info.adminLogin = QStringLiteral("recadmin");
    info.adminPassword = QStringLiteral("rec-admin-secret");
    info.userLogin = QStringLiteral("recuser");
    info.userPassword = QStringLiteral("rec-user-secret");
    return info;
}

} // namespace

TEST(HuxCentralList, ThePeerWithoutRightsReadsNothingOfTheCentralServersList)
{
    QString outside;
    if (!outsideAddressOrRunInNamespace(&outside))
        return;
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));
    ASSERT_EQ(central.addServer(QStringLiteral("group.root"), recorder()), IfCmdBase::Success);
    HuxRun hux;
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        QVariantMap server;
        server.insert("id", "srv");
        server.insert("description", "Central");
        server.insert("serverManager", true);
        server.insert("address", central.address());
        server.insert("port", int(central.port()));
        server.insert("login", "boss");
        server.insert("password", "boss-pw");
        ini.setValue("connectionAddressBook/addressList", QVariantList { server });
    }
    const int port = freePort();
    ASSERT_GT(port, 0);
    enableHttpApi(hux.path(), port);
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    const QString controller = QStringLiteral("object.dvrController");
    const QString local = QStringLiteral("127.0.0.1");

    // This machine's caller has local rights: once the controller is bound, the list is the central
    // server's; the recorder's stored password stays in the program, as in every read answer.
    QByteArray body;
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (!deadline.hasExpired()) {
        if (apiStatus(local, port, controller, "DvrGetList", "{}", &body) == 200 && body.contains("rec1"))
            break;
        QThread::msleep(100);
    }
    ASSERT_TRUE(body.contains("rec1")) << body.toStdString();
    EXPECT_FALSE(body.contains("secret")) << body.toStdString();

    struct Read
    {
        const char* command;
        QByteArray body;
    };
    const Read reads[] = {
        { "DvrGetList", "{}" },
        { "DvrGet", R"({"dvrId":"rec1"})" },
        { "DvrGetTree", "{}" },
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.command);
        ASSERT_EQ(apiStatus(local, port, controller, read.command, read.body, &body), 200)
            << body.toStdString();
        EXPECT_TRUE(body.contains("rec1")) << body.toStdString();
        EXPECT_FALSE(body.contains("secret")) << body.toStdString();
        body.clear();
        EXPECT_EQ(apiStatus(outside, port, controller, read.command, read.body, &body), 403)
            << body.toStdString();
        EXPECT_FALSE(body.contains("secret")) << body.toStdString();
        EXPECT_FALSE(body.contains("rec1")) << body.toStdString();
    }
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
    EXPECT_GE(hux.texts().filter("Permission denied!").size(), 3);
    for (const QString& text : hux.texts())
        EXPECT_FALSE(text.contains("secret")) << text.toStdString();
}
