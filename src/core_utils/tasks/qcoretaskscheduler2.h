#pragma once

#include "interfaces/iftask.h"
#include "tasks/qcoretaskqueue.h"

#include <QtCore/QObject>

#include <mutex>

class QThread;
class QTimer;

// Runs tasks on the Qt thread that constructed it: queued tasks from posted events, timed tasks from a
// single-shot timer; the two kinds interleave as the Qt event loop delivers them.
class QCoreTaskScheduler2 : public QObject, public IfTaskScheduler
{
    Q_OBJECT
    Q_INTERFACES(IfTaskScheduler)

public:
    explicit QCoreTaskScheduler2(QObject* parent = nullptr);
    // Pending tasks are released unrun.
    ~QCoreTaskScheduler2() override;

    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override;
    bool queue(IfTask* task) override;
    bool schedule(qint64 afterMsec, IfTask* task) override;

    // Releases every pending task without running or cancelling it.
    void clear();
    // Empties the task list and hands its tasks out, for an owner that drops them outside its own lock.
    std::vector<QIfPtr<IfTask>> takeAll();

    QThread* ownerThread() const { return m_ownerThread; }

    bool queryInterface(const QGuid& iid, void** out) override;

public slots:
    void runTimerTask();

protected:
    bool event(QEvent* event) override;

private:
    void runQueued();
    void armTimer(qint64 msec);

    QThread* m_ownerThread;
    QTimer* m_timer = nullptr;
    std::mutex m_mutex;
    QCoreTaskQueue m_tasks;
};
