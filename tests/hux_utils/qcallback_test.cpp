#include "interfaces/apploginterface.h"
#include "assertcapture.h"
#include "qcallback.h"
#include "qcallbackqueue.h"
#include "qnotify.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class Message : public QRefCounted<IfUnknownObject>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfUnknownObject, IfUnknownInterface>(this, iid, out))
            return false;
        addRef();
        return true;
    }
};

class RecordingLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { add(text); }
    void write(const QString& text) override { add(text); }
    void error(const QString& text, const QString&) override { add("! " + text); }
    QStringList lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    void add(const QString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines << text;
    }
    std::mutex m_mutex;
    QStringList m_lines;
};

// The owner of a callback: records each firing and what the message's count was in the slot.
class Owner : public QObject
{
    Q_OBJECT
public:
    QList<int> parameters;
    QList<int> refCounts;
    IfUnknownObject* kept = nullptr;
public slots:
    void onFired(QCallbackArgs* args)
    {
        parameters << args->parameter;
        refCounts << (args->message ? args->message->refCount() : -1);
        kept = args->message;
    }
};

// A notifier that fires from inside connect: the firing lands before the signal is connected.
class EagerNotify : public QNotify
{
public:
    bool connect(IfCallback* observer, void* context) override
    {
        const bool ok = QNotify::connect(observer, context);
        notify(nullptr, 42);
        return ok;
    }
};

void drain()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(QCallback, FiringsArriveInOrderOnTheOwnersThreadWithTheirObject)
{
    QNotify notify;
    Owner owner;
    RecordingLog log;
    auto* callback = new QCallback(&owner, SLOT(onFired(QCallbackArgs*)), &notify, &log, 1000);
    Message* message = new Message;
    message->addRef();
    notify.notify(message, 1);
    notify.notify(nullptr, 2);
    notify.notify(message, 3);
    EXPECT_TRUE(owner.parameters.isEmpty());
    drain();
    EXPECT_EQ(owner.parameters, (QList<int> { 1, 2, 3 }));
    // Each pending firing holds a reference: the test's, the delivered one's and the third's at the
    // first slot; only the delivered one's at the last. Afterwards the queue holds none.
    EXPECT_EQ(owner.refCounts, (QList<int> { 3, -1, 2 }));
    EXPECT_EQ(message->refCount(), 1);

    // Events of another type emit nothing.
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(callback, &other);
    QEvent wake(static_cast<QEvent::Type>(QCallbackQueue::EventType));
    EXPECT_FALSE(QCoreApplication::sendEvent(callback, &wake));
    EXPECT_EQ(owner.parameters.size(), 3);
    delete callback;
    EXPECT_FALSE(notify.notify(nullptr, 0));
    message->release();
}

TEST(QCallback, AFiringDuringConstructionIsDeliveredAfterwards)
{
    EagerNotify notify;
    Owner owner;
    QCallback callback(&owner, SLOT(onFired(QCallbackArgs*)), &notify, nullptr, 10);
    drain();
    EXPECT_EQ(owner.parameters, QList<int> { 42 });
}

TEST(QCallback, BadArgumentsAreReported)
{
    QAssertCapture asserts;
    Owner owner;
    {
        QCallback callback(&owner, SLOT(onFired(QCallbackArgs*)), nullptr, nullptr, 10);
    }
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(notify)"));
    QNotify notify;
    {
        QCallback callback(&owner, SLOT(noSuchSlot()), &notify, nullptr, 10);
        EXPECT_TRUE(asserts.contains(
            "Q_VERIFY(QObject::connect(this, SIGNAL(callback(QCallbackArgs*)), parent, method))"));
    }
    // Disconnected again: nothing observes the notifier any more.
    EXPECT_FALSE(notify.notify(nullptr, 0));
}

TEST(QCallback, AFullQueueDropsCountsAndReportsLater)
{
    QCallbackQueue::setReportPeriod(3600 * 1000);
    QNotify notify;
    Owner owner;
    RecordingLog log;
    QAssertCapture asserts;
    QCallback callback(&owner, SLOT(onFired(QCallbackArgs*)), &notify, &log, 2);
    Message* message = new Message;
    message->addRef();
    for (int i = 1; i <= 4; ++i)
        notify.notify(message, i);
    EXPECT_EQ(callback.queue()->rejectedCount(), 2);
    // The dropped firings gave their references back.
    EXPECT_EQ(message->refCount(), 3);
    // One warning for the period, however many are dropped.
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_queue.length() < m_maxLength)"));
    drain();
    EXPECT_EQ(owner.parameters, (QList<int> { 1, 2 }));
    EXPECT_TRUE(log.lines().isEmpty());

    // The period is over: the next firing reports the count and is queued itself.
    QCallbackQueue::setReportPeriod(0);
    notify.notify(message, 5);
    EXPECT_EQ(log.lines(), QStringList { "QCallbackQueue: 2 events were rejected" });
    EXPECT_EQ(callback.queue()->rejectedCount(), 0);
    drain();
    EXPECT_EQ(owner.parameters, (QList<int> { 1, 2, 5 }));
    QCallbackQueue::setReportPeriod(QCallbackQueue::DefaultReportPeriod);
    message->release();
}

TEST(QCallback, WithoutALogDropsAreCountedOnly)
{
    QCallbackQueue::setReportPeriod(0);
    QNotify notify;
    Owner owner;
    QCallback callback(&owner, SLOT(onFired(QCallbackArgs*)), &notify, nullptr, 1);
    for (int i = 0; i < 5; ++i)
        notify.notify(nullptr, i);
    EXPECT_EQ(callback.queue()->rejectedCount(), 4);
    drain();
    EXPECT_EQ(owner.parameters.size(), 1);
    QCallbackQueue::setReportPeriod(QCallbackQueue::DefaultReportPeriod);
}

// Eight engine threads keep firing while owners come and go on the GUI thread: no signal reaches
// a destroyed owner, nothing is posted to a destroyed callback, no reference is lost.
TEST(QCallback, OwnersDieWhileEngineThreadsFire)
{
    QNotify notify;
    Message* message = new Message;
    message->addRef();
    std::atomic<bool> stop { false };
    std::atomic<long> fired { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                notify.notify(message, 7);
                fired.fetch_add(1);
            }
        });
    }
    RecordingLog log;
    int delivered = 0;
    for (int round = 0; round < 50; ++round) {
        QPointer<Owner> owner(new Owner);
        new QCallback(owner, SLOT(onFired(QCallbackArgs*)), &notify, &log, 100);
        const long start = fired.load();
        while (fired.load() < start + 200)
            std::this_thread::yield();
        QCoreApplication::processEvents();
        delivered += owner->parameters.size();
        delete owner;
        EXPECT_TRUE(owner.isNull());
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();
    drain();
    EXPECT_GT(delivered, 0);
    EXPECT_EQ(notify.notify(nullptr, 0), false);
    EXPECT_EQ(message->refCount(), 1);
    message->release();
}

} // namespace

#include "qcallback_test.moc"
