#pragma once

#include "fakeapp.h"
#include "fakedevicemanager.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakequeue.h"
#include "functiontask.h"
#include "tasks/qcoretaskscheduler3.h"
#include "objects/qiomanager.h"
#include "callbacks/qobjectproxyobserver.h"
#include "testmessages.h"

#include <QtCore/QDeadlineTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace devicetest {

// The served device of the tests: two configuration objects, two cameras and a sub-device input.
inline QString schemaV1()
{
    return QStringLiteral("<device>"
                          "<config object=\"object.vca\"/>"
                          "<config object=\"object.archive\"/>"
                          "<channel type=\"video\" number=\"0\"/>"
                          "<channel type=\"video\" number=\"2\"/>"
                          "<child name=\"cam1\"><channel type=\"input\" number=\"1\"/></child>"
                          "</device>");
}

// Camera 2 and the sub-device are gone, the plate recognition object is new.
inline QString schemaV2()
{
    return QStringLiteral("<device>"
                          "<config object=\"object.vca\"/>"
                          "<config object=\"object.archive\"/>"
                          "<config object=\"object.lpr\"/>"
                          "<channel type=\"video\" number=\"0\"/>"
                          "</device>");
}

inline QStringList peerNamesV1()
{
    return { QStringLiteral("input..live..0..subdevice.cam1.srv1..1"), QStringLiteral("object.archive..srv1"),
        QStringLiteral("object.vca..srv1"), QStringLiteral("video..live..0..srv1..0"),
        QStringLiteral("video..live..0..srv1..2") };
}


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

// One engine root with the fakes the device mirrors use.
struct Engine
{
    FakeApp app;
    FakeLog log;
    FakeObjectManager objects;
    FakeDeviceManager devices;
    QIoManager io;

    Engine()
    {
        app.setLog(&log);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setIoManager(&io);
        registerSupportTestMessages(&io);
        io.init(&app);
    }
    ~Engine() { io.exit(); }
};

enum class Threads { Same, Cross };

inline const char* threadsName(Threads threads)
{
    return threads == Threads::Same ? "SameThread" : "CrossThread";
}

// The queues of a client engine and a server engine: two queues drained by the test thread, or two
// scheduler threads of their own.
class EngineQueues
{
public:
    explicit EngineQueues(Threads threads)
        : m_threads(threads)
    {
        if (m_threads == Threads::Cross) {
            m_clientThread.setObjectName(QStringLiteral("clientEngine"));
            m_serverThread.setObjectName(QStringLiteral("serverEngine"));
            m_clientThread.start();
            m_serverThread.start();
        }
    }
    ~EngineQueues()
    {
        if (m_threads == Threads::Cross) {
            m_clientThread.stop();
            m_serverThread.stop();
        }
    }

    IfTaskQueue* client()
    {
        return m_threads == Threads::Same ? static_cast<IfTaskQueue*>(&m_clientManual) : &m_clientThread;
    }
    IfTaskQueue* server()
    {
        return m_threads == Threads::Same ? static_cast<IfTaskQueue*>(&m_serverManual) : &m_serverThread;
    }

    // Runs fn on the queue's thread and returns after it ran; false when it did not run in 10 s.
    bool run(IfTaskQueue* queue, const std::function<void()>& fn)
    {
        auto done = std::make_shared<Done>();
        const QIfPtr<IfTask> task(new FunctionTask([fn, done] {
            fn();
            std::lock_guard<std::mutex> lock(done->mutex);
            done->flag = true;
            done->condition.notify_all();
        }));
        if (!queue->queue(task.get()))
            return false;
        if (m_threads == Threads::Same) {
            while (!isDone(*done) && drain() > 0) { }
            return isDone(*done);
        }
        std::unique_lock<std::mutex> lock(done->mutex);
        return done->condition.wait_for(lock, std::chrono::seconds(10), [&] { return done->flag; });
    }

    // Lets both engines work until done() holds; false when it never does (the queues ran dry, or 10 s
    // passed).
    bool settle(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(10000);
        while (!done()) {
            if (m_threads == Threads::Same) {
                if (drain() == 0)
                    return done();
            } else {
                // A round trip through both queues lets whatever they hold run.
                if (!run(client(), [] {}) || !run(server(), [] {}) || deadline.hasExpired())
                    return done();
            }
        }
        return true;
    }
    // Same thread: runs what both queues hold until neither has work. Cross thread: a few round trips
    // through both queues, more than any exchange of the tests takes.
    void idle()
    {
        if (m_threads == Threads::Same) {
            settle([] { return false; });
            return;
        }
        for (int round = 0; round < 8; ++round) {
            run(client(), [] {});
            run(server(), [] {});
        }
    }

private:
    struct Done
    {
        std::mutex mutex;
        std::condition_variable condition;
        bool flag = false;
    };
    static bool isDone(Done& done)
    {
        std::lock_guard<std::mutex> lock(done.mutex);
        return done.flag;
    }
    int drain() { return m_clientManual.runAll() + m_serverManual.runAll(); }

    const Threads m_threads;
    QFakeManualQueue m_clientManual;
    QFakeManualQueue m_serverManual;
    QCoreTaskScheduler3 m_clientThread;
    QCoreTaskScheduler3 m_serverThread;
};

// What a message looked like when it arrived.
struct Seen
{
    QByteArray type;
    qint32 value = 0;
    IfUnknownObject* user = nullptr;
    QString address;
};

inline Seen seenOf(IfMsgBase* message, qint32 value)
{
    return Seen { message->name(), value, message->user(), message->address() };
}

// The module that implements one object of the served engine: answers TestPing with twice its value,
// records every message and publishes a TestNotify of code 42 when asked for its state.
class Provider
{
public:
    static constexpr int StateCode = 42;

    Provider(IfTaskQueue* queue, FakeObjectManager* objects, const QString& name)
        : m_observer(queue)
        , m_proxy(objects->add(name))
    {
        Q_VERIFY(m_observer.registerHandler(this, &Provider::onPing));
        Q_VERIFY(m_observer.registerHandler(this, &Provider::onNotify));
        Q_VERIFY(m_observer.connectEx(objects, name));
    }

    void publish(int code)
    {
        const QIfPtr<IfTestNotify> state = createTestMessage<QTestNotify>();
        state->data().code = code;
        m_proxy->consumer()->post(state.get());
    }
    std::vector<Seen> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    bool isConnected() const { return m_observer.isConnected(); }

private:
    void onPing(int, IfTestPing* cmd)
    {
        record(seenOf(cmd, cmd->req().value));
        cmd->res().echoed = qint64(cmd->req().value) * 2;
        cmd->setResult(true);
    }
    void onNotify(int, IfTestNotify* msg)
    {
        record(seenOf(msg, msg->data().code));
        if (msg->data().code == FakeObjectProxy::InitStateCode)
            publish(StateCode);
    }
    void record(const Seen& seen)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
    }

    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    QObjectProxyObserver m_observer;
    QIfPtr<FakeObjectProxy> m_proxy;
};

// A consumer of one object: keeps what the object publishes.
class Subscriber
{
public:
    explicit Subscriber(IfNotify* source)
        : m_source(source)
        , m_callback(new FnCallback([this](IfUnknownObject* sender) { onMessage(sender); }))
    {
        m_source->connect(m_callback.get(), nullptr);
    }
    ~Subscriber() { m_source->disconnect(m_callback.get(), nullptr); }

    std::vector<Seen> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_seen.size());
    }

private:
    void onMessage(IfUnknownObject* sender)
    {
        const QIfPtr<IfTestNotify> msg = QIfPtr<IfUnknownObject>(sender).query<IfTestNotify>();
        if (!msg)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seenOf(msg.get(), msg->data().code));
    }

    IfNotify* const m_source;
    QIfPtr<FnCallback> m_callback;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

} // namespace devicetest
