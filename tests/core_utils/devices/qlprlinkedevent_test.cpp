#include "devices/qlprlinkedevent.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakeconsumerproxy.h"
#include "fakequeue.h"
#include "lpr/qlprmessages.h"
#include "objects/qiomanager.h"
#include "qnotify.h"

#include <gtest/gtest.h>

#include <QtCore/QList>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char kObject[] = "object.lpr..dev1";

class RecordingOwner : public QLprLinkedEvent::Handler
{
public:
    void lprLinkedEventFinished(IfLprGetLinkedEvent* cmd) override
    {
        finished << QIfPtr<IfLprGetLinkedEvent>(cmd);
        threads.push_back(std::this_thread::get_id());
        if (onFinished)
            onFinished(cmd);
    }
    QList<QIfPtr<IfLprGetLinkedEvent>> finished;
    std::vector<std::thread::id> threads;
    std::function<void(IfLprGetLinkedEvent*)> onFinished;
};

class LprLinkedEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_messages.init(&m_app);
        registerLprMessages(&m_messages);
        m_proxy = m_objects.add(kObject);
    }
    void TearDown() override { m_messages.exit(); }

    std::unique_ptr<QLprLinkedEvent> make(const QString& device = QStringLiteral("dev1"))
    {
        return std::make_unique<QLprLinkedEvent>(&m_objects, &m_messages, &m_queue, device, &m_owner);
    }
    QIfPtr<IfLprGetLinkedEvent> sent(int i) const
    {
        const QList<QIfPtr<IfMsgBase>> all = m_proxy->sent();
        if (i >= all.size())
            return {};
        return QIfPtr<IfMsgBase>(all[i]).query<IfLprGetLinkedEvent>();
    }

    FakeApp m_app;
    QIoManager m_messages;
    FakeConsumerObjects m_objects;
    QIfPtr<FakeConsumerProxy> m_proxy;
    QFakeManualQueue m_queue;
    RecordingOwner m_owner;
};

} // namespace

TEST_F(LprLinkedEventTest, RequestFillsTheCommandAndSendsItToTheDevicesObject)
{
    auto linked = make();
    ASSERT_TRUE(linked->hasObject());
    EXPECT_TRUE(m_objects.lookups().contains(kObject));
    ASSERT_TRUE(linked->request(2, 5, QStringLiteral("pos"), 77, 1700000000123, QStringLiteral("receipt")));
    auto cmd = sent(0);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->req().time, 1700000000123);
    EXPECT_EQ(cmd->req().channel, 2);
    EXPECT_EQ(cmd->req().requestId, 77);
    EXPECT_EQ(cmd->req().requestChannel, 5);
    EXPECT_EQ(cmd->req().requestType, "pos");
    EXPECT_EQ(cmd->req().message, "receipt");
    EXPECT_TRUE(cmd->isReady());
    EXPECT_EQ(linked->pending(), 1);
    EXPECT_EQ(QLprLinkedEvent::commandKey(5, 77), "5_77");
    EXPECT_EQ(QLprLinkedEvent::commandKey(-1, qint64(1) << 40), "-1_1099511627776");
}

// The completion reaches the owner on its queue, whichever thread completes the command.
TEST_F(LprLinkedEventTest, FinishedCommandsReachTheOwnerOnItsQueue)
{
    struct Case
    {
        const char* name;
        bool otherThread;
        int status;
    };
    const Case cases[] = {
        { "same thread, success", false, IfCmdBase::Success },
        { "same thread, error", false, IfCmdBase::Timeout },
        { "other thread, success", true, IfCmdBase::Success },
        { "other thread, error", true, IfCmdBase::Failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_owner.finished.clear();
        m_owner.threads.clear();
        const int before = m_proxy->sent().size();
        auto linked = make();
        ASSERT_TRUE(linked->request(1, 1, QStringLiteral("vca"), 9, 100, QStringLiteral("line crossed")));
        auto cmd = sent(before);
        ASSERT_TRUE(cmd);
        if (c.otherThread)
            std::thread([&] { cmd->setError(c.status); }).join();
        else
            cmd->setError(c.status);
        EXPECT_TRUE(m_owner.finished.isEmpty()); // not before the owner's queue runs
        EXPECT_EQ(m_queue.runAll(), 1);
        ASSERT_EQ(m_owner.finished.size(), 1);
        EXPECT_EQ(m_owner.finished[0].get(), cmd.get());
        EXPECT_EQ(m_owner.finished[0]->state(), c.status);
        EXPECT_EQ(m_owner.threads[0], std::this_thread::get_id());
        EXPECT_EQ(linked->pending(), 0);
        // Nothing more comes of the same command.
        cmd->setResult(true);
        EXPECT_EQ(m_queue.runAll(), 0);
        EXPECT_EQ(m_owner.finished.size(), 1);
    }
}

TEST_F(LprLinkedEventTest, CommandWithoutProviderIsHandedOverWithItsStatus)
{
    m_proxy->setAnswer(IfCmdBase::NoObject);
    auto linked = make();
    ASSERT_TRUE(linked->request(0, 0, QStringLiteral("test"), 0, 5, QStringLiteral("User test")));
    EXPECT_EQ(m_queue.runAll(), 1);
    ASSERT_EQ(m_owner.finished.size(), 1);
    EXPECT_EQ(m_owner.finished[0]->state(), int(IfCmdBase::NoObject));
    EXPECT_EQ(linked->pending(), 0);
}

TEST_F(LprLinkedEventTest, ASecondRequestUnderTheSameKeyReplacesTheFirst)
{
    QAssertCapture asserts;
    auto linked = make();
    ASSERT_TRUE(linked->request(1, 3, QStringLiteral("pos"), 42, 10, QString()));
    EXPECT_FALSE(asserts.contains(QStringLiteral("Q_ASSERTL(!m_cmds.contains(cmdId))")));
    ASSERT_TRUE(linked->request(2, 3, QStringLiteral("pos"), 42, 20, QString()));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(!m_cmds.contains(cmdId))")));
    ASSERT_EQ(m_proxy->sent().size(), 2); // both were sent
    EXPECT_EQ(linked->pending(), 1);
    auto first = sent(0), second = sent(1);
    first->setResult(true);
    m_queue.runAll();
    EXPECT_TRUE(m_owner.finished.isEmpty());
    EXPECT_EQ(linked->pending(), 1);
    second->setResult(true);
    m_queue.runAll();
    ASSERT_EQ(m_owner.finished.size(), 1);
    EXPECT_EQ(m_owner.finished[0].get(), second.get());
    EXPECT_EQ(m_owner.finished[0]->req().time, 20);

    // Other keys live side by side.
    ASSERT_TRUE(linked->request(1, 3, QStringLiteral("pos"), 43, 10, QString()));
    ASSERT_TRUE(linked->request(1, 4, QStringLiteral("pos"), 42, 10, QString()));
    EXPECT_EQ(linked->pending(), 2);
}

// The replaced command may die with the table's reference; its callback must not outlive it.
TEST_F(LprLinkedEventTest, AReplacedCommandThatDiesLeavesNoCallbackBehind)
{
    QAssertCapture asserts;
    m_proxy->setKeep(false);
    auto linked = make();
    ASSERT_TRUE(linked->request(1, 3, QStringLiteral("pos"), 42, 10, QString()));
    ASSERT_TRUE(linked->request(1, 3, QStringLiteral("pos"), 42, 20, QString()));
    EXPECT_EQ(m_proxy->sentCount(), 2);
    EXPECT_EQ(linked->pending(), 1);
    linked.reset(); // disconnects what is left; the first command is long gone
    EXPECT_EQ(m_queue.runAll(), 0);
}

TEST_F(LprLinkedEventTest, AFiringWithoutCompletionKeepsTheCommand)
{
    auto linked = make();
    ASSERT_TRUE(linked->request(1, 1, QStringLiteral("pos"), 1, 10, QString()));
    auto cmd = sent(0);
    static_cast<QNotify*>(cmd->notifier())->notify(nullptr, 0);
    EXPECT_EQ(m_queue.runAll(), 1);
    EXPECT_TRUE(m_owner.finished.isEmpty());
    EXPECT_EQ(linked->pending(), 1);
    cmd->setResult(false);
    m_queue.runAll();
    ASSERT_EQ(m_owner.finished.size(), 1);
    EXPECT_EQ(m_owner.finished[0]->state(), int(IfCmdBase::Failed));
}

TEST_F(LprLinkedEventTest, TheOwnerMayAskAgainUnderTheSameKeyFromItsHandler)
{
    auto linked = make();
    QAssertCapture asserts;
    int again = 0;
    m_owner.onFinished = [&](IfLprGetLinkedEvent* cmd) {
        if (again++ == 0) {
            EXPECT_TRUE(linked->request(1, cmd->req().requestChannel, QStringLiteral("pos"),
                cmd->req().requestId, cmd->req().time + 1, QString()));
        }
    };
    ASSERT_TRUE(linked->request(1, 7, QStringLiteral("pos"), 8, 10, QString()));
    sent(0)->setResult(true);
    m_queue.runAll();
    EXPECT_EQ(asserts.count(), 0);
    ASSERT_EQ(linked->pending(), 1); // the new command stays in the table
    sent(1)->setResult(true);
    m_queue.runAll();
    ASSERT_EQ(m_owner.finished.size(), 2);
    EXPECT_EQ(m_owner.finished[1]->req().time, 11);
    EXPECT_EQ(linked->pending(), 0);
}

TEST_F(LprLinkedEventTest, DestructionDropsCommandsAndPendingCompletions)
{
    auto linked = make();
    ASSERT_TRUE(linked->request(1, 1, QStringLiteral("pos"), 1, 10, QString()));
    ASSERT_TRUE(linked->request(1, 1, QStringLiteral("pos"), 2, 10, QString()));
    sent(0)->setResult(true); // its completion waits on the queue
    linked.reset();
    EXPECT_EQ(m_queue.runAll(), 1);
    sent(1)->setResult(true); // nobody listens any more
    EXPECT_EQ(m_queue.runAll(), 0);
    EXPECT_TRUE(m_owner.finished.isEmpty());
    // The table's references are gone: only the fake proxy holds the commands.
    EXPECT_EQ(sent(0)->refCount(), 2);
}

TEST_F(LprLinkedEventTest, WithoutTheObjectOrItsServicesNothingIsSent)
{
    QAssertCapture asserts;
    auto missing = make(QStringLiteral("other"));
    EXPECT_TRUE(
        asserts.contains(QStringLiteral("Q_VERIFY(m_objects->object(itemInfo.name(), &m_lprProxy))")));
    EXPECT_TRUE(m_objects.lookups().contains("object.lpr..other"));
    EXPECT_FALSE(missing->hasObject());
    EXPECT_FALSE(missing->request(1, 1, QStringLiteral("pos"), 1, 1, QString()));

    QLprLinkedEvent noObjects(nullptr, &m_messages, &m_queue, QStringLiteral("dev1"), &m_owner);
    EXPECT_FALSE(noObjects.request(1, 1, QStringLiteral("pos"), 1, 1, QString()));
    QLprLinkedEvent noRegistry(&m_objects, nullptr, &m_queue, QStringLiteral("dev1"), &m_owner);
    EXPECT_FALSE(noRegistry.request(1, 1, QStringLiteral("pos"), 1, 1, QString()));
    QLprLinkedEvent noQueue(&m_objects, &m_messages, nullptr, QStringLiteral("dev1"), &m_owner);
    EXPECT_FALSE(noQueue.request(1, 1, QStringLiteral("pos"), 1, 1, QString()));
    QIoManager empty;
    empty.init(&m_app);
    QLprLinkedEvent unregistered(&m_objects, &empty, &m_queue, QStringLiteral("dev1"), &m_owner);
    EXPECT_FALSE(unregistered.request(1, 1, QStringLiteral("pos"), 1, 1, QString()));
    EXPECT_TRUE(m_proxy->sent().isEmpty());

    // Without an owner the finished command is simply dropped.
    QLprLinkedEvent ownerless(&m_objects, &m_messages, &m_queue, QStringLiteral("dev1"), nullptr);
    ASSERT_TRUE(ownerless.request(1, 1, QStringLiteral("pos"), 1, 1, QString()));
    sent(0)->setResult(true);
    EXPECT_EQ(m_queue.runAll(), 1);
    EXPECT_EQ(ownerless.pending(), 0);
}
