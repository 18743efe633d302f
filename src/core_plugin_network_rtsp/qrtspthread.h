#pragma once

#include "ifnetworkrtsp.h"
#include "qnotify.h"

#include <QtCore/QThread>
#include <QtCore/QVector>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class IfApp;
class IfTaskScheduler;
class QCoreCallback;
class QRtspEnvironment;
class QRtspSession;
class QRtspSessionManager;
class QRtspTaskScheduler;

// One thread for a block of consecutive session numbers: it runs the RTSP event loop and owns the
// sessions of its block, creating, closing and deleting them as their announcements arrive.
class QRtspThread : public QThread
{
public:
    // The longest wait of a loop step while the thread waits for its sessions to close.
    static constexpr qint64 CleanupStepUs = 50000;

    // Returns once the thread runs its loop.
    QRtspThread(IfApp* app, int threadId, QRtspSessionManager* manager, int minSessionId, int maxSessionId);
    // The owner stops the thread first (setRunning(false), then a bounded join) and deletes only an
    // ended one.
    ~QRtspThread() override;
    // The thread's loop while it runs, else null; for tests that hold it.
    IfTaskScheduler* scheduler();
    // How long the destructor waits for a thread its owner did not join: the sessions' close
    // time-out and qthreadjoin's wait by default.
    void setStopWait(int msec) { m_stopWaitMsec = msec; }
    int stopWait() const;

    int threadId() const { return m_threadId; }
    int minSessionId() const { return m_minSessionId; }
    int maxSessionId() const { return m_maxSessionId; }
    // Hands an announcement of one of the block's sessions to the thread; called on the main thread.
    void forward(IfNetworkRtspSessionStateNotify* param);
    bool isRunningFlagSet() const { return m_running.load(); }
    // Clearing it ends the loop after the step in progress; the sessions are then closed.
    void setRunning(bool on);
    // Sessions that exist on the thread; safe from any thread.
    int sessionCount() const { return m_sessionCount.load(); }

protected:
    void run() override;

private:
    bool isOurSession(int sessionId) const
    {
        return sessionId >= m_minSessionId && sessionId <= m_maxSessionId;
    }
    void onState(IfNetworkRtspSessionStateNotify* session, int value);
    bool anySessionOpen() const;
    void cleanup();

    IfApp* const m_app;
    const int m_threadId;
    const int m_minSessionId;
    const int m_maxSessionId;
    int m_stopWaitMsec = -1;
    std::atomic<bool> m_running { true };
    std::atomic<bool> m_ended { false }; // set by run after its clean-up
    std::mutex m_startMutex;
    std::condition_variable m_started;
    bool m_startSignalled = false;
    std::unique_ptr<QCoreCallback> m_callback;
    std::unique_ptr<QRtspTaskScheduler> m_scheduler;
    std::unique_ptr<QRtspEnvironment> m_environment;
    QRtspSessionManager* const m_manager;
    QVector<QRtspSession*> m_sessions;
    std::atomic<int> m_sessionCount { 0 };
    // The scheduler to wake while the loop runs. Guarded, so a stop from another thread never wakes a
    // scheduler the thread is deleting once the loop has ended.
    std::mutex m_wakeMutex;
    QRtspTaskScheduler* m_wakeTarget = nullptr;
    QNotify m_notify;
};
