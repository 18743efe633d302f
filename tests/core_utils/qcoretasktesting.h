#pragma once

#include "interfaces/iftask.h"
#include "tasks/qcoretaskscheduler.h"
#include "tasks/qcoretaskscheduler2.h"
#include "tasks/qcoretaskscheduler3.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tasktest {

// A cancellable task around a function; tells through a flag when it is destroyed.
class LambdaTask : public QRefCounted<IfTaskCancellable>
{
public:
    explicit LambdaTask(std::function<void()> fn, std::atomic<bool>* destroyed = nullptr)
        : m_fn(std::move(fn))
        , m_destroyed(destroyed)
    {
    }
    ~LambdaTask() override
    {
        if (m_destroyed)
            m_destroyed->store(true);
    }
    static QIfPtr<LambdaTask> make(std::function<void()> fn, std::atomic<bool>* destroyed = nullptr)
    {
        return QIfPtr<LambdaTask>(new LambdaTask(std::move(fn), destroyed));
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTaskCancellable, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        if (!m_cancelled.load())
            m_fn();
    }
    bool cancel() override { return m_cancelled.exchange(true); }

private:
    std::function<void()> m_fn;
    std::atomic<bool>* m_destroyed;
    std::atomic<bool> m_cancelled { false };
};

inline bool isMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Waits until cond holds or 10 s have passed; on the main thread the Qt loop runs meanwhile unless
// drive is false.
inline bool waitUntil(const std::function<bool()>& cond, bool drive = true, int timeoutMsec = 10000)
{
    if (cond())
        return true;
    QElapsedTimer elapsed;
    elapsed.start();
    if (drive && isMainThread()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cond() || elapsed.elapsed() > timeoutMsec)
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        return cond();
    }
    while (!cond()) {
        if (elapsed.elapsed() > timeoutMsec)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A one-way gate: wait blocks until open (or 10 s have passed).
class Gate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    bool isOpen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// Counts the queue calls that reach the scheduler (invoke from another thread goes through queue).
template <class S> class Watched : public S
{
public:
    using S::S;
    bool queue(IfTask* task) override
    {
        bool accepted = S::queue(task);
        if (accepted)
            ++m_queued;
        return accepted;
    }
    int queuedCount() const { return m_queued.load(); }

private:
    std::atomic<int> m_queued { 0 };
};

// The three schedulers behind one face, for tests run from one table of cases.
enum class Kind { QtLoop, QtThread, OwnLoop };
enum class Caller { Own, Other };

inline const char* kindName(Kind k)
{
    switch (k) {
    case Kind::QtLoop:
        return "QtLoop";
    case Kind::QtThread:
        return "QtThread";
    case Kind::OwnLoop:
        return "OwnLoop";
    }
    return "";
}

class Harness
{
public:
    explicit Harness(Kind kind)
        : m_kind(kind)
    {
        switch (kind) {
        case Kind::QtLoop:
            m_qt.reset(new Watched<QCoreTaskScheduler2>());
            m_scheduler = m_qt.get();
            m_thread = QThread::currentThread();
            break;
        case Kind::QtThread:
            m_qtThread.reset(new Watched<QCoreTaskScheduler3>());
            m_qtThread->setObjectName("mainThread");
            m_qtThread->start();
            m_scheduler = m_qtThread.get();
            m_thread = m_qtThread.get();
            break;
        case Kind::OwnLoop:
            m_own.reset(new Watched<QCoreTaskScheduler>());
            m_own->setObjectName("videoThread.test");
            m_own->start();
            m_scheduler = m_own.get();
            m_thread = m_own.get();
            break;
        }
    }
    ~Harness()
    {
        release();
        stop();
    }

    Kind kind() const { return m_kind; }
    bool threaded() const { return m_kind != Kind::QtLoop; }
    IfTaskScheduler* scheduler() const { return m_scheduler; }
    QThread* thread() const { return m_thread; }
    int queuedCount() const
    {
        return m_qt ? m_qt->queuedCount() : m_qtThread ? m_qtThread->queuedCount() : m_own->queuedCount();
    }

    // Runs fn on the scheduler's thread (as a task there on the threaded kinds) or on a thread of its
    // own, and returns once it has returned. Only callBlocking runs the main loop meanwhile.
    void call(Caller caller, const std::function<void()>& fn)
    {
        if (caller == Caller::Own)
            onOwnThread(fn);
        else
            std::thread(fn).join();
    }
    // The same for a fn that may wait for the scheduler's thread.
    void callBlocking(Caller caller, const std::function<void()>& fn)
    {
        if (caller == Caller::Own) {
            onOwnThread(fn);
            return;
        }
        std::atomic<bool> done { false };
        std::thread t([&] {
            fn();
            done.store(true);
        });
        waitUntil([&] { return done.load(); });
        t.join();
    }

    // Keeps a threaded scheduler busy until release; the Qt-loop one runs nothing anyway while the test
    // does not run the main loop.
    void hold()
    {
        if (!threaded())
            return;
        auto gate = std::make_shared<Gate>();
        auto started = std::make_shared<std::atomic<bool>>(false);
        m_gate = gate;
        QIfPtr<LambdaTask> task = LambdaTask::make([gate, started] {
            started->store(true);
            gate->wait();
        });
        m_scheduler->queue(task.get());
        waitUntil([&] { return started->load(); });
    }
    void release()
    {
        if (m_gate)
            m_gate->open();
        m_gate.reset();
    }

    // Stops the threaded schedulers, destroys the Qt-loop one.
    void stop()
    {
        if (m_qtThread)
            m_qtThread->stop();
        if (m_own)
            m_own->stop();
        m_qt.reset();
    }
    QCoreTaskScheduler3* qtThread() const { return m_qtThread.get(); }
    QCoreTaskScheduler* ownLoop() const { return m_own.get(); }
    QCoreTaskScheduler2* qtLoop() const { return m_qt.get(); }
    void clear()
    {
        if (m_qt)
            m_qt->clear();
        if (m_qtThread)
            m_qtThread->clear();
        if (m_own)
            m_own->clear();
    }

private:
    void onOwnThread(const std::function<void()>& fn)
    {
        if (!threaded()) {
            fn();
            return;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        QIfPtr<LambdaTask> task = LambdaTask::make([&fn, done] {
            fn();
            done->store(true);
        });
        m_scheduler->queue(task.get());
        waitUntil([&] { return done->load(); });
    }

    Kind m_kind;
    std::unique_ptr<Watched<QCoreTaskScheduler2>> m_qt;
    std::unique_ptr<Watched<QCoreTaskScheduler3>> m_qtThread;
    std::unique_ptr<Watched<QCoreTaskScheduler>> m_own;
    IfTaskScheduler* m_scheduler = nullptr;
    QThread* m_thread = nullptr;
    std::shared_ptr<Gate> m_gate;
};

} // namespace tasktest
