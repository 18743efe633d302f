#include "objects/qobjectproxy.h"

#include "assertcapture.h"
#include "channeltesting.h"
#include "fakeapp.h"
#include "fakequeue.h"
#include "fakeuser.h"
#include "general/qchannelstatemessages.h"
#include "objects/qcoreobjectmanager.h"
#include "qmsgorigin.h"
#include "objects/qobjectfactory.h"
#include "callbacks/qobjectproxyobserver.h"
#include "texts/qparamstring.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

QString nameOf(IfMsgBase* message)
{
    IfParamString* name = nullptr;
    if (!message || !message->object()
        || !message->object()->queryInterface(IfParamString::IID, reinterpret_cast<void**>(&name)))
        return QString();
    const QIfPtr<IfParamString> held = QIfPtr<IfParamString>::adopt(name);
    return name->value();
}

// The provider of "object.dvrs": answers pings (everybody) and admin pings (administrators of "hux").
class PingProvider
{
public:
    explicit PingProvider(IfTaskQueue* queue)
        : observer(queue, QStringLiteral("hux"))
    {
        observer.registerHandler<IfTestPing>(this, &PingProvider::onPing);
        observer.registerHandlerForAdmin<IfTestAudit>(this, &PingProvider::onAudit);
        observer.registerHandler<IfInitObjectStateMsg>(this, &PingProvider::onInitState);
    }
    ~PingProvider() { observer.disconnect(); }

    void onPing(int, IfTestPing* cmd)
    {
        handlerThread = std::this_thread::get_id();
        cmd->res().echoed = cmd->req().value;
        if (postFromHandler && proxy) {
            // The proxy's lock is recursive: the handler may call back into the object.
            const QIfPtr<IfTestNotify> note = createTestMessage<QTestNotify>();
            proxy->post(note.get());
        }
        cmd->setResult(true);
    }
    void onAudit(int, IfTestAudit* cmd) { cmd->setResult(true); }
    void onInitState(int, IfInitObjectStateMsg* msg)
    {
        initStates.fetch_add(1);
        lastInitFlags = msg->data().flags;
        lastInitName = nameOf(msg);
    }

    QObjectProxyObserver observer;
    IfObjectProxy* proxy = nullptr;
    bool postFromHandler = false;
    std::thread::id handlerThread;
    std::atomic<int> initStates { 0 };
    int lastInitFlags = -1;
    QString lastInitName;
};

class ObjectProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get()));
        IfObjectProxy* found = nullptr;
        ASSERT_TRUE(registry.object("object.dvrs", &found));
        proxy = QIfPtr<IfObjectProxy>::adopt(found);
    }
    QIfPtr<IfObjectProxyService> service() const { return proxy.query<IfObjectProxyService>(); }

    FakeApp app;
    QCoreObjectManager registry;
    QIfPtr<IfObjectProxy> proxy;
};

TEST_F(ObjectProxyTest, UnboundProxyCompletesCommandsWithStatus10)
{
    EXPECT_FALSE(proxy->isConnected());
    const QIfPtr<IfTestPing> ping = createTestMessage<QTestPing>();
    proxy->send(ping.get());
    EXPECT_TRUE(ping->isFinished());
    EXPECT_EQ(ping->state(), int(IfCmdBase::NoObject));
    EXPECT_EQ(nameOf(ping.get()), QStringLiteral("object.dvrs"));
    // Nothing to ask; nothing breaks.
    proxy->initState();
    proxy->send(nullptr);
}

TEST_F(ObjectProxyTest, BindingFiresTheConnectionNotifierOncePerChange)
{
    RecordingConnection connection(proxy->connectionNotify());
    QFakeThreadQueue queue;
    PingProvider first(&queue), second(&queue);
    ASSERT_TRUE(first.observer.connectEx(&registry, "object.dvrs"));
    EXPECT_TRUE(proxy->isConnected());
    EXPECT_EQ(connection->count(), 1);

    EXPECT_FALSE(second.observer.connectEx(&registry, "object.dvrs"));
    EXPECT_FALSE(service()->connect(nullptr));
    EXPECT_EQ(connection->count(), 1);

    EXPECT_TRUE(first.observer.disconnect());
    EXPECT_FALSE(proxy->isConnected());
    EXPECT_EQ(connection->count(), 2);
    EXPECT_FALSE(service()->disconnect());
    EXPECT_EQ(connection->count(), 2);
}

// One table for both roads: the sender on another thread (queued to the provider) and the sender on
// the provider's own thread (handled at once, under the proxy's lock, with a call back into it).
TEST_F(ObjectProxyTest, CommandsReachTheProviderFromAnyThread)
{
    for (const bool sameThread : { false, true }) {
        SCOPED_TRACE(sameThread ? "same thread" : "cross thread");
        QFakeThreadQueue queue;
        PingProvider provider(&queue);
        provider.proxy = proxy.get();
        provider.postFromHandler = sameThread;
        ASSERT_TRUE(provider.observer.connectEx(&registry, "object.dvrs"));
        RecordingConnection posted(proxy->messageNotify());

        const QIfPtr<IfTestPing> ping = createTestMessage<QTestPing>();
        ping->req().value = 42;
        RecordingConnection done(ping->notifier());
        if (sameThread) {
            ASSERT_TRUE(runOn(queue, [&] {
                proxy->send(ping.get());
                // Handled before send returned.
                EXPECT_TRUE(ping->isFinished());
            }));
        } else {
            proxy->send(ping.get());
        }
        ASSERT_TRUE(done->waitFor(1));
        EXPECT_EQ(ping->state(), int(IfCmdBase::Success));
        EXPECT_EQ(ping->res().echoed, 42);
        EXPECT_EQ(provider.handlerThread, queue.threadId());
        EXPECT_EQ(posted->count(), sameThread ? 1 : 0);
        EXPECT_TRUE(provider.observer.disconnect());
    }
}

// Commands from a peer carry the user of their connection; the provider's access check decides.
TEST_F(ObjectProxyTest, PeerCommandsAreCheckedAgainstTheirUser)
{
    QFakeThreadQueue queue;
    PingProvider provider(&queue);
    ASSERT_TRUE(provider.observer.connectEx(&registry, "object.dvrs"));
    QIfPtr<FakeUser> admin(new FakeUser("admin")), operatorUser(new FakeUser("operator"));
    admin->setAdmin("hux");

    enum Origin { Local, PeerAdmin, PeerOperator, PeerWithoutUser };
    const struct
    {
        Origin origin;
        int status;
    } cases[] = {
        { Local, IfCmdBase::Success },
        { PeerAdmin, IfCmdBase::Success },
        { PeerOperator, IfCmdBase::PermissionDenied },
        { PeerWithoutUser, IfCmdBase::PermissionDenied },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.origin));
        const QIfPtr<IfTestAudit> cmd = createTestMessage<QTestAudit>();
        QPeerUser user;
        if (c.origin == PeerAdmin || c.origin == PeerOperator) {
            ASSERT_TRUE(QPeerUser::make(c.origin == PeerAdmin ? admin.get() : operatorUser.get(), &user));
            ASSERT_TRUE(qStampFromPeer(cmd.get(), user, QStringLiteral("10.0.0.7:4321")));
        } else if (c.origin == PeerWithoutUser) {
            EXPECT_FALSE(qStampFromPeer(cmd.get(), user, QStringLiteral("10.0.0.8:4321")));
            cmd->setAddress(QStringLiteral("10.0.0.8:4321"));
        }
        RecordingConnection done(cmd->notifier());
        proxy->send(cmd.get());
        ASSERT_TRUE(done->waitFor(1));
        EXPECT_EQ(cmd->state(), c.status);
    }
}

TEST_F(ObjectProxyTest, PostedNotificationsReachEverySubscriberBoundOrNot)
{
    RecordingConnection a(proxy->messageNotify()), b(proxy->messageNotify());
    const QIfPtr<IfTestNotify> unbound = createTestMessage<QTestNotify>();
    EXPECT_TRUE(service()->post(unbound.get()));
    EXPECT_FALSE(service()->post(nullptr));

    QFakeThreadQueue queue;
    PingProvider provider(&queue);
    ASSERT_TRUE(provider.observer.connectEx(&registry, "object.dvrs"));
    const QIfPtr<IfTestNotify> bound = createTestMessage<QTestNotify>();
    EXPECT_TRUE(proxy->post(bound.get()));

    for (RecordingCallback* r : { a.get(), b.get() }) {
        const auto seen = r->senders<IfTestNotify>();
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[0].get(), unbound.get());
        EXPECT_EQ(seen[1].get(), bound.get());
    }
    EXPECT_EQ(nameOf(bound.get()), QStringLiteral("object.dvrs"));

    // A message that passed another proxy first keeps that one's name.
    IfObjectProxy* other = nullptr;
    ASSERT_TRUE(registry.object("object.other", &other));
    const QIfPtr<IfObjectProxy> otherHeld = QIfPtr<IfObjectProxy>::adopt(other);
    const QIfPtr<IfTestNotify> twice = createTestMessage<QTestNotify>();
    other->post(twice.get());
    proxy->post(twice.get());
    EXPECT_EQ(nameOf(twice.get()), QStringLiteral("object.other"));
}

TEST_F(ObjectProxyTest, InitialStateIsAskedOfTheBoundProvider)
{
    QFakeThreadQueue queue;
    PingProvider provider(&queue);
    ASSERT_TRUE(provider.observer.connectEx(&registry, "object.dvrs"));
    service()->initState();
    ASSERT_TRUE(queue.waitIdle());
    EXPECT_EQ(provider.initStates.load(), 1);
    EXPECT_EQ(provider.lastInitFlags, 0);
    EXPECT_EQ(provider.lastInitName, QStringLiteral("object.dvrs"));
}

TEST_F(ObjectProxyTest, DestroyingABoundProxyWarns)
{
    QAssertCapture capture;
    QFakeManualQueue queue;
    {
        QObjectProxy* raw = new QObjectProxy(&app, "object.lost");
        QIfPtr<IfObjectProxyService> lost(static_cast<IfObjectProxyService*>(raw));
        QObjectProxyObserver observer(&queue);
        IfObjectProxyObserver* plain = &observer;
        ASSERT_TRUE(lost->connect(plain));
        lost.reset();
    }
    EXPECT_TRUE(capture.contains("Q_ASSERTL(m_observer == nullptr)"));
}

} // namespace
