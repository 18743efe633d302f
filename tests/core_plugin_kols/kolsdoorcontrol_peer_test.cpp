// The recorder's door-control service object through the server connection against the fake Kols
// server: the schema names the object, the device client mirrors it, and the four door-control
// commands cross the command socket. The service keeps what it is sent: a stored connection is what
// the next read answers, a controller's new address is in the next list (checked as the service
// checks it), and a refused or misaddressed command comes back with its status and changes nothing.

#include "door/qdoormessages.h"
#include "fakekolsdoorcontrol.h"
#include "kolsmirrorpeer.h"
#include "qbinio.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QDoorControllerInfo controller(const QString& token, const QList<qint32>& doors, const QString& address, bool valid)
{
    QDoorControllerInfo c;
    c.token = token;
    c.doors = doors;
    c.address = address;
    c.isAddressValid = valid;
    return c;
}

QDoorControlGetConfigRes service(const QString& host, qint32 port, const QString& user, const QString& password)
{
    QDoorControlGetConfigRes c;
    c.host = host;
    c.port = port;
    c.username = user;
    c.password = password;
    return c;
}

// A controller as one comparable text.
std::string text(const QDoorControllerInfo& c)
{
    QStringList doors;
    for (const qint32 d : c.doors)
        doors << QString::number(d);
    return QStringLiteral("%1 [%2] %3 %4")
        .arg(c.token, doors.join(QLatin1Char(',')), c.address, c.isAddressValid ? "valid" : "invalid")
        .toStdString();
}

std::vector<std::string> texts(const QList<QDoorControllerInfo>& list)
{
    std::vector<std::string> out;
    for (const QDoorControllerInfo& c : list)
        out.push_back(text(c));
    return out;
}

class DoorControlPeer : public KolsMirrorPeer
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(connect(registerDoorMessages, QStringLiteral("North DVR")));

        // The schema names the service's object and a neighbour whose name begins alike.
        ASSERT_NO_FATAL_FAILURE(sendSchema(QStringLiteral("<device name=\"Depot\" icon=\"kols\"><config>")
            + FakeKolsDoorControl::schemaItem() + QStringLiteral("<item object=\"object.doorControlSpare\"/>")
            + QStringLiteral("</config><types><type id=\"door\" name=\"Doors\" liveMask=\"1111\">"
                             "<item number=\"0\" name=\"Front\"/><item number=\"1\" name=\"Back\"/></type></types>"
                             "</device>")));
        mirror = waitForMirror(FakeKolsDoorControl::objectName());
        spare = waitForMirror(QStringLiteral("object.doorControlSpare"));
        ASSERT_TRUE(mirror && spare);
    }
    QDoorControlGetConfigRes read(int* status = nullptr)
    {
        QIfPtr<IfDoorControlGetConfig> get = make<IfDoorControlGetConfig>();
        const int done = run(get.get());
        if (status)
            *status = done;
        return get->res();
    }
    int store(const QDoorControlGetConfigRes& c)
    {
        QIfPtr<IfDoorControlSetConfig> set = make<IfDoorControlSetConfig>();
        set->req().host = c.host;
        set->req().port = c.port;
        set->req().username = c.username;
        set->req().password = c.password;
        return run(set.get());
    }
    QList<QDoorControllerInfo> list(int* status = nullptr)
    {
        QIfPtr<IfDoorGetAccessControllers> get = make<IfDoorGetAccessControllers>();
        const int done = run(get.get());
        if (status)
            *status = done;
        return get->res().controllers;
    }
    int readdress(const QString& token, const QString& address)
    {
        QIfPtr<IfDoorSetAccessControllerAddress> set = make<IfDoorSetAccessControllerAddress>();
        set->req().token = token;
        set->req().ipAddress = address;
        return run(set.get());
    }

    QIfPtr<FakeObjectProxy> spare;
};

} // namespace

TEST_F(DoorControlPeer, AStoredConnectionIsWhatTheNextReadAnswers)
{
    EXPECT_EQ(mirror->name(), QStringLiteral("object.doorControl..kols.1"));
    ASSERT_TRUE(FakeKolsDoorControl::serve(
        fake, service(QStringLiteral("10.0.0.9"), 80, QStringLiteral("admin"), QStringLiteral("pass 1")), {}));
    int status = 0;
    QDoorControlGetConfigRes got = read(&status);
    ASSERT_EQ(status, int(IfCmdBase::Success));
    EXPECT_EQ(got.host, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(got.port, 80);
    EXPECT_EQ(got.username, QStringLiteral("admin"));
    EXPECT_EQ(got.password, QStringLiteral("pass 1"));

    // Stored twice, the second wins: texts beyond Latin-1 and the empty password come back as sent.
    ASSERT_EQ(store(service(QStringLiteral("acs.local"), 8080, QStringLiteral("ops"), QStringLiteral("x"))),
        int(IfCmdBase::Success));
    const QDoorControlGetConfigRes second
        = service(QStringLiteral("\u017c\u00f3\u0142w.example"), 65535, QStringLiteral("\u0142ukasz"), QString());
    ASSERT_EQ(store(second), int(IfCmdBase::Success));
    got = read(&status);
    ASSERT_EQ(status, int(IfCmdBase::Success));
    EXPECT_EQ(QBinIoWriter::toBytes(got), QBinIoWriter::toBytes(second));
    const FakeKolsDoorControl::Snapshot kept = FakeKolsDoorControl::state(fake);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.sets, 2);
    EXPECT_EQ(kept.port, 65535);
    const QVector<QJsonObject> sets = fake.events(QStringLiteral("door_control_set"));
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[1].value("object").toString(), QStringLiteral("object.doorControl..kols"))
        << "the recorder's own name of its object";
    EXPECT_FALSE(sets[1].contains("password")) << "the fake reports no password";
}

TEST_F(DoorControlPeer, ControllersAreListedInOrderAndANewAddressIsInTheNextListCheckedAsTheServiceChecksIt)
{
    ASSERT_TRUE(FakeKolsDoorControl::serve(fake, service(QStringLiteral("10.0.0.9"), 80, {}, {}),
        { controller(QStringLiteral("AC-North"), { 0, 5 }, QStringLiteral("10.0.0.5"), true),
            controller(QStringLiteral("AC-South"), {}, QStringLiteral("bad"), false) }));
    int status = 0;
    EXPECT_EQ(texts(list(&status)),
        (std::vector<std::string> { "AC-North [0,5] 10.0.0.5 valid", "AC-South [] bad invalid" }));
    EXPECT_EQ(status, int(IfCmdBase::Success));

    // Each new address as the service takes it: a dotted IPv4 address is valid, anything else kept
    // but invalid; the other controller is untouched.
    const struct
    {
        const char* token;
        const char* address;
        std::vector<std::string> listed;
    } cases[] = {
        { "AC-South", "10.0.0.6", { "AC-North [0,5] 10.0.0.5 valid", "AC-South [] 10.0.0.6 valid" } },
        { "AC-North", "10.0.0.256", { "AC-North [0,5] 10.0.0.256 invalid", "AC-South [] 10.0.0.6 valid" } },
        { "AC-North", "ac-north.local", { "AC-North [0,5] ac-north.local invalid", "AC-South [] 10.0.0.6 valid" } },
        { "AC-North", "192.168.1.20", { "AC-North [0,5] 192.168.1.20 valid", "AC-South [] 10.0.0.6 valid" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.token) + " " + c.address);
        EXPECT_EQ(readdress(QString::fromLatin1(c.token), QString::fromLatin1(c.address)), int(IfCmdBase::Success));
        EXPECT_EQ(texts(list()), c.listed);
    }
    const QVector<QJsonObject> changes = fake.events(QStringLiteral("door_controller_address"));
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[0].value("token").toString(), QStringLiteral("AC-South"));
    EXPECT_EQ(changes[0].value("ipAddress").toString(), QStringLiteral("10.0.0.6"));
}

TEST_F(DoorControlPeer, RefusedUnknownAndMisaddressedCommandsComeBackWithTheirStatusAndChangeNothing)
{
    const QDoorControlGetConfigRes first = service(QStringLiteral("10.0.0.9"), 80, QStringLiteral("admin"), "pw");
    const QList<QDoorControllerInfo> controllers { controller(QStringLiteral("AC-North"), { 1 }, "10.0.0.5", true) };

    // An unknown controller is an invalid argument.
    ASSERT_TRUE(FakeKolsDoorControl::serve(fake, first, controllers));
    EXPECT_EQ(readdress(QStringLiteral("AC-West"), QStringLiteral("10.0.0.7")), int(IfCmdBase::InvalidArgument));
    EXPECT_EQ(texts(list()), (std::vector<std::string> { "AC-North [1] 10.0.0.5 valid" }));

    // A neighbour whose name only begins like the service's is not the service.
    QIfPtr<IfDoorControlGetConfig> elsewhere = make<IfDoorControlGetConfig>();
    EXPECT_EQ(run(elsewhere.get(), spare.get()), int(IfCmdBase::NoObject));

    // A service that refuses changes keeps its connection and its controllers.
    ASSERT_TRUE(FakeKolsDoorControl::serve(fake, first, controllers, int(IfCmdBase::PermissionDenied)));
    EXPECT_EQ(store(service(QStringLiteral("10.6.6.6"), 81, QStringLiteral("intruder"), "x")),
        int(IfCmdBase::PermissionDenied));
    EXPECT_EQ(readdress(QStringLiteral("AC-North"), QStringLiteral("10.6.6.6")), int(IfCmdBase::PermissionDenied));
    int status = 0;
    EXPECT_EQ(QBinIoWriter::toBytes(read(&status)), QBinIoWriter::toBytes(first));
    EXPECT_EQ(status, int(IfCmdBase::Success));
    EXPECT_EQ(texts(list()), (std::vector<std::string> { "AC-North [1] 10.0.0.5 valid" }));
    EXPECT_EQ(FakeKolsDoorControl::state(fake).sets, 0);
    EXPECT_TRUE(fake.events(QStringLiteral("door_control_set")).isEmpty());
}
