#include "assertcapture.h"
#include "fakeuser.h"
#include "devices/qdeviceserver.h"
#include "qdevicetesting.h"
#include "qmsgorigin.h"

#include <gtest/gtest.h>

using namespace devicetest;

namespace {

// The command server's side of a device server under test.
class RecordingServerObserver : public QDeviceServerObserver
{
public:
    struct Message
    {
        QString name;
        qint32 code = 0;
    };
    void msgFromObject(QDeviceServer*, const QString& name, IfMsg* message) override
    {
        const QIfPtr<IfTestNotify> notify = QIfPtr<IfMsg>(message).query<IfTestNotify>();
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({ name, notify ? notify->data().code : -1 });
    }
    void schemaChanged(QDeviceServer* server) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++ready;
        lastObjects = server->objectNames();
    }
    std::vector<Message> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(messages, {});
    }
    int readyCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ready;
    }

    std::mutex mutex;
    std::vector<Message> messages;
    int ready = 0;
    QStringList lastObjects;
};

class DeviceServerTest : public testing::TestWithParam<Threads>
{
protected:
    DeviceServerTest()
        : queues(GetParam())
    {
        QPeerUser::make(remoteUser.get(), &peer);
        IfDeviceInfo* created = nullptr;
        engine.devices.device(QStringLiteral("srv1"), &created);
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        device->loadSchema(schemaV1());
        for (const QString& name : peerNamesV1())
            if (name != QStringLiteral("video..live..0..srv1..2"))
                engine.objects.add(name);
        queues.run(queues.server(), [this] {
            vca = std::make_unique<Provider>(
                queues.server(), &engine.objects, QStringLiteral("object.vca..srv1"));
            camera = std::make_unique<Provider>(
                queues.server(), &engine.objects, QStringLiteral("video..live..0..srv1..0"));
            input = std::make_unique<Provider>(
                queues.server(), &engine.objects, QStringLiteral("input..live..0..subdevice.cam1.srv1..1"));
            QAssertCapture capture;
            server = std::make_unique<QDeviceServer>(&observer, device.get(), &engine.app, queues.server());
            // Camera 2 is listed but no object implements it.
            constructionAsserts = capture.texts();
        });
    }
    ~DeviceServerTest() override
    {
        queues.run(queues.server(), [this] {
            server.reset();
            vca.reset();
            camera.reset();
            input.reset();
        });
        queues.idle();
    }

    QIfPtr<QTestPing> command(int value, bool stamp)
    {
        QIfPtr<QTestPing> cmd(new QTestPing(nullptr));
        cmd->req().value = value;
        if (stamp) {
            EXPECT_TRUE(qStampFromPeer(cmd.get(), peer, QStringLiteral("10.0.0.2")));
        }
        return cmd;
    }
    void post(const QString& name, IfMsgBase* message)
    {
        queues.run(queues.server(), [&] { server->post(name, message); });
    }
    void reload(const QString& schema)
    {
        const int before = observer.readyCount();
        queues.run(queues.server(), [&] { device->loadSchema(schema); });
        EXPECT_TRUE(queues.settle([&] { return observer.readyCount() > before; }));
    }
    // Publishes one notification from each object and waits for the observer to take what comes.
    std::vector<RecordingServerObserver::Message> publishFromAll(int code)
    {
        queues.run(queues.server(), [&] {
            vca->publish(code);
            camera->publish(code + 1);
            input->publish(code + 2);
        });
        // A round trip through the server queue delivers what the queued callbacks hold.
        queues.idle();
        queues.run(queues.server(), [] {});
        return observer.taken();
    }

    Engine engine;
    EngineQueues queues;
    QIfPtr<FakeUser> remoteUser { new FakeUser(QStringLiteral("operator")) };
    QPeerUser peer;
    RecordingServerObserver observer;
    QIfPtr<IfDeviceInfo> device;
    std::unique_ptr<Provider> vca;
    std::unique_ptr<Provider> camera;
    std::unique_ptr<Provider> input;
    std::unique_ptr<QDeviceServer> server;
    QStringList constructionAsserts;
};

TEST_P(DeviceServerTest, PublishesTheObjectsOfTheSchemaAndTellsTheObserverOnce)
{
    QStringList expected = peerNamesV1();
    expected.removeAll(QStringLiteral("video..live..0..srv1..2"));
    EXPECT_EQ(server->objectNames(), expected);
    EXPECT_EQ(server->deviceId(), QStringLiteral("srv1"));
    EXPECT_EQ(server->schema(), schemaV1());
    EXPECT_EQ(observer.readyCount(), 1);
    EXPECT_EQ(observer.lastObjects, expected);
    ASSERT_EQ(constructionAsserts.size(), 1);
    EXPECT_TRUE(constructionAsserts[0].startsWith(QStringLiteral("Q_ASSERTL(false)")));
    // The served device itself is left alone: the server works on a detached copy.
    EXPECT_EQ(engine.devices.deviceIds(),
        (QStringList { QStringLiteral("srv1"), QStringLiteral("subdevice.cam1.srv1") }));
}

TEST_P(DeviceServerTest, CommandForAnUnknownObjectEndsAtOnceWithStatus10)
{
    const QIfPtr<QTestPing> cmd = command(1, true);
    post(QStringLiteral("video..live..0..srv1..2"), cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::NoObject);
    bool logged = false;
    for (const FakeLog::Line& line : engine.log.lines())
        logged |= !line.warning && line.text == QStringLiteral("video..live..0..srv1..2")
            && line.source.isEmpty() && line.category == QStringLiteral("Core");
    EXPECT_TRUE(logged);

    const QIfPtr<QTestPing> nameless = command(1, true);
    post(QString(), nameless.get());
    EXPECT_EQ(nameless->state(), IfCmdBase::NoObject);
    queues.run(queues.server(), [this] { server->post(QStringLiteral("object.vca..srv1"), nullptr); });
}

TEST_P(DeviceServerTest, StampedCommandsReachTheirObjectWithTheClientsUser)
{
    const QIfPtr<QTestPing> cmd = command(8, true);
    post(QStringLiteral("input..live..0..subdevice.cam1.srv1..1"), cmd.get());
    ASSERT_TRUE(queues.settle([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    EXPECT_EQ(cmd->res().echoed, 16);
    ASSERT_EQ(input->seen().size(), 1u);
    EXPECT_EQ(input->seen()[0].user, remoteUser.get());
}

TEST_P(DeviceServerTest, MessagesWithoutTheClientsUserNeverReachAnObject)
{
    QAssertCapture capture;
    const QIfPtr<QTestPing> cmd = command(8, false);
    post(QStringLiteral("object.vca..srv1"), cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::PermissionDenied);
    // A peer address without a user is no better.
    const QIfPtr<QTestPing> addressed = command(8, false);
    addressed->setAddress(QStringLiteral("10.0.0.2"));
    post(QStringLiteral("object.vca..srv1"), addressed.get());
    EXPECT_EQ(addressed->state(), IfCmdBase::PermissionDenied);
    const QIfPtr<QTestNotify> notify(new QTestNotify(nullptr));
    post(QStringLiteral("object.vca..srv1"), notify.get());
    queues.idle();
    EXPECT_TRUE(vca->seen().empty());
    EXPECT_EQ(capture.count(), 3);
}

TEST_P(DeviceServerTest, NotificationsOfServedObjectsGoToTheObserverWithTheirName)
{
    const std::vector<RecordingServerObserver::Message> got = publishFromAll(10);
    ASSERT_EQ(got.size(), 3u);
    std::map<QString, qint32> byName;
    for (const auto& m : got)
        byName[m.name] = m.code;
    EXPECT_EQ(byName[QStringLiteral("object.vca..srv1")], 10);
    EXPECT_EQ(byName[QStringLiteral("video..live..0..srv1..0")], 11);
    EXPECT_EQ(byName[QStringLiteral("input..live..0..subdevice.cam1.srv1..1")], 12);
}

TEST_P(DeviceServerTest, ReloadResubscribesKeptObjectsOnceAndForgetsRemovedOnes)
{
    reload(schemaV2());
    QAssertCapture capture;
    const std::vector<RecordingServerObserver::Message> got = publishFromAll(20);
    // The input of the removed sub-device stops reporting; the kept objects report exactly once.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code + got[1].code, 20 + 21);
    EXPECT_EQ(observer.readyCount(), 2);
    EXPECT_TRUE(observer.lastObjects.contains(QStringLiteral("object.vca..srv1")));
    EXPECT_FALSE(observer.lastObjects.contains(QStringLiteral("input..live..0..subdevice.cam1.srv1..1")));

    // A command for a name the schema no longer lists does not reach the old object.
    const QIfPtr<QTestPing> cmd = command(2, true);
    post(QStringLiteral("input..live..0..subdevice.cam1.srv1..1"), cmd.get());
    queues.idle();
    EXPECT_EQ(cmd->state(), IfCmdBase::NoObject);
    EXPECT_TRUE(input->seen().empty());

    // Back to the first schema: the input is served again.
    reload(schemaV1());
    EXPECT_EQ(publishFromAll(30).size(), 3u);
}

TEST_P(DeviceServerTest, SchemaForGivesTheUsersViewAndNothingWithoutAUser)
{
    IfUnknownObject* asked = nullptr;
    engine.devices.setSchemaFilter([&](const QString& id, const QString& schema, IfUnknownObject* user) {
        asked = user;
        return id + QLatin1Char(':') + QString::number(schema.size());
    });
    EXPECT_EQ(server->schemaFor(peer), QStringLiteral("srv1:%1").arg(schemaV1().size()));
    EXPECT_EQ(asked, remoteUser.get());
    asked = nullptr;
    EXPECT_TRUE(server->schemaFor(QPeerUser()).isEmpty());
    EXPECT_EQ(asked, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Threads, DeviceServerTest, testing::Values(Threads::Same, Threads::Cross),
    [](const testing::TestParamInfo<Threads>& info) { return std::string(threadsName(info.param)); });

TEST(DeviceServer, MissingDeviceOrManagerIsLoggedNotFatal)
{
    Engine engine;
    QFakeManualQueue queue;
    RecordingServerObserver observer;
    QAssertCapture capture;
    {
        QDeviceServer server(&observer, nullptr, &engine.app, &queue);
        EXPECT_TRUE(server.objectNames().isEmpty());
        EXPECT_EQ(observer.readyCount(), 1);
    }
    FakeApp bare;
    const QIfPtr<FakeDevice> device(new FakeDevice(nullptr, QStringLiteral("srv1")));
    device->loadSchema(schemaV1());
    QDeviceServer server(&observer, device.get(), &bare, &queue);
    EXPECT_TRUE(server.objectNames().isEmpty());
    EXPECT_GE(capture.count(), 2);
}

} // namespace
