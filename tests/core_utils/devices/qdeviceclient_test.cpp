#include "assertcapture.h"
#include "fakeuser.h"
#include "loopbacklink.h"
#include "devices/qdeviceclient.h"
#include "devices/qdeviceserver.h"
#include "qdevicetesting.h"
#include "qmsgorigin.h"

#include <gtest/gtest.h>

using namespace devicetest;

namespace {

QString localOf(const QString& peerName)
{
    QString name = peerName;
    return name.replace(QStringLiteral("srv1"), QStringLiteral("srv1#a"));
}

// The connection side of a client under test: keeps what the client forwards (commands stay pending).
class RecordingObserver : public QDeviceClientObserver
{
public:
    struct Call
    {
        bool command = false;
        QString name;
        QIfPtr<IfMsgBase> message;
    };
    void forwardMsg(QDeviceClient*, const QString& name, IfMsg* message) override
    {
        calls.push_back({ false, name, QIfPtr<IfMsgBase>(message) });
    }
    void forwardCmd(QDeviceClient*, const QString& name, IfCmdBase* command) override
    {
        calls.push_back({ true, name, QIfPtr<IfMsgBase>(command) });
    }
    QStringList names(bool command) const
    {
        QStringList out;
        for (const Call& call : calls)
            if (call.command == command)
                out.append(call.name);
        out.sort();
        return out;
    }
    std::vector<Call> calls;
};

class DeviceClientTest : public testing::Test
{
protected:
    DeviceClientTest()
    {
        engine.objects.setCreateOnLookup(true);
        client = std::make_unique<QDeviceClient>(
            &engine.app, QStringLiteral("#a"), QStringLiteral("srv1"), &observer, &queue);
    }
    ~DeviceClientTest() override { client.reset(); }

    QIfPtr<FakeObjectProxy> mirror(const QString& peerName)
    {
        return engine.objects.proxy(localOf(peerName));
    }
    QIfPtr<FakeDevice> mirrorDevice() { return engine.devices.find(QStringLiteral("srv1#a")); }
    QIfPtr<QTestNotify> stamped(int code)
    {
        QIfPtr<QTestNotify> msg(new QTestNotify(nullptr));
        msg->data().code = code;
        EXPECT_TRUE(qStampFromPeer(msg.get(), peer, QStringLiteral("10.0.0.1")));
        return msg;
    }

    Engine engine;
    QFakeManualQueue queue;
    RecordingObserver observer;
    QIfPtr<FakeUser> serverUser { new FakeUser(QStringLiteral("srv1")) };
    QPeerUser peer = [this] {
        QPeerUser user;
        QPeerUser::make(serverUser.get(), &user);
        return user;
    }();
    std::unique_ptr<QDeviceClient> client;
};

TEST_F(DeviceClientTest, UpdateMirrorsEveryObjectAndRefreshesEachNewOneOnce)
{
    client->update(schemaV1());
    EXPECT_EQ(client->objectNames(), peerNamesV1());
    ASSERT_TRUE(mirrorDevice());
    EXPECT_TRUE(mirrorDevice()->isOnline());
    EXPECT_EQ(mirrorDevice()->alias(), QStringLiteral("srv1"));
    const QIfPtr<FakeDevice> child = engine.devices.find(QStringLiteral("subdevice.cam1.srv1#a"));
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->isOnline());
    EXPECT_EQ(child->alias(), QStringLiteral("subdevice.cam1.srv1"));

    for (const QString& name : peerNamesV1()) {
        ASSERT_TRUE(mirror(name)) << qPrintable(name);
        EXPECT_NE(mirror(name)->observer(), nullptr) << qPrintable(name);
        EXPECT_EQ(mirror(name)->initStateCount(), 0);
    }
    EXPECT_EQ(client->pendingRefreshCount(), 5);

    queue.runAll();
    EXPECT_EQ(client->pendingRefreshCount(), 0);
    for (const QString& name : peerNamesV1())
        EXPECT_EQ(mirror(name)->initStateCount(), 1) << qPrintable(name);
    // Each refresh asked the peer's object, under its peer-side name, for its state.
    EXPECT_EQ(observer.names(false), peerNamesV1());
}

// The name given to the mirror here (the server list's, the profile's) outlives the peer's documents
// that name no device: a peer sends its document again whenever its device changes. A document
// that names the device is taken.
TEST_F(DeviceClientTest, ANameGivenHereOutlivesTheDocumentsThatGiveNone)
{
    ASSERT_TRUE(mirrorDevice());
    mirrorDevice()->setName(QStringLiteral("Central"));
    client->update(schemaV1());
    EXPECT_EQ(mirrorDevice()->name(), QStringLiteral("Central"));
    client->update(schemaV1().replace(QStringLiteral("<device>"), QStringLiteral("<device name=\"Gate\">")));
    EXPECT_EQ(mirrorDevice()->name(), QStringLiteral("Gate"));
    client->update(schemaV1());
    EXPECT_EQ(mirrorDevice()->name(), QStringLiteral("Gate"));
}

TEST_F(DeviceClientTest, SameSchemaTwiceKeepsEveryProxyAndRefreshesNothing)
{
    client->update(schemaV1());
    queue.runAll();
    const int changes = mirror(QStringLiteral("object.vca..srv1"))->stateChanges();

    client->update(schemaV1());
    EXPECT_EQ(client->pendingRefreshCount(), 0);
    queue.runAll();
    EXPECT_EQ(client->objectNames(), peerNamesV1());
    EXPECT_EQ(mirror(QStringLiteral("object.vca..srv1"))->stateChanges(), changes);
    for (const QString& name : peerNamesV1())
        EXPECT_EQ(mirror(name)->initStateCount(), 1) << qPrintable(name);
}

TEST_F(DeviceClientTest, SchemaChangeDropsVanishedObjectsAndChildrenAndMirrorsNewOnes)
{
    client->update(schemaV1());
    queue.runAll();

    client->update(schemaV2());
    queue.runAll();
    const QStringList expected { QStringLiteral("object.archive..srv1"), QStringLiteral("object.lpr..srv1"),
        QStringLiteral("object.vca..srv1"), QStringLiteral("video..live..0..srv1..0") };
    EXPECT_EQ(client->objectNames(), expected);
    EXPECT_EQ(mirror(QStringLiteral("video..live..0..srv1..2"))->observer(), nullptr);
    EXPECT_EQ(mirror(QStringLiteral("input..live..0..subdevice.cam1.srv1..1"))->observer(), nullptr);
    EXPECT_NE(mirror(QStringLiteral("object.lpr..srv1"))->observer(), nullptr);
    EXPECT_EQ(mirror(QStringLiteral("object.lpr..srv1"))->initStateCount(), 1);
    EXPECT_EQ(mirror(QStringLiteral("object.vca..srv1"))->initStateCount(), 1);

    EXPECT_TRUE(mirrorDevice()->children().isEmpty());
    EXPECT_FALSE(engine.devices.contains(QStringLiteral("subdevice.cam1.srv1#a")));
    EXPECT_TRUE(engine.devices.removed().contains(QStringLiteral("subdevice.cam1.srv1#a")));

    // A command to a dropped mirror object finds no provider any more.
    const QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    mirror(QStringLiteral("video..live..0..srv1..2"))->send(ping.get());
    EXPECT_EQ(ping->state(), IfCmdBase::NoObject);
}

TEST_F(DeviceClientTest, ExcludedPrefixRemovesProxiesAtOnceAndForLaterUpdates)
{
    client->update(schemaV1());
    ASSERT_TRUE(client->hasObject(QStringLiteral("object.archive..srv1")));

    client->addExcludedPrefix(QStringLiteral("object.archive"));
    EXPECT_FALSE(client->hasObject(QStringLiteral("object.archive..srv1")));
    EXPECT_EQ(mirror(QStringLiteral("object.archive..srv1"))->observer(), nullptr);

    client->update(schemaV2());
    client->update(schemaV1());
    queue.runAll();
    EXPECT_FALSE(client->hasObject(QStringLiteral("object.archive..srv1")));
    EXPECT_EQ(mirror(QStringLiteral("object.archive..srv1"))->observer(), nullptr);
    EXPECT_TRUE(client->hasObject(QStringLiteral("object.vca..srv1")));
    // The refresh queued before the exclusion skips the removed proxy.
    EXPECT_EQ(mirror(QStringLiteral("object.archive..srv1"))->initStateCount(), 0);
}

TEST_F(DeviceClientTest, WhatLocalModulesSendGoesToTheObserverUnderThePeerSideName)
{
    client->update(schemaV1());
    queue.runAll();
    observer.calls.clear();

    const QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    const QIfPtr<QTestNotify> notify(new QTestNotify(nullptr));
    mirror(QStringLiteral("input..live..0..subdevice.cam1.srv1..1"))->send(ping.get());
    mirror(QStringLiteral("object.vca..srv1"))->send(notify.get());
    queue.runAll();

    ASSERT_EQ(observer.calls.size(), 2u);
    EXPECT_TRUE(observer.calls[0].command);
    EXPECT_EQ(observer.calls[0].name, QStringLiteral("input..live..0..subdevice.cam1.srv1..1"));
    EXPECT_EQ(observer.calls[0].message.get(), static_cast<IfMsgBase*>(ping.get()));
    EXPECT_FALSE(observer.calls[1].command);
    EXPECT_EQ(observer.calls[1].name, QStringLiteral("object.vca..srv1"));
    // The command waits for the peer's reply.
    EXPECT_EQ(ping->state(), IfCmdBase::Ready);
}

TEST_F(DeviceClientTest, CommandWithoutObserverFailsInsteadOfHanging)
{
    QDeviceClient lonely(&engine.app, QStringLiteral("#b"), QStringLiteral("srv1"), nullptr, &queue);
    lonely.update(schemaV1());
    queue.runAll();
    const QIfPtr<QTestPing> ping(new QTestPing(nullptr));
    engine.objects.proxy(QStringLiteral("object.vca..srv1#b"))->send(ping.get());
    queue.runAll();
    EXPECT_EQ(ping->state(), IfCmdBase::CommunicationError);
}

struct PostCase
{
    const char* label;
    const char* name;
    bool command;
    bool stamp;
    int expectedState; // commands only
    int expectedPublished;
};

class DeviceClientPost : public DeviceClientTest, public testing::WithParamInterface<PostCase>
{
};

TEST_P(DeviceClientPost, RoutesWhatThePeerSends)
{
    const PostCase& c = GetParam();
    client->update(schemaV1());
    queue.runAll();
    Subscriber subscriber(mirror(QStringLiteral("object.vca..srv1"))->messageNotifier());

    QIfPtr<IfMsgBase> message;
    if (c.command)
        message.reset(new QTestPing(nullptr));
    else
        message.reset(new QTestNotify(nullptr));
    if (c.stamp) {
        ASSERT_TRUE(qStampFromPeer(message.get(), peer, QStringLiteral("10.0.0.1")));
    }
    QAssertCapture capture;
    client->post(QString::fromLatin1(c.name), message.get());
    queue.runAll();

    if (c.command) {
        EXPECT_EQ(message.query<IfCmdBase>()->state(), c.expectedState);
    }
    EXPECT_EQ(subscriber.count(), c.expectedPublished);
    if (c.expectedPublished) {
        EXPECT_EQ(subscriber.seen()[0].user, serverUser.get());
        EXPECT_TRUE(observer.names(false) == peerNamesV1()) << "published messages are not sent back";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceClientPost,
    testing::Values(PostCase { "NotificationIsPublished", "object.vca..srv1", false, true, 0, 1 },
        PostCase { "UnknownObjectCancelsCommand", "object.none..srv1", true, true, IfCmdBase::Cancelled, 0 },
        PostCase { "UnknownObjectDropsNotification", "object.none..srv1", false, true, 0, 0 },
        PostCase {
            "CommandForMirrorIsNotSupported", "object.vca..srv1", true, true, IfCmdBase::NotSupported, 0 },
        PostCase {
            "UnstampedCommandIsRefused", "object.vca..srv1", true, false, IfCmdBase::PermissionDenied, 0 },
        PostCase { "UnstampedNotificationIsDropped", "object.vca..srv1", false, false, 0, 0 },
        PostCase { "LocalNameIsNotAPeerName", "object.vca..srv1#a", true, true, IfCmdBase::Cancelled, 0 }),
    [](const testing::TestParamInfo<PostCase>& info) { return std::string(info.param.label); });

TEST_F(DeviceClientTest, EmptySchemaClearsAndMarksEverythingOffline)
{
    client->update(schemaV1());
    queue.runAll();
    client->update(QString());
    EXPECT_TRUE(client->objectNames().isEmpty());
    EXPECT_EQ(client->pendingRefreshCount(), 0);
    EXPECT_FALSE(mirrorDevice()->isOnline());
    EXPECT_FALSE(engine.devices.find(QStringLiteral("subdevice.cam1.srv1#a"))->isOnline());
    for (const QString& name : peerNamesV1())
        EXPECT_EQ(mirror(name)->observer(), nullptr) << qPrintable(name);

    // Online again with the same schema: every object is mirrored and refreshed anew.
    client->update(schemaV1());
    queue.runAll();
    EXPECT_EQ(client->objectNames(), peerNamesV1());
    EXPECT_EQ(mirror(QStringLiteral("object.vca..srv1"))->initStateCount(), 2);
}

TEST_F(DeviceClientTest, DestructionUnbindsButLeavesTheMirrorOnline)
{
    client->update(schemaV1());
    client.reset();
    queue.runAll();
    EXPECT_TRUE(mirrorDevice()->isOnline());
    EXPECT_EQ(mirror(QStringLiteral("object.vca..srv1"))->observer(), nullptr);
    EXPECT_EQ(mirror(QStringLiteral("object.vca..srv1"))->initStateCount(), 0);
}

TEST_F(DeviceClientTest, ExtraConfigItemsAreAddedToEveryChannelOfTheirType)
{
    client->addConfigItem(QStringLiteral("video"), QStringLiteral("ArchiveCameraConfigView"));
    client->addConfigItem(QStringLiteral("video"), QStringLiteral("KolsCameraConfig"));
    client->update(
        QStringLiteral("<device><channel type=\"video\" number=\"0\" views=\"KolsCameraConfig,A\"/>"
                       "<channel type=\"video\" number=\"3\" views=\"ArchiveCameraConfigView\"/>"
                       "<channel type=\"input\" number=\"0\" views=\"B\"/></device>"));
    EXPECT_EQ(mirrorDevice()->itemConfigViews(QStringLiteral("video"), 0),
        (QStringList { QStringLiteral("A"), QStringLiteral("ArchiveCameraConfigView") }));
    EXPECT_EQ(mirrorDevice()->itemConfigViews(QStringLiteral("video"), 3),
        QStringList { QStringLiteral("ArchiveCameraConfigView") });
    EXPECT_TRUE(mirrorDevice()->itemConfigViews(QStringLiteral("video"), 1).isEmpty());
    EXPECT_EQ(
        mirrorDevice()->itemConfigViews(QStringLiteral("input"), 0), QStringList { QStringLiteral("B") });
}

TEST_F(DeviceClientTest, ObjectThatCannotBeBoundIsWarnedAboutAndKept)
{
    engine.objects.setCreateOnLookup(false);
    engine.objects.add(QStringLiteral("object.vca..srv1#a"));
    client->update(schemaV1());
    queue.runAll();
    EXPECT_TRUE(engine.log.contains(QStringLiteral("Can't connect to proxy 'video..live..0..srv1#a..0'")));
    bool found = false;
    for (const FakeLog::Line& line : engine.log.warnings())
        if (line.text == QStringLiteral("Can't connect to proxy 'object.archive..srv1#a'"))
            found = line.source == QStringLiteral("QDeviceClient") && line.category == QStringLiteral("Core");
    EXPECT_TRUE(found);
    EXPECT_EQ(client->objectNames(), peerNamesV1());
    EXPECT_NE(mirror(QStringLiteral("object.vca..srv1"))->observer(), nullptr);
}

TEST_F(DeviceClientTest, BadSchemaAndMissingDeviceManagerAreLoggedNotFatal)
{
    QAssertCapture capture;
    client->update(QStringLiteral("<device><channel type=\"video\""));
    EXPECT_EQ(capture.count(), 1);
    EXPECT_TRUE(client->objectNames().isEmpty());

    FakeApp bare;
    QDeviceClient orphan(&bare, QStringLiteral("#a"), QStringLiteral("srv1"), &observer, &queue);
    orphan.update(schemaV1());
    orphan.post(QStringLiteral("object.vca..srv1"), stamped(1).get());
    queue.runAll();
    EXPECT_EQ(orphan.device(), nullptr);
    EXPECT_TRUE(orphan.objectNames().isEmpty());
}

// Two engines over the loopback link: the client mirrors srv1 of the server engine.
class DeviceMirror : public testing::TestWithParam<Threads>
{
protected:
    DeviceMirror()
        : queues(GetParam())
    {
        QPeerUser::make(clientUser.get(), &clientPeer);
        QPeerUser::make(serverUser.get(), &serverPeer);
        link = std::make_unique<LoopbackLink>(LoopbackLink::Engine { queues.client(), &clientEngine.io,
                                                  clientPeer, QStringLiteral("10.0.0.2") },
            LoopbackLink::Engine {
                queues.server(), &serverEngine.io, serverPeer, QStringLiteral("10.0.0.1") });
        clientEngine.objects.setCreateOnLookup(true);
        IfDeviceInfo* device = nullptr;
        serverEngine.devices.device(QStringLiteral("srv1"), &device);
        served = QIfPtr<IfDeviceInfo>::adopt(device);
        served->loadSchema(schemaV1());
        // Every object of the schema but camera 2 is implemented on the server.
        for (const QString& name : peerNamesV1())
            if (name != QStringLiteral("video..live..0..srv1..2"))
                serverEngine.objects.add(name);

        queues.run(queues.server(), [this] {
            for (const QString& name :
                { QStringLiteral("object.vca..srv1"), QStringLiteral("video..live..0..srv1..0") })
                providers.emplace_back(new Provider(queues.server(), &serverEngine.objects, name));
            QAssertCapture missingCamera;
            server = std::make_unique<QDeviceServer>(
                link.get(), served.get(), &serverEngine.app, queues.server());
            link->attach(server.get());
        });
        queues.run(queues.client(), [this] {
            client = std::make_unique<QDeviceClient>(
                &clientEngine.app, QStringLiteral("#a"), QStringLiteral("srv1"), link.get(), queues.client());
            link->attach(client.get());
        });
        // The schema of the server's first load reaches the client.
        queues.run(queues.server(), [this] { link->schemaChanged(server.get()); });
        EXPECT_TRUE(queues.settle([this] { return objectNames() == peerNamesV1(); }));
        // The refresh of the new mirror objects asks both implemented objects for their state.
        EXPECT_TRUE(
            queues.settle([this] { return !providers[0]->seen().empty() && !providers[1]->seen().empty(); }));
    }
    ~DeviceMirror() override
    {
        queues.run(queues.client(), [this] {
            link->attach(static_cast<QDeviceClient*>(nullptr));
            client.reset();
        });
        queues.run(queues.server(), [this] {
            link->attach(static_cast<QDeviceServer*>(nullptr));
            server.reset();
            providers.clear();
        });
        link->close();
        queues.idle();
    }

    QStringList objectNames()
    {
        QStringList names;
        queues.run(queues.client(), [&] { names = client->objectNames(); });
        return names;
    }
    QIfPtr<FakeObjectProxy> mirror(const QString& peerName)
    {
        return clientEngine.objects.proxy(localOf(peerName));
    }
    QIfPtr<QTestPing> ping(const QString& peerName, int value)
    {
        QIfPtr<QTestPing> cmd(new QTestPing(nullptr));
        cmd->req().value = value;
        mirror(peerName)->send(cmd.get());
        return cmd;
    }
    void expectOnlyLinkUser(const Provider& provider)
    {
        for (const Seen& seen : provider.seen()) {
            EXPECT_NE(seen.user, nullptr) << seen.type.constData();
            EXPECT_EQ(seen.user, clientUser.get()) << seen.type.constData();
            EXPECT_EQ(seen.address, QStringLiteral("10.0.0.2"));
        }
    }

    Engine clientEngine;
    Engine serverEngine;
    EngineQueues queues;
    QIfPtr<FakeUser> clientUser { new FakeUser(QStringLiteral("operator")) };
    QIfPtr<FakeUser> serverUser { new FakeUser(QStringLiteral("srv1")) };
    QPeerUser clientPeer;
    QPeerUser serverPeer;
    std::unique_ptr<LoopbackLink> link;
    QIfPtr<IfDeviceInfo> served;
    std::vector<std::unique_ptr<Provider>> providers;
    std::unique_ptr<QDeviceServer> server;
    std::unique_ptr<QDeviceClient> client;
};

TEST_P(DeviceMirror, CommandsTravelToTheServedObjectAndTheirRepliesBack)
{
    const QIfPtr<QTestPing> cmd = ping(QStringLiteral("object.vca..srv1"), 21);
    ASSERT_TRUE(queues.settle([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    EXPECT_EQ(cmd->res().echoed, 42);
    EXPECT_EQ(link->replies(), 1);

    const std::vector<Seen> seen = providers[0]->seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, QByteArray("TestPing"));
    EXPECT_EQ(seen[1].value, 21);
    // The command was created in the client without a user; the server saw only the link's user.
    EXPECT_EQ(cmd->user(), nullptr);
    expectOnlyLinkUser(*providers[0]);
}

TEST_P(DeviceMirror, RefreshAsksTheServedObjectForItsStateAndThePublishedStateComesBack)
{
    Subscriber subscriber(mirror(QStringLiteral("object.vca..srv1"))->messageNotifier());
    ASSERT_EQ(providers[0]->seen().size(), 1u);
    EXPECT_EQ(providers[0]->seen()[0].type, QByteArray("TestNotify"));
    EXPECT_EQ(providers[0]->seen()[0].value, FakeObjectProxy::InitStateCode);
    expectOnlyLinkUser(*providers[0]);

    queues.run(queues.server(), [this] { providers[0]->publish(7); });
    ASSERT_TRUE(
        queues.settle([&] { return subscriber.count() >= 1 && subscriber.seen().back().value == 7; }));
    const Seen published = subscriber.seen().back();
    EXPECT_EQ(published.value, 7);
    // Stamped on the client side with the user of the connection to the server.
    EXPECT_EQ(published.user, serverUser.get());
    EXPECT_EQ(published.address, QStringLiteral("10.0.0.1"));
}

TEST_P(DeviceMirror, MessageToAnObjectTheServerDoesNotPublishEndsWithStatus10)
{
    const QIfPtr<QTestPing> cmd = ping(QStringLiteral("video..live..0..srv1..2"), 1);
    ASSERT_TRUE(queues.settle([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::NoObject);
    EXPECT_TRUE(serverEngine.log.contains(QStringLiteral("video..live..0..srv1..2")));

    // On the client side a peer message for an object it does not mirror is cancelled.
    QIfPtr<QTestPing> fromPeer(new QTestPing(nullptr));
    ASSERT_TRUE(qStampFromPeer(fromPeer.get(), serverPeer, QStringLiteral("10.0.0.1")));
    queues.run(
        queues.client(), [&] { client->post(QStringLiteral("object.nothing..srv1"), fromPeer.get()); });
    EXPECT_EQ(fromPeer->state(), IfCmdBase::Cancelled);
}

TEST_P(DeviceMirror, SchemaChangeOnTheServerCreatesAndDeletesMirrorObjects)
{
    serverEngine.objects.add(QStringLiteral("object.lpr..srv1"));
    queues.run(queues.server(), [this] { served->loadSchema(schemaV2()); });
    const QStringList expected { QStringLiteral("object.archive..srv1"), QStringLiteral("object.lpr..srv1"),
        QStringLiteral("object.vca..srv1"), QStringLiteral("video..live..0..srv1..0") };
    ASSERT_TRUE(queues.settle([&] { return objectNames() == expected; }));
    ASSERT_TRUE(
        queues.settle([&] { return mirror(QStringLiteral("object.lpr..srv1"))->initStateCount() == 1; }));

    // The stale mirror objects lost their provider: a local command fails at once.
    const QIfPtr<QTestPing> stale = ping(QStringLiteral("video..live..0..srv1..2"), 1);
    EXPECT_EQ(stale->state(), IfCmdBase::NoObject);
    EXPECT_FALSE(clientEngine.devices.contains(QStringLiteral("subdevice.cam1.srv1#a")));
    // What stayed still works end to end.
    const QIfPtr<QTestPing> kept = ping(QStringLiteral("video..live..0..srv1..0"), 5);
    ASSERT_TRUE(queues.settle([&] { return kept->isFinished(); }));
    EXPECT_EQ(kept->res().echoed, 10);
    expectOnlyLinkUser(*providers[1]);
}

TEST_P(DeviceMirror, AfterTheLinkClosesCommandsToMirrorsFailWithCommunicationError)
{
    link->close();
    const QIfPtr<QTestPing> cmd = ping(QStringLiteral("object.vca..srv1"), 3);
    ASSERT_TRUE(queues.settle([&] { return cmd->isFinished(); }));
    EXPECT_EQ(cmd->state(), IfCmdBase::CommunicationError);
    queues.idle();
    EXPECT_EQ(providers[0]->seen().size(), 1u) << "nothing but the first refresh reached the server";
}

INSTANTIATE_TEST_SUITE_P(Threads, DeviceMirror, testing::Values(Threads::Same, Threads::Cross),
    [](const testing::TestParamInfo<Threads>& info) { return std::string(threadsName(info.param)); });

} // namespace
