#pragma once

// The central server's database synchronisation object as the GUI sees it: it answers the four
// dvr_config commands from the lists a test gives and records every request. Handled on the given
// queue. Header only: its users link hux_base, where the family lives.

#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "config/qdvrconfigmessages.h"
#include "callbacks/qobjectproxyobserver.h"
#include "fakefailureswitch.h"

#include <QtCore/QStringList>

#include <mutex>

class FakeDvrConfigObject : public FakeFailureSwitch
{
public:
    struct UpdateRequest
    {
        QStringList ids;
        bool full = false;
    };

    FakeDvrConfigObject(IfApp* app, IfTaskQueue* queue, const QString& name)
        : m_app(app)
        , m_name(name)
        , observer(queue)
    {
        observer.registerHandler<IfDvrConfigGetUpdateHour>(this, &FakeDvrConfigObject::onGetHour);
        observer.registerHandler<IfDvrConfigSetUpdateHour>(this, &FakeDvrConfigObject::onSetHour);
        observer.registerHandler<IfDvrConfigGetUpdateStatus>(this, &FakeDvrConfigObject::onGetStatus);
        observer.registerHandler<IfDvrConfigUpdateDvrs>(this, &FakeDvrConfigObject::onUpdate);
    }
    ~FakeDvrConfigObject() { observer.disconnect(); }
    FakeDvrConfigObject(const FakeDvrConfigObject&) = delete;
    FakeDvrConfigObject& operator=(const FakeDvrConfigObject&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }

    void setHour(qint32 hour, qint32 minute)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hour = hour;
        m_minute = minute;
    }
    void setStatus(const QVector<QDvrConfigStatus>& list)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = list;
    }
    // Status queries are answered only when released: the test decides when an answer arrives.
    void holdStatus(bool hold)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = hold;
    }
    // Answers the held status queries; returns how many.
    int releaseStatus()
    {
        QList<IfDvrConfigGetUpdateStatus*> held;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            held.swap(m_held);
        }
        for (IfDvrConfigGetUpdateStatus* cmd : held) {
            answerStatus(cmd);
            cmd->release();
        }
        return held.size();
    }

    QList<QPair<qint32, qint32>> setRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }
    QList<UpdateRequest> updateRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_updates;
    }
    int statusRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statusRequests;
    }
    // Those of them that their sender marked as repeated (IfCmdBase::setRepeated).
    int repeatedStatusRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_repeatedStatusRequests;
    }
    int hourRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hourRequests;
    }
    int heldCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held.size();
    }

private:
    bool fails(IfCmd* cmd, const char* name) { return failsBySwitch(cmd, QLatin1String(name)); }
    void onGetHour(int, IfDvrConfigGetUpdateHour* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_hourRequests;
        if (fails(cmd, "DvrConfigGetUpdateHour"))
            return;
        cmd->res().hour = m_hour;
        cmd->res().minute = m_minute;
        cmd->setResult(true);
    }
    void onSetHour(int, IfDvrConfigSetUpdateHour* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets << qMakePair(cmd->req().hour, cmd->req().minute);
        if (fails(cmd, "DvrConfigSetUpdateHour"))
            return;
        cmd->setResult(true);
    }
    void onGetStatus(int, IfDvrConfigGetUpdateStatus* cmd)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_statusRequests;
            m_repeatedStatusRequests += cmd->isRepeated() ? 1 : 0;
            if (m_hold) {
                cmd->addRef();
                m_held << cmd;
                return;
            }
        }
        answerStatus(cmd);
    }
    void answerStatus(IfDvrConfigGetUpdateStatus* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, "DvrConfigGetUpdateStatus"))
            return;
        cmd->res().status = m_status;
        cmd->setResult(true);
    }
    void onUpdate(int, IfDvrConfigUpdateDvrs* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_updates << UpdateRequest { cmd->req().dvrList, cmd->req().fullUpdate };
        if (fails(cmd, "DvrConfigUpdateDvrs"))
            return;
        cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    qint32 m_hour = 0;
    qint32 m_minute = 0;
    QVector<QDvrConfigStatus> m_status;
    bool m_hold = false;
    QList<IfDvrConfigGetUpdateStatus*> m_held;
    QList<QPair<qint32, qint32>> m_sets;
    QList<UpdateRequest> m_updates;
    int m_statusRequests = 0;
    int m_repeatedStatusRequests = 0;
    int m_hourRequests = 0;

public:
    QObjectProxyObserver observer;
};
