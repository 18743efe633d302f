#pragma once

// The backup manager ("object.KolsBackupManager..hux") as the GUI sees it: three queues of task
// states that a test fills, the four queue commands answered as the manager does (an added task
// waits at the end; a position changes only between waiting tasks; a queue outside 0-2 or an
// unknown task fails with 5), every request recorded, and task-state notifications posted when the
// test says. Handled on the given queue. Header only: its users link core_messages.

#include "callbacks/qobjectproxyobserver.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "kolsbackup/qkolsbackupmessages.h"

#include <mutex>

class FakeKolsBackupManagerObject
{
public:
    static QString objectName() { return QStringLiteral("object.KolsBackupManager..hux"); }

    FakeKolsBackupManagerObject(IfApp* app, IfTaskQueue* queue)
        : m_app(app)
        , observer(queue)
    {
        observer.registerHandler<IfKolsBackupTaskState>(this, &FakeKolsBackupManagerObject::onState);
        observer.registerHandler<IfKolsBackupTaskAdd>(this, &FakeKolsBackupManagerObject::onAdd);
        observer.registerHandler<IfKolsBackupTaskDel>(this, &FakeKolsBackupManagerObject::onDel);
        observer.registerHandler<IfKolsBackupTaskSetQueuePosition>(
            this, &FakeKolsBackupManagerObject::onMove);
    }
    ~FakeKolsBackupManagerObject()
    {
        observer.disconnect();
        if (m_service)
            m_service->release();
    }
    FakeKolsBackupManagerObject(const FakeKolsBackupManagerObject&) = delete;
    FakeKolsBackupManagerObject& operator=(const FakeKolsBackupManagerObject&) = delete;

    bool bind()
    {
        if (!observer.connectEx(m_app->objects(), objectName()))
            return false;
        IfObjectProxyService* service = nullptr;
        if (m_app->objects()->object(objectName(), &service) && service) {
            if (m_service)
                m_service->release();
            m_service = service;
        }
        return m_service != nullptr;
    }
    void setQueue(int queue, const QList<QKolsBackupTaskStateData>& states)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queues[queue] = states;
    }
    QList<QKolsBackupTaskStateData> queue(int queue) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queues[queue];
    }
    // Posts the state on the object, as the manager does for every change of a task.
    bool post(const QKolsBackupTaskStateData& state)
    {
        IfKolsBackupTaskStateNotifyMsg* msg = nullptr;
        if (!m_service || !m_app->ioManager()->create(&msg) || !msg)
            return false;
        msg->data().state = state;
        const bool posted = m_service->post(msg);
        msg->release();
        return posted;
    }
    // The names of the commands received, in order ("KolsBackupTaskState 0", "KolsBackupTaskDel t2"...).
    QStringList requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    QList<QKolsBackupTaskData> added() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_added;
    }

private:
    static bool validQueue(int q) { return q >= 0 && q < 3; }
    int indexOf(int q, const QString& id) const
    {
        for (int i = 0; i < m_queues[q].size(); ++i)
            if (m_queues[q][i].data.taskId == id)
                return i;
        return -1;
    }
    void onState(int, IfKolsBackupTaskState* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests << QStringLiteral("KolsBackupTaskState %1").arg(cmd->req().queue);
        if (!validQueue(cmd->req().queue)) {
            cmd->setError(5);
            return;
        }
        cmd->res().status = m_queues[cmd->req().queue];
        cmd->setResult(true);
    }
    void onAdd(int, IfKolsBackupTaskAdd* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests << QStringLiteral("KolsBackupTaskAdd %1").arg(cmd->req().queue);
        if (!validQueue(cmd->req().queue)) {
            cmd->setError(5);
            return;
        }
        m_added << cmd->req().data;
        QKolsBackupTaskStateData state;
        state.data = cmd->req().data;
        m_queues[cmd->req().queue] << state;
        cmd->res().state = state;
        cmd->setResult(true);
    }
    void onDel(int, IfKolsBackupTaskDel* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests << QStringLiteral("KolsBackupTaskDel %1").arg(cmd->req().taskId);
        const int q = cmd->req().queue;
        const int at = validQueue(q) ? indexOf(q, cmd->req().taskId) : -1;
        if (at < 0) {
            cmd->setError(5);
            return;
        }
        m_queues[q].removeAt(at);
        cmd->setResult(true);
    }
    void onMove(int, IfKolsBackupTaskSetQueuePosition* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int q = cmd->req().queue;
        const int to = cmd->req().queuePosition;
        m_requests << QStringLiteral("KolsBackupTaskSetQueuePosition %1 %2").arg(cmd->req().taskId).arg(to);
        const int at = validQueue(q) ? indexOf(q, cmd->req().taskId) : -1;
        if (at < 0 || to < 0 || to >= m_queues[q].size() || m_queues[q][at].state != 0
            || m_queues[q][to].state != 0) {
            cmd->setError(5);
            return;
        }
        m_queues[q].move(at, to);
        cmd->setResult(true);
    }

    IfApp* m_app;
    IfObjectProxyService* m_service = nullptr;
    mutable std::mutex m_mutex;
    QList<QKolsBackupTaskStateData> m_queues[3];
    QStringList m_requests;
    QList<QKolsBackupTaskData> m_added;

public:
    QObjectProxyObserver observer;
};
