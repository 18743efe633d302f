#pragma once

// The server configuration manager's commands (the dvr_config family) answered by the fake persons
// object, for a persons object opened in that view: the daily hour is the persons object's
// synchronisation hour, the state of each server comes from its last synchronisation, and an update
// on demand is recorded and answered. Commands without a user are refused with status 4, as the
// persons commands are. Register before the persons object binds. Header only: its users link
// hux_base, where the family lives.

#include "config/qdvrconfigmessages.h"
#include "fakepersonsobject.h"

#include <QtCore/QStringList>

#include <mutex>

class FakePersonsDvrConfig
{
public:
    explicit FakePersonsDvrConfig(FakePersonsObject& persons)
        : m_persons(persons)
    {
        QObjectProxyObserver& observer = persons.observer();
        observer.registerHandler<IfDvrConfigGetUpdateHour>(this, &FakePersonsDvrConfig::onGetHour);
        observer.registerHandler<IfDvrConfigSetUpdateHour>(this, &FakePersonsDvrConfig::onSetHour);
        observer.registerHandler<IfDvrConfigGetUpdateStatus>(this, &FakePersonsDvrConfig::onGetStatus);
        observer.registerHandler<IfDvrConfigUpdateDvrs>(this, &FakePersonsDvrConfig::onUpdate);
    }
    FakePersonsDvrConfig(const FakePersonsDvrConfig&) = delete;
    FakePersonsDvrConfig& operator=(const FakePersonsDvrConfig&) = delete;

    // The names of the servers in the state answers, by id.
    void setServerNames(const QList<QPair<QString, QString>>& names)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names = names;
    }
    QList<QStringList> updates() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_updates;
    }

private:
    static bool allowed(IfCmd* cmd)
    {
        if (!FakePersonsObject::loginOf(cmd).isEmpty())
            return true;
        cmd->setError(IfCmdBase::PermissionDenied);
        return false;
    }
    void onGetHour(int, IfDvrConfigGetUpdateHour* cmd)
    {
        if (!allowed(cmd))
            return;
        const QPersonSyncHour hour = m_persons.syncHour();
        cmd->res().hour = hour.h;
        cmd->res().minute = hour.m;
        cmd->setResult(true);
    }
    void onSetHour(int, IfDvrConfigSetUpdateHour* cmd)
    {
        if (!allowed(cmd))
            return;
        m_persons.setSyncHour(cmd->req().hour, cmd->req().minute);
        cmd->setResult(true);
    }
    void onGetStatus(int, IfDvrConfigGetUpdateStatus* cmd)
    {
        if (!allowed(cmd))
            return;
        const QList<QPersonSyncTime> times = m_persons.lastSyncTimes();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& server : qAsConst(m_names)) {
            QDvrConfigStatus status;
            status.dvrId = server.first;
            status.dvrName = server.second;
            for (const QPersonSyncTime& time : times)
                if (time.dvrId == server.first)
                    status.lastTry = status.lastSuccess = time.lastSyncTime;
            cmd->res().status << status;
        }
        cmd->setResult(true);
    }
    void onUpdate(int, IfDvrConfigUpdateDvrs* cmd)
    {
        if (!allowed(cmd))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_updates << cmd->req().dvrList;
        cmd->setResult(true);
    }

    FakePersonsObject& m_persons;
    mutable std::mutex m_mutex;
    QList<QPair<QString, QString>> m_names;
    QList<QStringList> m_updates;
};
