#include "assertcapture.h"
#include "fakeobjectmanager.h"
#include "fakeuser.h"
#include "tasks/qcoretaskscheduler2.h"
#include "qmsgorigin.h"
#include "callbacks/qobjectproxyobserver.h"
#include "testmessages.h"
#include "testtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const char* const kChannel = "video..live..0..hux..3";

class FnCallback : public QRefCounted<IfCallback>
{
public:
    explicit FnCallback(std::function<void(IfUnknownObject*)> fn)
        : m_fn(std::move(fn))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int) override
    {
        m_fn(sender);
        return true;
    }

private:
    std::function<void(IfUnknownObject*)> m_fn;
};

// A user object of some other kind: it offers no rights at all.
class PlainUser : public QRefCounted<IfUnknownObject>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
};

template <class Pred> bool processUntil(Pred done)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The module side: records which handler ran, with which key and on which thread.
class Module
{
public:
    struct Call
    {
        QString handler;
        int key;
        QThread* thread;
    };

    void onPing(int key, IfTestPing* cmd)
    {
        record("ping", key);
        cmd->res().echoed = cmd->req().value;
        cmd->setResult(true);
    }
    void onNotify(int key, IfTestNotify*) { record("notify", key); }
    void onAnyCommand(int key, IfCmdBase* cmd)
    {
        record("command", key);
        cmd->setResult(true);
    }
    void onAnyMessage(int key, IfMsgBase* msg)
    {
        record("message", key);
        msg->setResult(true);
    }

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    QStringList handlers() const
    {
        QStringList names;
        for (const Call& c : calls())
            names << c.handler;
        return names;
    }

private:
    void record(const char* handler, int key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({ QString::fromLatin1(handler), key, QThread::currentThread() });
    }

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

class ObserverTest : public ::testing::Test
{
protected:
    ObserverTest()
        : m_proxy(m_objects.add(QString::fromLatin1(kChannel)))
    {
    }

    // A peer message: the connection's user and its address.
    static void stampRemote(IfMsgBase* msg, IfUnknownObject* user)
    {
        QPeerUser peer;
        ASSERT_TRUE(QPeerUser::make(user, &peer));
        ASSERT_TRUE(qStampFromPeer(msg, peer, QStringLiteral("10.0.0.5:4500")));
    }

    QCoreTaskScheduler2 m_queue;
    FakeObjectManager m_objects;
    QIfPtr<FakeObjectProxy> m_proxy;
    Module m_module;
};

enum class Sent { Ping, Empty, Notify };

QIfPtr<IfMsgBase> makeMessage(Sent kind)
{
    switch (kind) {
    case Sent::Ping:
        return createTestMessage<QTestPing>();
    case Sent::Empty:
        return createTestMessage<QTestEmpty>();
    case Sent::Notify:
        return createTestMessage<QTestNotify>();
    }
    return QIfPtr<IfMsgBase>();
}

int stateOf(IfMsgBase* msg)
{
    IfCmdBase* cmd = nullptr;
    if (!msg->queryInterface(IfCmdBase::IID, reinterpret_cast<void**>(&cmd)))
        return -1;
    const int state = cmd->state();
    cmd->release();
    return state;
}
} // namespace

TEST_F(ObserverTest, DispatchesByInterfaceWithCatchAlls)
{
    struct Case
    {
        const char* what;
        bool ping, notify, command, message;
        Sent sent;
        const char* handler; // empty: no handler ran
        int state; // -1 for a notification
    };
    const Case cases[] = {
        { "own handler first", true, false, true, true, Sent::Ping, "ping", 1 },
        { "command catch-all", true, false, true, true, Sent::Empty, "command", 1 },
        { "message catch-all takes notifications", true, false, true, true, Sent::Notify, "message", -1 },
        { "own notification handler", false, true, true, true, Sent::Notify, "notify", -1 },
        { "notification without handler is dropped", true, false, true, false, Sent::Notify, "", -1 },
        { "commands fall through to the message catch-all", true, false, false, true, Sent::Empty, "message",
            1 },
        { "command without handler is not supported", true, true, false, false, Sent::Empty, "", 9 },
        { "no handlers at all", false, false, false, false, Sent::Ping, "", 9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Module module;
        QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"), 7);
        if (c.ping) {
            ASSERT_TRUE(observer.registerHandler(&module, &Module::onPing));
        }
        if (c.notify) {
            ASSERT_TRUE(observer.registerHandler(&module, &Module::onNotify));
        }
        if (c.command) {
            ASSERT_TRUE(observer.registerHandler(&module, &Module::onAnyCommand));
        }
        if (c.message) {
            ASSERT_TRUE(observer.registerHandler(&module, &Module::onAnyMessage));
        }
        ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));

        QIfPtr<IfMsgBase> msg = makeMessage(c.sent);
        EXPECT_TRUE(m_proxy->send(msg.get()));
        const QString expected = QString::fromLatin1(c.handler);
        EXPECT_EQ(module.handlers(), expected.isEmpty() ? QStringList() : QStringList { expected });
        if (!expected.isEmpty()) {
            EXPECT_EQ(module.calls().front().key, 7);
        }
        EXPECT_EQ(stateOf(msg.get()), c.state);
        EXPECT_EQ(msg->refCount(), 1) << "the observer keeps no reference after processing";
        EXPECT_TRUE(observer.disconnect());
    }
}

TEST_F(ObserverTest, AccessChecksByHandlerKind)
{
    enum Kind { Everybody, Admin, Right, Channel, Custom };
    enum Sender { Local, Granted, Denied, InProcessDenied, PeerWithoutUser, UserWithoutRights };
    struct Case
    {
        Kind kind;
        Sender sender;
        int state;
    };
    // Denied holds rights near the needed one: another device, another channel, another right.
    QIfPtr<FakeUser> denied(new FakeUser(QStringLiteral("guest")));
    denied->setAdmin("dvr2");
    denied->grant("dvr2", "ptz");
    denied->grant("hux", "video", 4);
    denied->grant("hux", "input", 1);
    denied->grant("hux", "motionSearch");
    QIfPtr<FakeUser> granted(new FakeUser(QStringLiteral("admin")));
    granted->setAdmin("hux");
    granted->grant("hux", "ptz");
    granted->grant("hux", "video", 3);
    granted->grant("hux", "input", 2);
    QIfPtr<PlainUser> plain(new PlainUser);

    const Case cases[] = {
        { Everybody, Local, 1 },
        { Everybody, Denied, 1 },
        { Everybody, PeerWithoutUser, 4 },
        { Everybody, UserWithoutRights, 1 },
        { Admin, Local, 1 },
        { Admin, Granted, 1 },
        { Admin, Denied, 4 },
        { Admin, InProcessDenied, 4 },
        { Admin, PeerWithoutUser, 4 },
        { Admin, UserWithoutRights, 4 },
        { Right, Local, 1 },
        { Right, Granted, 1 },
        { Right, Denied, 4 },
        { Right, PeerWithoutUser, 4 },
        { Right, UserWithoutRights, 4 },
        { Channel, Local, 1 },
        { Channel, Granted, 1 },
        { Channel, Denied, 4 },
        { Channel, InProcessDenied, 4 },
        { Channel, PeerWithoutUser, 4 },
        { Custom, Local, 1 },
        { Custom, Granted, 1 },
        { Custom, Denied, 4 },
        { Custom, PeerWithoutUser, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " sender " << c.sender);
        Module module;
        QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
        switch (c.kind) {
        case Everybody:
            ASSERT_TRUE(observer.registerHandler(&module, &Module::onPing));
            break;
        case Admin:
            ASSERT_TRUE(observer.registerHandlerForAdmin(&module, &Module::onPing));
            break;
        case Right:
            ASSERT_TRUE(
                observer.registerHandlerForUserWithRight(QStringLiteral("ptz"), &module, &Module::onPing));
            break;
        case Channel:
            ASSERT_TRUE(observer.registerHandlerForChannel(&module, &Module::onPing));
            break;
        case Custom:
            ASSERT_TRUE(
                observer.registerHandlerForChannel(QStringLiteral("input"), 2, &module, &Module::onPing));
            break;
        }
        ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));

        QAssertCapture capture;
        auto cmd = createTestMessage<QTestPing>();
        switch (c.sender) {
        case Local:
            break;
        case Granted:
            stampRemote(cmd.get(), granted.get());
            break;
        case Denied:
            stampRemote(cmd.get(), denied.get());
            break;
        case InProcessDenied:
            // Sent on behalf of a user from inside the process: the user's rights still decide.
            cmd->setUser(denied.get());
            break;
        case PeerWithoutUser:
            // Arrived from a peer without its connection's user: never trusted as local.
            cmd->setAddress(QStringLiteral("10.0.0.9:4500"));
            break;
        case UserWithoutRights:
            stampRemote(cmd.get(), plain.get());
            break;
        }
        m_proxy->send(cmd.get());
        EXPECT_EQ(cmd->state(), c.state);
        EXPECT_EQ(module.handlers().size(), c.state == 1 ? 1 : 0);
        EXPECT_EQ(capture.count(), 0) << capture.texts().join('\n').toStdString();
        observer.disconnect();
    }
}

TEST_F(ObserverTest, DeliveryRunsOnTheQueueThread)
{
    for (bool sameThread : { true, false }) {
        SCOPED_TRACE(sameThread ? "same thread" : "cross thread");
        Module module;
        QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
        ASSERT_TRUE(observer.registerHandler(&module, &Module::onPing));
        ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
        auto cmd = createTestMessage<QTestPing>();
        cmd->req().value = 42;
        if (sameThread) {
            m_proxy->send(cmd.get());
            // Processed inside deliver.
            EXPECT_EQ(cmd->state(), IfCmdBase::Success);
        } else {
            std::thread sender([&] { m_proxy->send(cmd.get()); });
            sender.join();
            // Queued for the observer's thread, which has not run yet.
            EXPECT_EQ(cmd->state(), IfCmdBase::Ready);
            EXPECT_TRUE(module.calls().empty());
            ASSERT_TRUE(processUntil([&] { return cmd->isFinished(); }));
        }
        EXPECT_EQ(cmd->state(), IfCmdBase::Success);
        EXPECT_EQ(cmd->res().echoed, 42);
        ASSERT_EQ(module.calls().size(), 1u);
        EXPECT_EQ(module.calls().front().thread, QThread::currentThread());
        observer.disconnect();
    }
}

TEST_F(ObserverTest, ProcessesInDeliveryOrderAndSkipsFinishedCommands)
{
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
    ASSERT_TRUE(observer.registerHandler(&m_module, &Module::onPing));
    ASSERT_TRUE(observer.registerHandler(&m_module, &Module::onAnyMessage));
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    auto first = createTestMessage<QTestPing>();
    auto cancelled = createTestMessage<QTestPing>();
    auto note = createTestMessage<QTestNotify>();
    std::thread sender([&] {
        m_proxy->send(first.get());
        m_proxy->send(cancelled.get());
        m_proxy->send(note.get());
    });
    sender.join();
    // The sender gave up before the observer's thread came to it.
    cancelled->cancel();
    ASSERT_TRUE(processUntil([&] { return m_module.calls().size() == 2; }));
    EXPECT_EQ(m_module.handlers(), (QStringList { "ping", "message" }));
    EXPECT_EQ(first->state(), IfCmdBase::Success);
    EXPECT_EQ(cancelled->state(), IfCmdBase::Cancelled);
    EXPECT_EQ(cancelled->refCount(), 1);
}

TEST_F(ObserverTest, NotifierAnnouncesEveryDeliveryBeforeProcessing)
{
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
    ASSERT_TRUE(observer.registerHandler(&m_module, &Module::onPing));
    std::vector<IfUnknownObject*> announced;
    std::vector<size_t> handledBefore;
    QIfPtr<FnCallback> watcher(new FnCallback([&](IfUnknownObject* msg) {
        announced.push_back(msg);
        handledBefore.push_back(m_module.calls().size());
    }));
    ASSERT_TRUE(observer.notifier()->connect(watcher.get(), nullptr));
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    auto a = createTestMessage<QTestPing>();
    auto b = createTestMessage<QTestNotify>();
    m_proxy->send(a.get());
    m_proxy->send(b.get());
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0], static_cast<IfUnknownObject*>(a.get()));
    EXPECT_EQ(announced[1], static_cast<IfUnknownObject*>(b.get()));
    EXPECT_EQ(handledBefore, (std::vector<size_t> { 0, 1 }));
    observer.notifier()->disconnectAll();
}

TEST_F(ObserverTest, DisconnectCancelsPendingCommandsAndWakesSenders)
{
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
    ASSERT_TRUE(observer.registerHandler(&m_module, &Module::onPing));
    std::mutex mutex;
    std::condition_variable changed;
    int delivered = 0;
    QIfPtr<FnCallback> counter(new FnCallback([&](IfUnknownObject*) {
        std::lock_guard<std::mutex> lock(mutex);
        ++delivered;
        changed.notify_all();
    }));
    ASSERT_TRUE(observer.notifier()->connect(counter.get(), nullptr));
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    EXPECT_EQ(m_proxy->stateChanges(), 1);

    std::vector<int> states(3, -1);
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) {
        senders.emplace_back([&, i] {
            auto cmd = createTestMessage<QTestPing>();
            std::mutex doneMutex;
            std::condition_variable done;
            QIfPtr<FnCallback> wake(new FnCallback([&](IfUnknownObject*) {
                std::lock_guard<std::mutex> lock(doneMutex);
                done.notify_all();
            }));
            cmd->notifier()->connect(wake.get(), nullptr);
            m_proxy->send(cmd.get());
            {
                std::unique_lock<std::mutex> lock(doneMutex);
                done.wait_for(lock, std::chrono::seconds(10), [&] { return cmd->isFinished(); });
            }
            states[size_t(i)] = cmd->state();
            cmd->notifier()->disconnectAll();
        });
    }
    {
        // The observer's thread (this one) is busy: all three stay pending.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return delivered == 3; }));
    }
    EXPECT_TRUE(observer.disconnect());
    for (std::thread& t : senders)
        t.join();
    EXPECT_EQ(states, (std::vector<int> { 3, 3, 3 }));
    EXPECT_FALSE(observer.isConnected());
    EXPECT_EQ(m_proxy->observer(), nullptr);
    EXPECT_EQ(m_proxy->stateChanges(), 2);
    EXPECT_TRUE(observer.channel().isNull());
    // The queued runs find nothing left.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_module.calls().empty());
    EXPECT_FALSE(observer.disconnect());

    // Nobody bound any more: the proxy answers for the object.
    auto late = createTestMessage<QTestPing>();
    EXPECT_FALSE(m_proxy->send(late.get()));
    EXPECT_EQ(late->state(), IfCmdBase::NoObject);
    // And the observer may connect again.
    EXPECT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    observer.notifier()->disconnectAll();
}

TEST_F(ObserverTest, ConnectExReadsTheName)
{
    struct Case
    {
        const char* what;
        const char* device; // the observer's
        const char* registered; // in the registry
        const char* name; // asked for
        const char* type;
        int number;
        const char* channelDevice;
        const char* assertion; // empty: none
    };
    const Case cases[] = {
        { "channel of the observer's device", "hux", kChannel, kChannel, "video", 3, "hux", "" },
        { "channel of another device", "dvr2", kChannel, kChannel, "video", 3, "hux",
            "Q_ASSERTL(m_device.isEmpty() || m_device == channelInfo.device)" },
        { "channel for an observer without device", "", kChannel, kChannel, "video", 3, "hux", "" },
        { "configuration item", "hux", "settings..hux", "settings..hux", "", -1, "hux", "" },
        { "configuration item of another device", "hux", "settings..other", "settings..other", "", -1,
            "other", "Q_ASSERTL(m_device.isEmpty() || m_device == configInfo.device)" },
        { "plain object name", "hux", "object.plugin.control", "object.plugin.control", "", -1, "hux", "" },
        { "found through a shorter name", "hux", "object.vca", "object.vca.counters..hux", "", -1, "hux",
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeObjectManager objects;
        auto proxy = objects.add(QString::fromLatin1(c.registered));
        QObjectProxyObserver observer(&m_queue, QString::fromLatin1(c.device));
        QAssertCapture capture;
        ASSERT_TRUE(observer.connectEx(&objects, QString::fromLatin1(c.name)));
        EXPECT_TRUE(observer.isConnected());
        EXPECT_EQ(proxy->observer(), &observer);
        const QChannelInfo channel = observer.channel();
        EXPECT_EQ(channel.type, QString::fromLatin1(c.type));
        EXPECT_EQ(channel.number, c.number);
        EXPECT_EQ(channel.device, QString::fromLatin1(c.channelDevice));
        if (*c.assertion) {
            EXPECT_TRUE(capture.contains(QString::fromLatin1(c.assertion)))
                << capture.texts().join('\n').toStdString();
            EXPECT_EQ(capture.count(), 1);
        } else {
            EXPECT_EQ(capture.count(), 0) << capture.texts().join('\n').toStdString();
        }
        // Connected already: nothing changes.
        EXPECT_FALSE(observer.connectEx(&objects, QString::fromLatin1(c.name)));
        EXPECT_FALSE(observer.connect(proxy.get()));
    }
}

TEST_F(ObserverTest, ConnectFailuresChangeNothing)
{
    const int references = m_proxy->refCount();
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
    EXPECT_FALSE(observer.connectEx(&m_objects, QStringLiteral("input..live..0..hux..1")));
    EXPECT_FALSE(observer.connectEx(nullptr, QString::fromLatin1(kChannel)));
    EXPECT_FALSE(observer.connect(nullptr));
    EXPECT_FALSE(observer.isConnected());
    EXPECT_TRUE(observer.channel().isNull());
    EXPECT_EQ(m_proxy->refCount(), references);

    // The proxy's service side takes one observer only.
    QObjectProxyObserver first(&m_queue, QStringLiteral("hux"));
    ASSERT_TRUE(first.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    EXPECT_FALSE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    EXPECT_FALSE(observer.connect(m_proxy.get()));
    EXPECT_FALSE(observer.isConnected());
    EXPECT_TRUE(observer.channel().isNull());
    EXPECT_EQ(m_proxy->observer(), &first);
    // Only first holds a reference.
    EXPECT_EQ(m_proxy->refCount(), references + 1);
}

TEST_F(ObserverTest, RegistrationRules)
{
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
    EXPECT_TRUE(observer.registerHandler(&m_module, &Module::onPing));
    // One handler per interface, whatever its kind.
    EXPECT_FALSE(observer.registerHandler(&m_module, &Module::onPing));
    EXPECT_FALSE(observer.registerHandlerForAdmin(&m_module, &Module::onPing));
    EXPECT_FALSE(observer.registerHandlerForUserWithRight(QStringLiteral("ptz"), &m_module, &Module::onPing));
    EXPECT_TRUE(observer.registerHandlerForAdmin(&m_module, &Module::onAnyCommand));
    EXPECT_FALSE(observer.registerHandlerForChannel(&m_module, &Module::onAnyCommand));

    // A handler without its object is registered, reported, and cancels what it is given.
    QAssertCapture capture;
    EXPECT_TRUE(observer.registerHandler(static_cast<Module*>(nullptr), &Module::onNotify));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(object != nullptr)")));
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    capture.clear();
    auto cmd = createTestMessage<QTestEmpty>();
    // Goes to the command catch-all, which has its object.
    m_proxy->send(cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    EXPECT_EQ(capture.count(), 0);
    auto note = createTestMessage<QTestNotify>();
    m_proxy->send(note.get());
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(0)")));
}

TEST_F(ObserverTest, HandlerWithoutObjectCancelsCommand)
{
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
    QAssertCapture capture;
    ASSERT_TRUE(observer.registerHandler(static_cast<Module*>(nullptr), &Module::onPing));
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    auto cmd = createTestMessage<QTestPing>();
    m_proxy->send(cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Cancelled);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(0)")));
}

TEST_F(ObserverTest, AccessChecksReportMissingChannelParts)
{
    enum Kind { ChannelHandler, EmptyRight, CustomWithoutChannel };
    struct Case
    {
        const char* what;
        const char* device;
        const char* name;
        Kind kind;
        QStringList expected;
    };
    const Case cases[] = {
        { "channel handler on a configuration item", "hux", "settings..hux", ChannelHandler,
            { "Q_ASSERTL(!channel.type.isEmpty())", "Q_ASSERTL(channel.number >= 0)" } },
        { "channel handler on a plain name without device", "", "object.plugin.control", ChannelHandler,
            { "Q_ASSERTL(!channel.device.isEmpty())", "Q_ASSERTL(!channel.type.isEmpty())",
                "Q_ASSERTL(channel.number >= 0)" } },
        { "right handler without right name", "hux", kChannel, EmptyRight,
            { "Q_ASSERTL(!m_right.isEmpty())" } },
        { "custom channel handler without type or number", "hux", kChannel, CustomWithoutChannel,
            { "Q_ASSERTL(!m_channelType.isEmpty())", "Q_ASSERTL(m_channelNumber >= 0)" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeObjectManager objects;
        auto proxy = objects.add(QString::fromLatin1(c.name));
        Module module;
        QObjectProxyObserver observer(&m_queue, QString::fromLatin1(c.device));
        switch (c.kind) {
        case ChannelHandler:
            ASSERT_TRUE(observer.registerHandlerForChannel(&module, &Module::onPing));
            break;
        case EmptyRight:
            ASSERT_TRUE(observer.registerHandlerForUserWithRight(QString(), &module, &Module::onPing));
            break;
        case CustomWithoutChannel:
            ASSERT_TRUE(observer.registerHandlerForChannel(QString(), -1, &module, &Module::onPing));
            break;
        }
        ASSERT_TRUE(observer.connectEx(&objects, QString::fromLatin1(c.name)));
        QAssertCapture capture;
        auto cmd = createTestMessage<QTestPing>();
        proxy->send(cmd.get());
        // Reported, then checked as usual: a local command passes.
        EXPECT_EQ(cmd->state(), IfCmdBase::Success);
        for (const QString& text : c.expected)
            EXPECT_TRUE(capture.contains(text)) << text.toStdString();
        EXPECT_EQ(capture.count(), c.expected.size()) << capture.texts().join('\n').toStdString();
    }
}

TEST_F(ObserverTest, RefusedProxyDisconnectIsReported)
{
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    m_proxy->dropObserver();
    QAssertCapture capture;
    EXPECT_TRUE(observer.disconnect());
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_VERIFY(m_proxy->disconnect())")));
    EXPECT_FALSE(observer.isConnected());
}

TEST_F(ObserverTest, DestructionUnbindsAndCancels)
{
    const int references = m_proxy->refCount();
    auto cmd = createTestMessage<QTestPing>();
    {
        QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
        ASSERT_TRUE(observer.registerHandler(&m_module, &Module::onPing));
        ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
        std::thread sender([&] { m_proxy->send(cmd.get()); });
        sender.join();
        EXPECT_EQ(cmd->state(), IfCmdBase::Ready);
    }
    EXPECT_EQ(cmd->state(), IfCmdBase::Cancelled);
    EXPECT_EQ(m_proxy->observer(), nullptr);
    EXPECT_EQ(m_proxy->refCount(), references);
    // The observer's queued run is gone with it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_module.calls().empty());
}

TEST_F(ObserverTest, NullQueueIsReported)
{
    QAssertCapture capture;
    QObjectProxyObserver observer(nullptr, QStringLiteral("hux"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(queue)")));
}

namespace {
class KeyedModule
{
public:
    void onPing(QString key, IfTestPing* cmd)
    {
        m_keys << key;
        cmd->setResult(true);
    }
    QStringList m_keys;
};
} // namespace

TEST_F(ObserverTest, StringKeyReachesHandlers)
{
    KeyedModule module;
    QObjectProxyObserverT<QString> observer(&m_queue, QStringLiteral("hux"), QStringLiteral("camera-3"));
    ASSERT_TRUE(observer.registerHandlerForChannel(&module, &KeyedModule::onPing));
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    auto cmd = createTestMessage<QTestPing>();
    m_proxy->send(cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::Success);
    EXPECT_EQ(module.m_keys, QStringList { QStringLiteral("camera-3") });
}


namespace {
// The service side of the fixture's proxy that tells when its observer asks it to let go, before the
// proxy's lock is taken: by then a destructor has done all it does before it unbinds.
class UnbindTellingService : public QRefCounted<IfObjectProxyService>
{
public:
    UnbindTellingService(FakeObjectProxy* proxy, std::function<void()> onUnbind)
        : m_proxy(proxy)
        , m_onUnbind(std::move(onUnbind))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfObjectProxyService, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool connect(IfObjectProxyObserver* observer) override { return m_proxy->connect(observer); }
    bool disconnect() override
    {
        m_onUnbind();
        return m_proxy->disconnect();
    }

private:
    FakeObjectProxy* const m_proxy;
    std::function<void()> m_onUnbind;
};

// The two moments of a round that one thread waits for on the other, each wait bounded.
class RoundMoments
{
public:
    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = m_unbinding = false;
    }
    void mark(bool RoundMoments::*moment)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        this->*moment = true;
        m_changed.notify_all();
    }
    bool waitFor(bool RoundMoments::*moment)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(hux_test::scaledMsec(10000)),
            [&] { return this->*moment; });
    }

    bool m_held = false;
    bool m_unbinding = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};
} // namespace

// A sender thread delivers without pause while observers come and go. In one delivery of each round
// the announcement holds the sender inside deliver (under the proxy's lock) until the observer's
// destructor asks the proxy to let go, so the destructor meets a delivery in progress with all it does
// before unbinding already done. The hold ends on that event, not after a count of yields: on a busy
// machine each yield gives the processor away for a whole time slice, and a counted hold lasted hours.
TEST_F(ObserverTest, DestroyedWhileAnotherThreadDelivers)
{
    QAssertCapture capture;
    std::atomic<bool> stop { false };
    std::atomic<bool> holdNext { false };
    std::atomic<int> unbindsMissed { 0 };
    std::atomic<int> announced { 0 };
    RoundMoments moments;
    QIfPtr<FnCallback> watcher(new FnCallback([&](IfUnknownObject*) {
        announced.fetch_add(1);
        if (!holdNext.exchange(false))
            return;
        moments.mark(&RoundMoments::m_held);
        if (!moments.waitFor(&RoundMoments::m_unbinding))
            unbindsMissed.fetch_add(1);
    }));
    const QIfPtr<UnbindTellingService> service(
        new UnbindTellingService(m_proxy.get(), [&] { moments.mark(&RoundMoments::m_unbinding); }));

    std::mutex sentMutex;
    std::vector<QIfPtr<QTestPing>> sent;
    std::thread sender([&] {
        while (!stop.load()) {
            QIfPtr<QTestPing> cmd = createTestMessage<QTestPing>();
            m_proxy->send(cmd.get());
            // Those refused at once (no observer bound) are done with.
            if (cmd->state() != IfCmdBase::Ready)
                continue;
            std::lock_guard<std::mutex> lock(sentMutex);
            if (sent.size() >= 20000) {
                sent.erase(std::remove_if(sent.begin(), sent.end(),
                               [](const QIfPtr<QTestPing>& c) { return c->state() != IfCmdBase::Ready; }),
                    sent.end());
            }
            sent.push_back(cmd);
        }
    });
    struct Joiner
    {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joiner()
        {
            stop.store(true);
            if (thread.joinable())
                thread.join();
        }
    } joiner { stop, sender };

    constexpr int Rounds = 100;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        moments.reset();
        announced.store(0);
        auto* observer = new QObjectProxyObserver(&m_queue, QStringLiteral("hux"));
        ASSERT_TRUE(observer->registerHandler(&m_module, &Module::onPing));
        ASSERT_TRUE(observer->notifier()->connect(watcher.get(), nullptr));
        ASSERT_TRUE(observer->connect(service.get()));
        // Some deliveries are processed on this thread, then one is held for the destruction.
        ASSERT_TRUE(processUntil([&] { return announced.load() >= 3; }));
        holdNext.store(true);
        ASSERT_TRUE(moments.waitFor(&RoundMoments::m_held));
        delete observer;
        EXPECT_EQ(m_proxy->observer(), nullptr);
        ASSERT_EQ(unbindsMissed.load(), 0) << "the held delivery never saw the destructor ask to unbind";
        QCoreApplication::processEvents();
    }
    stop.store(true);
    sender.join();
    QCoreApplication::processEvents();

    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join(QLatin1Char('\n')).toStdString();
    // Every command ended: handled, cancelled with its observer, or refused while none was bound.
    std::lock_guard<std::mutex> lock(sentMutex);
    for (const QIfPtr<QTestPing>& cmd : sent)
        ASSERT_NE(cmd->state(), IfCmdBase::Ready);
}

namespace {
// Blocks pings with a negative value and doubles the value of the others before the handler sees it.
class PingFilter : public QObjectProxyObserverFilter
{
public:
    bool filter(IfCmdBase* cmd) override
    {
        ++calls;
        IfTestPing* ping = nullptr;
        if (!cmd->queryInterface(IfTestPing::IID, reinterpret_cast<void**>(&ping)) || !ping)
            return false;
        const QIfPtr<IfTestPing> held = QIfPtr<IfTestPing>::adopt(ping);
        if (ping->req().value < 0)
            return true;
        ping->req().value *= 2;
        return false;
    }
    int calls = 0;
};
} // namespace

TEST_F(ObserverTest, FilterRunsAfterTheAccessCheckAndBeforeTheHandler)
{
    PingFilter filter;
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"), 0, &filter);
    ASSERT_TRUE(observer.registerHandlerForAdmin(&m_module, &Module::onPing));
    ASSERT_TRUE(observer.registerHandler(&m_module, &Module::onNotify));
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));

    auto passed = createTestMessage<QTestPing>();
    passed->req().value = 21;
    m_proxy->send(passed.get());
    EXPECT_EQ(passed->state(), IfCmdBase::Success);
    EXPECT_EQ(passed->res().echoed, 42) << "the filter may change the request";

    QAssertCapture capture;
    auto blocked = createTestMessage<QTestPing>();
    blocked->req().value = -1;
    m_proxy->send(blocked.get());
    EXPECT_EQ(blocked->state(), IfCmdBase::Cancelled);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(0)")));
    EXPECT_EQ(m_module.handlers(), QStringList { QStringLiteral("ping") });

    // A refused sender never reaches the filter; a notification is not a command.
    const int before = filter.calls;
    auto denied = createTestMessage<QTestPing>();
    QIfPtr<FakeUser> user(new FakeUser(QStringLiteral("guest")));
    stampRemote(denied.get(), user.get());
    m_proxy->send(denied.get());
    EXPECT_EQ(denied->state(), IfCmdBase::PermissionDenied);
    auto note = createTestMessage<QTestNotify>();
    m_proxy->send(note.get());
    EXPECT_EQ(filter.calls, before);
    EXPECT_EQ(m_module.handlers(), (QStringList { QStringLiteral("ping"), QStringLiteral("notify") }));
    EXPECT_TRUE(observer.disconnect());
}

TEST_F(ObserverTest, RegisteredHandlersCanBeAskedForAndRemoved)
{
    QObjectProxyObserver observer(&m_queue, QStringLiteral("hux"));
    EXPECT_FALSE(observer.isRegistered<IfTestPing>());
    ASSERT_TRUE(observer.registerHandlerForChannel(&m_module, &Module::onPing));
    ASSERT_TRUE(observer.registerHandler(&m_module, &Module::onAnyCommand));
    EXPECT_TRUE(observer.isRegistered<IfTestPing>());
    EXPECT_TRUE(observer.isRegistered<IfCmdBase>());
    EXPECT_FALSE(observer.isRegistered<IfTestNotify>());

    observer.removeAllHandlers();
    EXPECT_FALSE(observer.isRegistered<IfTestPing>());
    EXPECT_FALSE(observer.isRegistered<IfCmdBase>());
    ASSERT_TRUE(observer.connectEx(&m_objects, QString::fromLatin1(kChannel)));
    auto cmd = createTestMessage<QTestPing>();
    m_proxy->send(cmd.get());
    EXPECT_EQ(cmd->state(), IfCmdBase::NotSupported);
    EXPECT_TRUE(m_module.handlers().isEmpty());
    // The table takes new handlers again.
    EXPECT_TRUE(observer.registerHandler(&m_module, &Module::onPing));
    auto again = createTestMessage<QTestPing>();
    m_proxy->send(again.get());
    EXPECT_EQ(again->state(), IfCmdBase::Success);
    EXPECT_TRUE(observer.disconnect());
}
