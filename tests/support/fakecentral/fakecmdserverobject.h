#pragma once

// A command server's named object as its settings page reaches it: the five command-server commands
// answered from the settings, logged users and blockades a test gives; NetBlockUser adds or removes
// a blockade (and drops the matching logged users) as the real server does, and every request is
// recorded. Any command may be made to fail, the adding NetBlockUser alone too. Handled on the given
// queue; header only.

#include "callbacks/qobjectproxyobserver.h"
#include "fakefailureswitch.h"
#include "general/qcmdservermessages.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"

#include <mutex>

class FakeCmdServerObject : public FakeFailureSwitch
{
public:
    FakeCmdServerObject(IfApp* app, IfTaskQueue* queue, const QString& name)
        : m_app(app)
        , m_name(name)
        , observer(queue)
    {
        observer.registerHandler<IfNetGetCmdServerInfo>(this, &FakeCmdServerObject::onGetInfo);
        observer.registerHandler<IfNetSetCmdServerInfo>(this, &FakeCmdServerObject::onSetInfo);
        observer.registerHandler<IfNetGetLoggedUsers>(this, &FakeCmdServerObject::onLogged);
        observer.registerHandler<IfNetGetBlockedUsers>(this, &FakeCmdServerObject::onBlocked);
        observer.registerHandler<IfNetBlockUser>(this, &FakeCmdServerObject::onBlock);
    }
    ~FakeCmdServerObject() { observer.disconnect(); }
    FakeCmdServerObject(const FakeCmdServerObject&) = delete;
    FakeCmdServerObject& operator=(const FakeCmdServerObject&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }
    void unbind() { observer.disconnect(); }

    void setInfo(const QNetServerInfo& info)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_info = info;
    }
    QNetServerInfo info() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_info;
    }
    void setLogged(const QList<QNetLoggedUser>& users)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logged = users;
    }
    void setBlocked(const QList<QNetBlockedUser>& users)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocked = users;
    }
    QList<QNetBlockedUser> blocked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocked;
    }
    // The switch's "NetBlockUser+" names the adding NetBlockUser alone, "NetBlockUser+1" only the next
    // one of them.
    QList<QNetBlockUserReq> blockRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blockRequests;
    }
    QList<QNetServerInfo> setRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }
    // Every command's name, in arrival order.
    QStringList requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    bool fails(IfCmd* cmd, const QString& name)
    {
        m_requests << name;
        return failsBySwitch(cmd, name);
    }
    void onGetInfo(int, IfNetGetCmdServerInfo* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, QStringLiteral("NetGetCmdServerInfo")))
            return;
        cmd->res().info = m_info;
        cmd->setResult(true);
    }
    void onSetInfo(int, IfNetSetCmdServerInfo* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets << cmd->req().info;
        if (fails(cmd, QStringLiteral("NetSetCmdServerInfo")))
            return;
        m_info = cmd->req().info;
        cmd->setResult(true);
    }
    void onLogged(int, IfNetGetLoggedUsers* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, QStringLiteral("NetGetLoggedUsers")))
            return;
        cmd->res().users = m_logged;
        cmd->setResult(true);
    }
    void onBlocked(int, IfNetGetBlockedUsers* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, QStringLiteral("NetGetBlockedUsers")))
            return;
        cmd->res().users = m_blocked;
        cmd->setResult(true);
    }
    void onBlock(int, IfNetBlockUser* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QNetBlockUserReq req = cmd->req();
        m_blockRequests << req;
        if (!req.removeBlockade && m_failure > 1
            && m_failCommand.startsWith(QLatin1String("NetBlockUser+"))) {
            m_requests << QStringLiteral("NetBlockUser");
            cmd->setError(m_failure);
            if (m_failCommand.endsWith(QLatin1Char('1')))
                m_failure = 0;
            return;
        }
        if (fails(cmd, QStringLiteral("NetBlockUser")))
            return;
        for (int i = m_blocked.size() - 1; i >= 0; --i)
            if (m_blocked.at(i).login == req.user.login && m_blocked.at(i).address == req.user.address)
                m_blocked.removeAt(i);
        if (!req.removeBlockade) {
            m_blocked << req.user;
            for (int i = m_logged.size() - 1; i >= 0; --i) {
                const QNetLoggedUser& user = m_logged.at(i);
                if ((req.user.login.isEmpty() || user.login == req.user.login)
                    && (req.user.address.isEmpty() || user.address == req.user.address))
                    m_logged.removeAt(i);
            }
        }
        cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    QNetServerInfo m_info;
    QList<QNetLoggedUser> m_logged;
    QList<QNetBlockedUser> m_blocked;
    QList<QNetBlockUserReq> m_blockRequests;
    QList<QNetServerInfo> m_sets;
    QStringList m_requests;

public:
    QObjectProxyObserver observer;
};
