#pragma once

#include "archive/qcorearchive.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "fakemediastream.h"
#include "functiontask.h"
#include "tasks/qcoretaskscheduler.h"
#include "archive/qhuxarchiveplayer.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <deque>
#include <functional>
#include <future>
#include <mutex>

// A GUI root with the engine and the GUI task queue the archive tests set.
class ArchiveHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return gui; }

    IfApp* coreApp = nullptr;
    IfTaskScheduler* gui = nullptr;
};


// The archive thread of a player: a real task thread, whose timed tasks wait for the test to release
// them (the pacing's timer), so the delays the player asks for are read instead of waited for.
class ArchiveTestThread : public IfTaskScheduler
{
public:
    ArchiveTestThread()
    {
        m_thread.setObjectName(QStringLiteral("huxArchiveThread"));
        m_thread.start();
    }
    ~ArchiveTestThread() override { m_thread.stop(); }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskScheduler, IfTaskQueue, IfUnknownInterface>(this, iid, out);
    }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override { return m_thread.invoke(task); }
    bool queue(IfTask* task) override { return m_thread.queue(task); }
    bool schedule(qint64 afterMsec, IfTask* task) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delays.append(afterMsec);
        m_timed.emplace_back(task);
        return true;
    }

    // Runs fn on the thread and waits for it; false when the thread refused it.
    bool run(std::function<void()> fn)
    {
        auto done = std::make_shared<std::promise<void>>();
        QIfPtr<IfTask> task(new FunctionTask([fn, done] {
            fn();
            done->set_value();
        }));
        if (!m_thread.queue(task.get()))
            return false;
        done->get_future().wait();
        return true;
    }
    // Waits until everything queued so far has run.
    void sync()
    {
        run([] {});
    }
    // Runs the oldest timed task on the thread (a cancelled one does nothing); false when none waits.
    bool fire()
    {
        QIfPtr<IfTask> task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_timed.empty())
                return false;
            task = m_timed.front();
            m_timed.pop_front();
        }
        return run([task] { task->run(); });
    }
    QList<qint64> delays() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delays;
    }
    qint64 lastDelay() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delays.isEmpty() ? -1 : m_delays.last();
    }
    int timedCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_timed.size());
    }
    QCoreTaskScheduler* thread() { return &m_thread; }

private:
    QCoreTaskScheduler m_thread;
    mutable std::mutex m_mutex;
    QList<qint64> m_delays;
    std::deque<QIfPtr<IfTask>> m_timed;
};

namespace ArchiveTesting {

inline constexpr qint64 T0 = 1740819600000LL; // 2025-03-01 09:00:00 UTC
inline constexpr qint64 C0 = 1800000000000LL; // the wall clock at the start
inline constexpr qint64 Day = 86400000LL;

// One player on the real combined stream of reader 0, with one fake camera registered on it. The
// engine's "mainThread" and the GUI queue are fake clocks the test drains; the archive thread is real.
class ArchivePlayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.setMainThread(&m_main);
        m_archive.reset(new QCoreArchive(&m_app, 2));
        m_app.setArchive(m_archive.get());
        m_hux.coreApp = &m_app;
        m_hux.gui = &m_gui;
        m_player.reset(makePlayer(0));
    }
    void TearDown() override
    {
        m_player->stop();
        m_player.reset();
        for (FakeMediaStream* camera : m_registered)
            reader(m_cameraReader.value(camera))->unregisterVideoStream(camera);
        m_archive.reset();
    }

    QHuxArchivePlayer* makePlayer(int number)
    {
        auto* player = new QHuxArchivePlayer(&m_hux, &m_thread, number);
        player->setWallClock([this] { return m_now.load(); });
        return player;
    }
    IfArchiveReader* reader(int n) { return m_archive->reader(n); }
    // Puts a camera on a reader: frames from position on, step ms apart.
    void addCamera(FakeMediaStream& camera, qint64 position, qint64 step, int readerNo = 0)
    {
        camera.set(position, position + step);
        camera.setStep(step);
        ASSERT_TRUE(reader(readerNo)->registerVideoStream(&camera));
        m_registered.append(&camera);
        m_cameraReader.insert(&camera, readerNo);
        settle();
    }
    // Runs every camera reaction, every notification handed to the archive thread and every signal.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            m_main.runPending();
            m_thread.sync();
            m_gui.runPending();
        }
    }
    // Moves the wall clock on and releases the step task the player scheduled last.
    void fireAfter(qint64 msec)
    {
        m_now += msec;
        ASSERT_TRUE(m_thread.fire());
        settle();
    }

    QFakeClockScheduler m_main;
    QFakeClockScheduler m_gui;
    ArchiveTestThread m_thread;
    FakeApp m_app;
    ArchiveHux m_hux;
    std::unique_ptr<QCoreArchive> m_archive;
    std::unique_ptr<QHuxArchivePlayer> m_player;
    std::atomic<qint64> m_now { C0 };
    FakeMediaStream m_camera;
    QList<FakeMediaStream*> m_registered;
    QHash<FakeMediaStream*, int> m_cameraReader;
};

} // namespace ArchiveTesting
