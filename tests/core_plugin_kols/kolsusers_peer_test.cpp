// The recorder's users object through the server connection against the fake Kols server: the
// server's schema names the object with its view, the device client mirrors it, KolsGetUsers
// crosses the command socket and comes back with the recorder's whole list, KolsSetUsers replaces
// it, and a failing or misaddressed request comes back with the recorder's status.

#include "devices/qdevicemanager.h"
#include "fakeapp.h"
#include "fakearchivewindow.h"
#include "fakecmdline.h"
#include "fakekolsserver.h"
#include "fakekolsusers.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettings.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "kols/qkolsmessages.h"
#include "kolsusers/qkolsusersmessages.h"
#include "nettesting.h"
#include "objects/qiomanager.h"
#include "qbinio.h"
#include "qcmdserializer.h"
#include "qkolsconnection.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QKolsUser account(const QString& login, bool admin)
{
    QKolsUser u;
    u.login = login;
    u.password = QStringLiteral("pw ") + login;
    u.admin = admin;
    u.liveCamMask = admin ? -1 : 0x3;
    u.specialRightsMask = admin ? -1 : 0x10;
    u.timeAccess.fill(-1);
    u.timeAccess[20] = 0x7f;
    u.connectionLimit = 3600;
    u.ipCheck = !admin;
    u.ipAddressList = QStringList { QStringLiteral("10.1.1.") + login };
    u.checkPresence = { 30, 2, 10, true };
    return u;
}

class UsersPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        registerGeneralMessages(&io);
        registerCmdServerMessages(&io);
        registerKolsMessages(&io);
        registerKolsUsersMessages(&io);
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setArchive(&archive);
        io.init(&app);
        objects.setCreateOnLookup(true);
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(QStringLiteral("kols.1"), &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 0x3 },
                { "serverName", "North DVR" } });
        connection = std::make_unique<QKolsConnection>(
            device.get(), &app, fake.address(), &loop.scheduler, &factory, settings.get(), timing);
        ASSERT_TRUE(fake.waitFor([&] { return connection->statusText() == QLatin1String("Connected"); }));

        // The server's schema names its users object and the view that edits it.
        IfNetSchemaMsg* schemaMsg = nullptr;
        ASSERT_TRUE(io.create(&schemaMsg));
        QIfPtr<IfNetSchemaMsg> schema = QIfPtr<IfNetSchemaMsg>::adopt(schemaMsg);
        schema->data().schema = FakeKolsUsers::schema();
        QByteArray payload;
        ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
        fake.send(fake.lastSocket(QStringLiteral("event")), 1501, payload);
        mirrorName = device->configItemObject(FakeKolsUsers::objectName());
        ASSERT_TRUE(fake.waitFor([&] {
            mirror = objects.proxy(mirrorName);
            return mirror && mirror->observer();
        }));
    }
    void TearDown() override
    {
        connection.reset();
        loop.spin(20);
        io.exit();
        app.setArchive(nullptr);
    }
    // Sends the command through the mirror and waits for its end; its status.
    int run(IfCmd* cmd)
    {
        mirror->consumer()->send(cmd);
        EXPECT_TRUE(fake.waitFor([&] { return cmd->state() != 0; }));
        return cmd->state();
    }
    template <class T> QIfPtr<T> make()
    {
        T* created = nullptr;
        EXPECT_TRUE(io.create(&created));
        return QIfPtr<T>::adopt(created);
    }

    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QIoManager io;
    FakeObjectManager objects;
    FakeArchiveWindow archive;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<FakeSettings> settings { new FakeSettings(QStringLiteral("kols.1")) };
    QNetworkSocketFactory factory { &log, &io, &loop.scheduler, loop.io };
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;
    QString mirrorName;
    QIfPtr<FakeObjectProxy> mirror;
};

} // namespace

TEST_F(UsersPeer, TheRecordersListIsReadWholeAndReplacedWhole)
{
    EXPECT_EQ(mirrorName, QStringLiteral("object.users..kols.1"));
    // The schema's item carries the view that edits the object.
    EXPECT_TRUE(device->schema().contains(QStringLiteral("KolsUsersView"))) << device->schema().toStdString();

    ASSERT_TRUE(FakeKolsUsers::setUsers(fake, { account("admin", true), account("guard", false) }));
    QIfPtr<IfKolsGetUsers> get = make<IfKolsGetUsers>();
    ASSERT_EQ(run(get.get()), int(IfCmdBase::Success));
    ASSERT_EQ(get->res().users.size(), 2);
    EXPECT_EQ(QBinIoWriter::toBytes(get->res().users[0]), QBinIoWriter::toBytes(account("admin", true)));
    EXPECT_EQ(QBinIoWriter::toBytes(get->res().users[1]), QBinIoWriter::toBytes(account("guard", false)));

    // The whole list goes back in the recorder's order; the object keeps exactly what it got.
    QIfPtr<IfKolsSetUsers> set = make<IfKolsSetUsers>();
    QKolsUser night = account(QStringLiteral("n\u00f6cturn"), false);
    night.checkPresence = {};
    set->req().users = { get->res().users[1], night };
    ASSERT_EQ(run(set.get()), int(IfCmdBase::Success));
    const FakeKolsUsers::Snapshot kept = FakeKolsUsers::users(fake);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.sets, 1);
    ASSERT_EQ(kept.users.size(), 2);
    EXPECT_EQ(kept.users[0].login, QStringLiteral("guard"));
    EXPECT_EQ(QBinIoWriter::toBytes(kept.users[1]), QBinIoWriter::toBytes(night));
    QIfPtr<IfKolsGetUsers> again = make<IfKolsGetUsers>();
    ASSERT_EQ(run(again.get()), int(IfCmdBase::Success));
    EXPECT_EQ(again->res().users.size(), 2);

    // An empty list is a list too.
    QIfPtr<IfKolsSetUsers> none = make<IfKolsSetUsers>();
    ASSERT_EQ(run(none.get()), int(IfCmdBase::Success));
    QIfPtr<IfKolsGetUsers> empty = make<IfKolsGetUsers>();
    ASSERT_EQ(run(empty.get()), int(IfCmdBase::Success));
    EXPECT_TRUE(empty->res().users.isEmpty());
}

TEST_F(UsersPeer, ARefusedSetKeepsTheRecordersListAndItsStatusComesBack)
{
    ASSERT_TRUE(FakeKolsUsers::setUsers(fake, { account("admin", true) }, int(IfCmdBase::PermissionDenied)));
    QIfPtr<IfKolsSetUsers> set = make<IfKolsSetUsers>();
    set->req().users = { account("intruder", true) };
    EXPECT_EQ(run(set.get()), int(IfCmdBase::PermissionDenied));
    const FakeKolsUsers::Snapshot kept = FakeKolsUsers::users(fake);
    ASSERT_TRUE(kept.ok);
    ASSERT_EQ(kept.users.size(), 1);
    EXPECT_EQ(kept.users[0].login, QStringLiteral("admin"));
}
