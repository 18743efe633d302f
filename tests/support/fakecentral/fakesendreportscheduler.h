#pragma once

// A recording server's scheduler as the send-event action view reaches it: the central-server
// send-event actions kept by task and action id, read by KolsGetKolsServerManagerSendReport (an
// unknown action fails with status 5) and stored by KolsSetKolsServerManagerSendReport. Any command
// may be made to fail. Handled on the given queue; header only.

#include "callbacks/qobjectproxyobserver.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "scheduler/qschedulermessages.h"

#include <QtCore/QHash>

#include <mutex>

class FakeSendReportScheduler
{
public:
    FakeSendReportScheduler(IfApp* app, IfTaskQueue* queue, const QString& name)
        : m_app(app)
        , m_name(name)
        , observer(queue)
    {
        observer.registerHandler<IfKolsGetKolsServerManagerSendReport>(this, &FakeSendReportScheduler::onGet);
        observer.registerHandler<IfKolsSetKolsServerManagerSendReport>(this, &FakeSendReportScheduler::onSet);
    }
    ~FakeSendReportScheduler() { observer.disconnect(); }
    FakeSendReportScheduler(const FakeSendReportScheduler&) = delete;
    FakeSendReportScheduler& operator=(const FakeSendReportScheduler&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }

    void setAction(const QKolsSetKolsServerManagerSendReportReq& action)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_actions.insert(key(action.taskId, action.actionId), action);
    }
    bool action(
        const QString& taskId, const QString& actionId, QKolsSetKolsServerManagerSendReportReq* out) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_actions.constFind(key(taskId, actionId));
        if (it == m_actions.constEnd())
            return false;
        *out = *it;
        return true;
    }
    void setFailure(int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = status;
    }
    int sets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }

private:
    static QString key(const QString& taskId, const QString& actionId)
    {
        return taskId + QLatin1Char('/') + actionId;
    }
    void onGet(int, IfKolsGetKolsServerManagerSendReport* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failure > 1) {
            cmd->setError(m_failure);
            return;
        }
        const auto it = m_actions.constFind(key(cmd->req().taskId, cmd->req().actionId));
        if (it == m_actions.constEnd()) {
            cmd->setError(5);
            return;
        }
        cmd->res().severity = it->severity;
        cmd->res().source_num = it->source_num;
        cmd->res().source_name = it->source_name;
        cmd->res().message = it->message;
        cmd->setResult(true);
    }
    void onSet(int, IfKolsSetKolsServerManagerSendReport* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_sets;
        if (m_failure > 1) {
            cmd->setError(m_failure);
            return;
        }
        m_actions.insert(key(cmd->req().taskId, cmd->req().actionId), cmd->req());
        cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QHash<QString, QKolsSetKolsServerManagerSendReportReq> m_actions;
    int m_failure = 0;
    int m_sets = 0;

public:
    QObjectProxyObserver observer;
};
