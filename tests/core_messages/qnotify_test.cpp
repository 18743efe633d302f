#include "qnotify.h"
#include "qnotifyparamstatus.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <functional>

namespace {
// An observer that records its calls into a shared trace and can act from inside its call.
class Observer : public QRefCounted<IfCallback>
{
public:
    Observer(QString id, QStringList* trace, bool result = false)
        : m_id(std::move(id))
        , m_trace(trace)
        , m_result(result)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void* context, IfUnknownObject* sender, int argument) override
    {
        m_lastContext = context;
        m_lastSender = sender;
        m_lastArgument = argument;
        ++m_calls;
        if (m_trace)
            m_trace->append(m_id);
        if (m_action)
            m_action();
        return m_result;
    }

    QString m_id;
    QStringList* m_trace;
    bool m_result;
    std::function<void()> m_action;
    int m_calls = 0;
    void* m_lastContext = nullptr;
    IfUnknownObject* m_lastSender = nullptr;
    int m_lastArgument = -1;
};

using ObserverPtr = QIfPtr<Observer>;

class NotifyTest : public ::testing::Test
{
protected:
    ObserverPtr make(const QString& id, bool result = false)
    {
        return ObserverPtr(new Observer(id, &trace, result));
    }
    QStringList fire()
    {
        trace.clear();
        notify.notify(nullptr, 0);
        return trace;
    }

    QStringList trace;
    QNotify notify;
};
} // namespace

TEST_F(NotifyTest, EmptyEntryIsReusedInPlace)
{
    auto a = make("A"), b = make("B"), c = make("C"), d = make("D");
    notify.connect(a.get(), nullptr);
    notify.connect(b.get(), nullptr);
    notify.connect(c.get(), nullptr);
    EXPECT_TRUE(notify.disconnect(b.get(), nullptr));
    EXPECT_EQ(notify.entryCount(), 3);
    EXPECT_EQ(fire(), QStringList({ "A", "C" }));
    EXPECT_TRUE(notify.connect(d.get(), nullptr));
    EXPECT_EQ(notify.entryCount(), 3);
    EXPECT_EQ(fire(), QStringList({ "A", "D", "C" }));
}

TEST_F(NotifyTest, DisconnectingTheLastEntryShrinksOverEmptyTail)
{
    auto a = make("A"), b = make("B"), c = make("C");
    // Connect A, B; disconnect B, then A.
    notify.connect(a.get(), nullptr);
    notify.connect(b.get(), nullptr);
    EXPECT_TRUE(notify.disconnect(b.get(), nullptr));
    EXPECT_EQ(notify.entryCount(), 1);
    EXPECT_TRUE(notify.disconnect(a.get(), nullptr));
    EXPECT_EQ(notify.entryCount(), 0);

    // Connect A, B, C; disconnect B (middle, stays), then C: both disappear from the end.
    notify.connect(a.get(), nullptr);
    notify.connect(b.get(), nullptr);
    notify.connect(c.get(), nullptr);
    notify.disconnect(b.get(), nullptr);
    EXPECT_EQ(notify.entryCount(), 3);
    notify.disconnect(c.get(), nullptr);
    EXPECT_EQ(notify.entryCount(), 1);
    EXPECT_EQ(fire(), QStringList({ "A" }));
}

TEST_F(NotifyTest, GrowsBeyondInnerEntriesKeepingOrder)
{
    QList<ObserverPtr> observers;
    QStringList expected;
    for (int i = 0; i < 7; ++i) {
        observers << make(QString::number(i));
        expected << QString::number(i);
        ASSERT_TRUE(notify.connect(observers.last().get(), nullptr));
        if (i == 2) {
            EXPECT_EQ(notify.capacity(), 3);
        } else if (i == 3) {
            EXPECT_EQ(notify.capacity(), 6);
        }
    }
    EXPECT_EQ(notify.capacity(), 12);
    EXPECT_EQ(fire(), expected);
}

TEST_F(NotifyTest, ConnectionsAreSeparateAndReferenced)
{
    auto a = make("A");
    int context = 0;
    notify.connect(a.get(), nullptr);
    notify.connect(a.get(), nullptr);
    notify.connect(a.get(), &context);
    EXPECT_EQ(a->refCount(), 4);
    EXPECT_EQ(fire(), QStringList({ "A", "A", "A" }));

    EXPECT_TRUE(notify.disconnect(a.get(), nullptr));
    EXPECT_EQ(a->refCount(), 3);
    EXPECT_EQ(fire(), QStringList({ "A", "A" }));
    // The context is part of the pair.
    EXPECT_TRUE(notify.disconnect(a.get(), &context));
    EXPECT_FALSE(notify.disconnect(a.get(), &context));
    EXPECT_TRUE(notify.disconnect(a.get(), nullptr));
    EXPECT_FALSE(notify.disconnect(a.get(), nullptr));
    EXPECT_EQ(a->refCount(), 1);
}

TEST_F(NotifyTest, NotifyPassesArgumentsAndOrsResults)
{
    EXPECT_FALSE(notify.notify(nullptr, 0));
    auto no = make("no", false), yes = make("yes", true), after = make("after", false);
    notify.connect(no.get(), nullptr);
    EXPECT_FALSE(notify.notify(nullptr, 0));
    int context = 0;
    notify.connect(yes.get(), &context);
    notify.connect(after.get(), nullptr);
    QIfPtr<QNotifyParamStatus> param(new QNotifyParamStatus(4, 1, "Network error!"));
    trace.clear();
    EXPECT_TRUE(notify.notify(param.get(), 7));
    // A true result does not stop the walk.
    EXPECT_EQ(trace, QStringList({ "no", "yes", "after" }));
    EXPECT_EQ(yes->m_lastContext, &context);
    EXPECT_EQ(yes->m_lastSender, param.get());
    EXPECT_EQ(yes->m_lastArgument, 7);
}

TEST_F(NotifyTest, ObserverDisconnectingItselfDuringNotify)
{
    auto a = make("A"), c = make("C");
    // B is held only by the notifier: its disconnect from inside its own call must not free it early.
    auto* b = new Observer("B", &trace);
    b->m_action = [this, b] { EXPECT_TRUE(notify.disconnect(b, nullptr)); };
    notify.connect(a.get(), nullptr);
    notify.connect(b, nullptr);
    notify.connect(c.get(), nullptr);
    EXPECT_EQ(fire(), QStringList({ "A", "B", "C" }));
    EXPECT_EQ(fire(), QStringList({ "A", "C" }));

    // L takes B's place; C, the last entry, disconnecting itself shrinks the list while it is walked.
    auto l = make("L");
    notify.connect(l.get(), nullptr);
    c->m_action = [this, &c] { notify.disconnect(c.get(), nullptr); };
    EXPECT_EQ(fire(), QStringList({ "A", "L", "C" }));
    EXPECT_EQ(notify.entryCount(), 2);
    EXPECT_EQ(fire(), QStringList({ "A", "L" }));
}

TEST_F(NotifyTest, ObserverChangingTheListDuringNotify)
{
    auto a = make("A"), late = make("late"), b = make("B");
    // Connecting from inside a call is allowed (recursive lock); the walk re-reads the count.
    bool connected = false;
    a->m_action = [&] {
        if (!connected)
            connected = notify.connect(late.get(), nullptr);
    };
    notify.connect(a.get(), nullptr);
    notify.connect(b.get(), nullptr);
    EXPECT_EQ(fire(), QStringList({ "A", "B", "late" }));

    // disconnectAll from inside a call ends the walk and releases everything.
    b->m_action = [&] { notify.disconnectAll(); };
    EXPECT_EQ(fire(), QStringList({ "A", "B" }));
    EXPECT_EQ(notify.entryCount(), 0);
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(late->refCount(), 1);
}

TEST_F(NotifyTest, NullObserverAndDestructionRelease)
{
    int context = 0;
    EXPECT_FALSE(notify.connect(nullptr, &context));
    EXPECT_FALSE(notify.connect(nullptr, nullptr));
    EXPECT_FALSE(notify.disconnect(nullptr, nullptr));
    EXPECT_EQ(notify.entryCount(), 0);

    auto a = make("A");
    {
        QNotify local;
        for (int i = 0; i < 5; ++i)
            local.connect(a.get(), nullptr);
        EXPECT_EQ(a->refCount(), 6);
    }
    EXPECT_EQ(a->refCount(), 1);

    notify.connect(a.get(), nullptr);
    EXPECT_TRUE(notify.disconnectAll());
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_FALSE(notify.notify(nullptr, 0));
}

TEST(QNotifyInterface, LookupAddsNoReference)
{
    QNotify notify;
    IfUnknownInterface* root = nullptr;
    EXPECT_TRUE(notify.query(&root));
    EXPECT_EQ(root, static_cast<IfUnknownInterface*>(&notify));
    IfNotify* typed = nullptr;
    EXPECT_TRUE(notify.query(&typed));
    EXPECT_EQ(typed, &notify);
    IfUnknownObject* object = nullptr;
    EXPECT_FALSE(notify.query(&object));
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(notify.queryInterface(IfNotify::IID, nullptr));
}

TEST(QNotifyParamStatus, ValuesAndCopies)
{
    QVariantHash params { { "host", "10.0.0.1" } };
    QIfPtr<QNotifyParamStatus> status(new QNotifyParamStatus(5, 2, "Authorization failed!", params));
    EXPECT_EQ(status->state(), 5);
    EXPECT_EQ(status->code(), 2);
    EXPECT_EQ(status->text(), "Authorization failed!");
    QVariantHash copy = status->params();
    copy.insert("host", "changed");
    EXPECT_EQ(status->params().value("host").toString(), "10.0.0.1");

    IfNotifyParamStatus* typed = nullptr;
    ASSERT_TRUE(status->query(&typed));
    EXPECT_EQ(status->refCount(), 2);
    typed->release();
    IfUnknownInterface* root = nullptr;
    EXPECT_FALSE(status->query(&root));
    EXPECT_EQ(status->refCount(), 1);
}
