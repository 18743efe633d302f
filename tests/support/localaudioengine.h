#pragma once

// The engine around the local audio plugins, built of the real registry, device manager, message
// registry, audio channel objects and mixer, with the plugin's "audioThread" either the test's own
// thread or a thread of its own. Header only: it needs core_media, which only the audio tests link.

#include "core_media/qaudiobackmixerfactory.h"
#include "core_media/qmediaframeallocator.h"
#include "fakeapp.h"
#include "fakeaudiobackmixer.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakesettingsmanager.h"
#include "fakeuser.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectproxyobserver.h"
#include "channels/qaudiobackchannel.h"
#include "channels/qaudiochannel.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "tasks/qcoretaskscheduler3.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qmsgorigin.h"
#include "objects/qobjectfactory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace localaudio {

// Runs the event loop of the calling thread until the condition holds; false after the deadline. The
// deadline only catches a hang: under ThreadSanitizer each library the sound stack loads takes seconds.
inline bool waitUntil(const std::function<bool()>& condition, int msec = 60000)
{
    QDeadlineTimer deadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::yield();
    }
    return true;
}

// A function run once on a queue's thread while the caller waits (inline when already there).
class CallTask : public QRefCounted<IfTask>
{
public:
    explicit CallTask(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        m_fn();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_condition.notify_all();
    }
    bool wait(int msec)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::milliseconds(msec), [this] { return m_done; });
    }

private:
    std::function<void()> m_fn;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
};

// A provider bound to a channel object that only records what is sent to it (messages it keeps).
class RecordingProvider : public IfObjectProxyObserver
{
public:
    void deliver(IfMsgBase* message) override
    {
        if (!message)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages << QIfPtr<IfMsgBase>(message);
    }
    bool connectEx(IfObjectManager*, const QString&) override { return false; }
    bool disconnect() override { return false; }
    bool connect(IfObjectProxyService*) override { return false; }

    // The back-data messages received so far.
    QList<QAudioBackData> backData() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<QAudioBackData> out;
        for (const QIfPtr<IfMsgBase>& message : m_messages)
            if (const QIfPtr<IfAudioBackDataMsg> data = message.query<IfAudioBackDataMsg>())
                out << data->data();
        return out;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.size();
    }

private:
    mutable std::mutex m_mutex;
    QList<QIfPtr<IfMsgBase>> m_messages;
};

class LocalAudioEngine
{
public:
    // With ownThread the plugin's "audioThread" is a thread of its own, else the calling thread.
    explicit LocalAudioEngine(bool ownThread)
        : m_app(&m_mixers)
        , m_devices(&m_mainThread, &m_objects, nullptr)
    {
        registerGeneralMessages(&m_messages);
        m_messages.init(&m_app);
        m_app.setCmdLine(&m_cmdLine);
        m_app.setLog(&m_log);
        m_app.setFrameAllocator(&m_allocator);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_messages);
        m_app.setObjects(&m_objects);
        m_app.setDevices(&m_devices);
        m_app.setMainThread(&m_mainThread);
        addFactory<QAudioChannel>("audio");
        addFactory<QAudioBackChannel>("audioback");
        if (ownThread) {
            m_audioThread.reset(new QCoreTaskScheduler3);
            m_audioThread->setObjectName(QStringLiteral("audioThread"));
            m_audioThread->start();
            m_app.setAudioThread(m_audioThread.get());
            m_app.setAudioThreadObject(m_audioThread.get());
        } else {
            m_app.setAudioThread(&m_mainThread);
        }
    }
    ~LocalAudioEngine()
    {
        if (m_audioThread)
            m_audioThread->stop();
        m_mainThread.clear();
        m_messages.exit();
    }

    IfApp* app() { return &m_app; }
    IfTaskScheduler* audioThread() { return m_app.audioThread(); }
    FakeCmdLine& cmdLine() { return m_cmdLine; }
    FakeLog& log() { return m_log; }
    FakeSettingsManager& settings() { return m_settings; }
    QIoManager& messages() { return m_messages; }
    QCoreObjectManager& objects() { return m_objects; }

    // Runs fn on "audioThread" and waits for it.
    bool onAudioThread(std::function<void()> fn)
    {
        const QIfPtr<CallTask> task(new CallTask(std::move(fn)));
        if (!audioThread()->invoke(task.get()))
            return false;
        return task->wait(60000);
    }

    template <class I> QIfPtr<I> object(const QString& name)
    {
        QIfPtr<I> found;
        m_objects.object(name, found.out());
        return found;
    }

    template <class I> QIfPtr<I> create()
    {
        I* created = nullptr;
        if (!m_messages.create(&created) || !created)
            return QIfPtr<I>();
        return QIfPtr<I>::adopt(created);
    }

    // Sends the command to the named object as the given peer user (null: in-process) and waits for
    // its completion; answers the status, 0 when it never completed.
    int send(const QString& objectName, IfCmdBase* command, IfUnknownObject* peer = nullptr)
    {
        if (!command)
            return 0;
        if (peer) {
            QPeerUser user;
            QPeerUser::make(peer, &user);
            qStampFromPeer(command, user, QStringLiteral("10.0.0.7:50000"));
        }
        const QIfPtr<IfObjectProxy> proxy = object<IfObjectProxy>(objectName);
        if (!proxy)
            return 0;
        proxy->send(command);
        waitUntil([&] { return command->isFinished(); });
        return command->state();
    }

private:
    template <class T> void addFactory(const char* type)
    {
        const QIfPtr<IfObjectFactory> factory(new QObjectFactory<T>(&m_app));
        m_objects.registerObject(QLatin1String(type), factory.get());
    }

    QAudioBackMixerFactory m_mixers { &m_app };
    FakeMixingApp m_app;
    FakeCmdLine m_cmdLine;
    FakeLog m_log;
    QMediaFrameAllocator m_allocator;
    FakeSettingsManager m_settings;
    QIoManager m_messages;
    QCoreObjectManager m_objects;
    QCoreTaskScheduler2 m_mainThread;
    QDeviceManager m_devices;
    std::unique_ptr<QCoreTaskScheduler3> m_audioThread;
};

} // namespace localaudio
