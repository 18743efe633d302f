// The recorder's user accounts through the real hux: the fake recorder is added to hux's server
// list and logs in; its schema names its users object with the "KolsUsersView" view; hux mirrors
// the object, and KolsGetUsers and KolsSetUsers (registered by the users GUI plugin) posted to
// hux's HTTP API cross the recorder's command socket to the fake's users object, which keeps the
// list. The GUI's clicks and screenshots of the view are not part of this road yet.

#include "huxtestkit.h"

#include "fakekolsusers.h"

namespace {

QKolsUser account(const QString& login, bool admin)
{
    QKolsUser u;
    u.login = login;
    u.password = QStringLiteral("pw-") + login;
    u.admin = admin;
    u.liveCamMask = admin ? -1 : 0x3;
    u.specialRightsMask = admin ? -1 : 0x10;
    u.timeAccess.fill(-1);
    u.ipAddressList = QStringList { QStringLiteral("10.1.1.1") };
    return u;
}

// A command to the users object of device "kols.001" through hux's HTTP API; the answer as JSON.
QJsonObject usersCall(int port, const QString& command, const QJsonObject& body, int* http)
{
    QByteArray answer;
    *http = apiStatus(QStringLiteral("127.0.0.1"), port, QStringLiteral("object.users&device=kols.001"),
        command, QJsonDocument(body).toJson(QJsonDocument::Compact), &answer);
    return QJsonDocument::fromJson(answer).object();
}

} // namespace

TEST(HuxKolsUsers, TheRecordersAccountsAreReadAndReplacedThroughTheMirroredUsersObject)
{
    FakeKolsServer fake;
    if (!fake.start())
        HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
    fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
        QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 3 } });
    ASSERT_TRUE(FakeKolsUsers::setUsers(fake, { account("admin", true), account("guard", false) }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = freePort();
    enableHttpApi(dir.path(), port);
    HuxRun hux(QStringLiteral(HUX_BINARY), dir.path());
    ASSERT_TRUE(hux.start({ "-s", "1" }));
    ASSERT_TRUE(addFakeKolsServer(port, fake, QStringLiteral("Depot"), QDeadlineTimer(40000)))
        << hux.texts().join('\n').toStdString();
    const int eventSocket = waitForEventLogin(fake, 30000);
    ASSERT_NE(eventSocket, 0) << hux.texts().join('\n').toStdString();

    // The recorder's schema names its users object; hux mirrors it as "object.users..kols.001".
    FakeApp app;
    QIoManager io;
    app.setIoManager(&io);
    registerCmdServerMessages(&io);
    registerKolsUsersMessages(&io);
    io.init(&app);
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&io);
    ASSERT_TRUE(schema);
    schema->data().schema = FakeKolsUsers::schema();
    QByteArray payload;
    ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
    fake.send(eventSocket, quint32(1501), payload);

    int http = 0;
    QJsonObject listed;
    QDeadlineTimer mirrored(30000);
    do {
        listed = usersCall(port, "KolsGetUsers", QJsonObject(), &http);
        if (http != 200)
            QThread::msleep(100);
    } while (http != 200 && !mirrored.hasExpired());
    ASSERT_EQ(http, 200) << QJsonDocument(listed).toJson().toStdString();
    QKolsGetUsersRes read;
    ASSERT_TRUE(fromJson(listed, read)) << QJsonDocument(listed).toJson().toStdString();
    ASSERT_EQ(read.users.size(), 2);
    EXPECT_EQ(read.users[1].login, "guard");
    EXPECT_EQ(read.users[1].liveCamMask, 0x3);
    EXPECT_EQ(read.users[0].specialRightsMask, -1);

    // A new account beside the two: the recorder keeps exactly the list it was sent.
    QKolsSetUsersReq set;
    set.users = read.users;
    set.users << account("night", false);
    usersCall(port, "KolsSetUsers", toJson(set), &http);
    ASSERT_EQ(http, 200);
    const FakeKolsUsers::Snapshot kept = FakeKolsUsers::users(fake);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.sets, 1);
    ASSERT_EQ(kept.users.size(), 3);
    EXPECT_EQ(QBinIoWriter::toBytes(kept.users[2]), QBinIoWriter::toBytes(account("night", false)));
    const QJsonObject again = usersCall(port, "KolsGetUsers", QJsonObject(), &http);
    ASSERT_EQ(http, 200);
    EXPECT_EQ(again.value("users").toArray().size(), 3);

    // No account password reaches hux's log.
    for (const QString& line : hux.texts())
        for (const char* secret : { "pw-admin", "pw-guard", "pw-night" })
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    hux.signal(SIGTERM);
    EXPECT_TRUE(hux.finish());
}
