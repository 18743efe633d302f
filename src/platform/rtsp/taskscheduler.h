#pragma once

#include <QtCore/QtGlobal>

#include <atomic>
#include <map>
#include <unordered_map>
#include <vector>

namespace rtsp {

// The event loop of one RTSP thread: socket handlers and delayed tasks, served by poll(); an
// eventfd lets other threads wake a waiting step. Everything but wakeUp and stopEventLoop runs on
// the loop's own thread.
class TaskScheduler
{
public:
    enum Condition { SocketReadable = 2, SocketWritable = 4, SocketException = 8 };
    using BackgroundHandlerProc = void (*)(void* clientData, int mask);
    using TaskFunc = void (*)(void* clientData);
    using TaskToken = quint64; // 0: none

    // The longest a step waits, so that flags and engine work are looked at at least once a second.
    static constexpr qint64 MaxWaitUs = 1000000;

    TaskScheduler();
    virtual ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    virtual TaskToken scheduleDelayedTask(qint64 microseconds, TaskFunc proc, void* clientData);
    // Sets token to 0; an unknown or spent token is ignored.
    virtual void unscheduleDelayedTask(TaskToken& token);
    virtual void rescheduleDelayedTask(
        TaskToken& token, qint64 microseconds, TaskFunc proc, void* clientData);

    // Condition set 0 forgets the socket; a negative socket is ignored.
    virtual void setBackgroundHandling(
        int socketNum, int conditionSet, BackgroundHandlerProc proc, void* clientData);
    void turnOnBackgroundReadHandling(int socketNum, BackgroundHandlerProc proc, void* clientData)
    {
        setBackgroundHandling(socketNum, SocketReadable, proc, clientData);
    }
    void disableBackgroundHandling(int socketNum) { setBackgroundHandling(socketNum, 0, nullptr, nullptr); }
    virtual void moveSocketHandling(int oldSocketNum, int newSocketNum);
    int conditionSet(int socketNum) const;
    int handlerCount() const { return int(m_handlers.size()); }

    // Runs steps until *watchVariable is nonzero (when given) or stopEventLoop was called.
    virtual void doEventLoop(std::atomic<int>* watchVariable = nullptr);
    // One step: at most one due delayed task, the pending engine work, then a wait of at most
    // maxDelayUs (0 or above one second: one second) for sockets, whose handlers are then called
    // for writable, readable and exception conditions in that order.
    virtual void SingleStep(qint64 maxDelayUs = 0);

    // Thread-safe.
    void wakeUp();
    void stopEventLoop();
    bool isStopping() const { return m_stop.load(); }
    void clearStop() { m_stop.store(false); }

    // Monotonic microseconds; virtual so that tests can drive the clock.
    virtual qint64 nowUs() const;
    // Runs the first delayed task that is due, if any.
    void handleAlarm();
    // Time to the next delayed task (0 when due), -1 when there is none.
    qint64 timeToNextAlarmUs() const;
    // The wait a step with this maximum would use.
    qint64 stepWaitUs(qint64 maxDelayUs) const;

protected:
    // Engine work drained in every step, and its time to the next due item (-1: none).
    virtual void runPendingTasks() { }
    virtual qint64 timeToNextPendingTaskUs() const { return -1; }
    void waitAndDispatch(qint64 timeoutUs);

private:
    struct Handler
    {
        int conditions = 0;
        BackgroundHandlerProc proc = nullptr;
        void* clientData = nullptr;
    };
    struct Delayed
    {
        TaskToken token;
        TaskFunc proc;
        void* clientData;
    };

    std::unordered_map<int, Handler> m_handlers;
    std::multimap<qint64, Delayed> m_delayed;
    std::unordered_map<TaskToken, std::multimap<qint64, Delayed>::iterator> m_tokens;
    TaskToken m_nextToken = 1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop { false };
};

} // namespace rtsp
