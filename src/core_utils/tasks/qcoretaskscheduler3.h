#pragma once

#include "interfaces/iftask.h"

#include <QtCore/QThread>

#include <condition_variable>
#include <mutex>

class QCoreTaskScheduler2;

// A thread of its own with a Qt event loop, hosting a QCoreTaskScheduler2 ("mainThread", "audioThread";
// owners set the name with setObjectName before start).
class QCoreTaskScheduler3 : public QThread, public IfTaskScheduler
{
    Q_OBJECT
    Q_INTERFACES(IfTaskScheduler)

public:
    explicit QCoreTaskScheduler3(IfTaskSchedulerObserver* observer = nullptr, QObject* parent = nullptr);
    ~QCoreTaskScheduler3() override;

    // Returns once the thread has created its scheduler and the observer's started has returned.
    void start();
    // Drops pending tasks, ends the event loop and waits for the thread to finish, for at most waitMsec
    // (qthreadjoin's wait when negative): false then, with a warning naming the thread, and the
    // thread is left running; its owner then keeps it instead of deleting it.
    bool stop(int waitMsec = -1);
    // Drops pending tasks; the thread keeps running.
    void clear();

    // False while there is no inner scheduler: before start and after stop.
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;
    bool schedule(qint64 afterMsec, IfTask* task) override;

    bool queryInterface(const QGuid& iid, void** out) override;

protected:
    void run() override;

private:
    std::mutex m_startMutex;
    std::condition_variable m_startCondition;
    bool m_startSignalled = false;

    // Serialises the forwarding with the removal of the inner scheduler at the end of run.
    std::mutex m_innerMutex;
    QCoreTaskScheduler2* m_inner = nullptr;

    IfTaskSchedulerObserver* m_observer;
};
