#include "assertcapture.h"
#include "app/qcoreconnectionmanager.h"
#include "tasks/qcorefunction.h"
#include "tasks/qcoretaskscheduler3.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// What happened during the transitions, in order, each with the state read at that moment and the
// thread it ran on.
class Journal
{
public:
    struct Entry
    {
        QString what;
        IfConnectionManager::State state;
        QThread* thread;
    };
    void add(const QString& what, IfConnectionManager::State state)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({ what, state, QThread::currentThread() });
    }
    std::vector<Entry> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_entries, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

class RecordingObserver : public QCoreConnectionManagerObserver
{
public:
    explicit RecordingObserver(Journal* journal)
        : m_journal(journal)
    {
    }
    void connected() override { m_journal->add("observer connected", m_manager->state()); }
    void disconnecting() override { m_journal->add("observer disconnecting", m_manager->state()); }

    Journal* m_journal;
    IfConnectionManager* m_manager = nullptr;
};

class RecordingCallback : public QRefCounted<IfCallback>
{
public:
    RecordingCallback(Journal* journal, IfConnectionManager* manager)
        : m_journal(journal)
        , m_manager(manager)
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
        EXPECT_EQ(sender, nullptr);
        EXPECT_EQ(argument, 0);
        m_journal->add(QString::fromLatin1(static_cast<const char*>(context)), m_manager->state());
        return true;
    }

private:
    Journal* m_journal;
    IfConnectionManager* m_manager;
};

// Calls the manager from a task on "mainThread", as engine code running there would.
struct OnMainThread
{
    IfConnectionManager* manager;
    bool connect() { return manager->connect("conn1", "operator", "secret"); }
    bool disconnect() { return manager->disconnect(); }
};

class ConnectionManagerTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_main.setObjectName("mainThread");
        m_main.start();
        m_manager.reset(new QCoreConnectionManager(&m_main, &m_observer));
        m_observer.m_manager = m_manager.get();
        m_callback.reset(new RecordingCallback(&m_journal, m_manager.get()));
        m_manager->connectedNotify()->connect(m_callback.get(), const_cast<char*>("connected notify"));
        m_manager->disconnectingNotify()->connect(
            m_callback.get(), const_cast<char*>("disconnecting notify"));
        m_manager->stateChangedNotify()->connect(m_callback.get(), const_cast<char*>("state notify"));
    }
    void TearDown() override
    {
        m_manager->connectedNotify()->disconnectAll();
        m_manager->disconnectingNotify()->disconnectAll();
        m_manager->stateChangedNotify()->disconnectAll();
        m_main.stop();
    }

    // Same thread: from a task on "mainThread"; cross thread: from the test's thread.
    bool connect()
    {
        if (!GetParam())
            return m_manager->connect("conn1", "operator", "secret");
        OnMainThread caller { m_manager.get() };
        return QCoreFunction(&m_main).call(&caller, &OnMainThread::connect);
    }
    bool disconnect()
    {
        if (!GetParam())
            return m_manager->disconnect();
        OnMainThread caller { m_manager.get() };
        return QCoreFunction(&m_main).call(&caller, &OnMainThread::disconnect);
    }

    QCoreTaskScheduler3 m_main;
    Journal m_journal;
    RecordingObserver m_observer { &m_journal };
    std::unique_ptr<QCoreConnectionManager> m_manager;
    QIfPtr<RecordingCallback> m_callback;
};

TEST_P(ConnectionManagerTest, TransitionsRunOnMainThreadInOrder)
{
    using S = IfConnectionManager;
    EXPECT_EQ(m_manager->state(), S::Disconnected);
    ASSERT_TRUE(connect());
    EXPECT_TRUE(m_manager->isConnected());
    EXPECT_EQ(m_manager->id(), "conn1");
    EXPECT_EQ(m_manager->login(), "operator");
    EXPECT_EQ(m_manager->password(), "secret");

    std::vector<Journal::Entry> entries = m_journal.take();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].what, "observer connected");
    EXPECT_EQ(entries[0].state, S::Connected);
    EXPECT_EQ(entries[1].what, "connected notify");
    EXPECT_EQ(entries[2].what, "state notify");
    EXPECT_EQ(entries[2].state, S::Connected);
    for (const Journal::Entry& e : entries)
        EXPECT_EQ(e.thread, &m_main) << e.what.toStdString();

    ASSERT_TRUE(disconnect());
    EXPECT_FALSE(m_manager->isConnected());
    EXPECT_TRUE(m_manager->id().isEmpty());
    // Kept until the next connection.
    EXPECT_EQ(m_manager->login(), "operator");
    entries = m_journal.take();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].what, "disconnecting notify");
    EXPECT_EQ(entries[0].state, S::Connected);
    EXPECT_EQ(entries[1].what, "observer disconnecting");
    EXPECT_EQ(entries[1].state, S::Connected);
    EXPECT_EQ(entries[2].what, "state notify");
    EXPECT_EQ(entries[2].state, S::Disconnected);
    for (const Journal::Entry& e : entries)
        EXPECT_EQ(e.thread, &m_main) << e.what.toStdString();

    // Any number of times.
    ASSERT_TRUE(connect());
    ASSERT_TRUE(disconnect());
    EXPECT_EQ(m_journal.take().size(), 6u);
}

TEST_P(ConnectionManagerTest, WrongTransitionsAreReportedAndChangeNothing)
{
    {
        QAssertCapture capture;
        EXPECT_FALSE(disconnect());
        EXPECT_TRUE(capture.contains("Q_ASSERTL(state() == Connected)"));
    }
    EXPECT_TRUE(m_journal.take().empty());
    EXPECT_EQ(m_manager->state(), IfConnectionManager::Disconnected);

    ASSERT_TRUE(connect());
    m_journal.take();
    {
        QAssertCapture capture;
        EXPECT_FALSE(m_manager->connect("conn2", "other", "other"));
        EXPECT_TRUE(capture.contains("Q_ASSERTL(state() == Disconnected)"));
    }
    EXPECT_TRUE(m_journal.take().empty());
    EXPECT_EQ(m_manager->id(), "conn1");
    EXPECT_EQ(m_manager->login(), "operator");
}

INSTANTIATE_TEST_SUITE_P(SameAndCrossThread, ConnectionManagerTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) {
        return info.param ? "OnMainThread" : "FromOtherThread";
    });

TEST(ConnectionManagerQueueTest, NoQueueOrAStoppedOneFailsWithoutHanging)
{
    {
        QAssertCapture capture;
        QCoreConnectionManager manager(nullptr, nullptr);
        EXPECT_TRUE(capture.contains("Q_ASSERTL(thread)"));
        EXPECT_FALSE(manager.connect("conn1", "a", "b"));
        EXPECT_FALSE(manager.isConnected());
    }
    QCoreTaskScheduler3 main;
    main.setObjectName("mainThread");
    main.start();
    main.stop();
    QCoreConnectionManager manager(&main, nullptr);
    EXPECT_FALSE(manager.connect("conn1", "a", "b"));
    EXPECT_FALSE(manager.isConnected());

    IfConnectionManager* found = nullptr;
    ASSERT_TRUE(manager.query(&found));
    EXPECT_EQ(found, &manager);
}

} // namespace
