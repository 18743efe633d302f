#pragma once

// A server-list object of the DVR manager family as the GUI sees it ("object.dvrController..hux"
// or any name): it answers the fifteen commands from the state a test sets, keeps every request in
// arrival order and can fail one command or hold its answers until released. Unlike the real list
// it neither checks rights nor posts DvrListChanged after a change: the test posts notifications
// itself (post), so that it decides when the views refresh. Handled on the given queue.

#include "callbacks/qobjectproxyobserver.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <mutex>

class FakeDvrListObject
{
public:
    FakeDvrListObject(IfApp* app, IfTaskQueue* queue, const QString& name)
        : m_app(app)
        , m_name(name)
        , observer(queue)
    {
        observer.registerHandler<IfCmdBase>(this, &FakeDvrListObject::onCommand);
    }
    ~FakeDvrListObject()
    {
        observer.disconnect();
        releaseHeld(IfCmdBase::Cancelled);
    }
    FakeDvrListObject(const FakeDvrListObject&) = delete;
    FakeDvrListObject& operator=(const FakeDvrListObject&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }
    void unbind() { observer.disconnect(); }

    void setTree(const QString& tree)
    {
        locked([&] { m_tree = tree; });
    }
    void setList(const QList<QDvrInfo>& list, const QList<QDvrLastAlarm>& alarms = {})
    {
        locked([&] {
            m_list = list;
            m_alarms = alarms;
        });
    }
    void setServer(const QDvrInfo& info)
    {
        locked([&] { m_single.insert(info.dvrId, info); });
    }
    void setServersToConnect(const QStringList& ids)
    {
        locked([&] { m_serversToConnect = ids; });
    }
    // CsConfigureDvr's answer.
    void setConfigured(const QString& dvrId, const QString& schema)
    {
        locked([&] {
            m_configuredId = dvrId;
            m_configuredSchema = schema;
        });
    }
    // The named command ends with status (above 1) from now on; 0 ends the failure.
    void setFailure(const QString& command, int status)
    {
        locked([&] { m_failures.insert(command, status); });
    }
    // The named command's answers wait for releaseHeld.
    void hold(const QString& command, bool held)
    {
        locked([&] { m_holds.insert(command, held); });
    }
    // Answers (with status 0) or ends (with that status) every held command; returns how many.
    int releaseHeld(int status = 0)
    {
        QList<IfCmd*> held;
        locked([&] { held.swap(m_held); });
        for (IfCmd* cmd : held) {
            if (status == 0)
                answer(cmd);
            else
                cmd->setError(status);
            cmd->release();
        }
        return held.size();
    }

    // The names of the commands received, in order.
    QStringList received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    void clearReceived()
    {
        locked([&] { m_received.clear(); });
    }
    int count(const QString& command) const { return received().count(command); }
    // The requests of each kind, as received.
    QList<QStringList> serversToConnectRequests() const { return copy(m_setServers); }
    QList<QDvrAddReq> addRequests() const { return copy(m_adds); }
    QList<QDvrAddGroupReq> addGroupRequests() const { return copy(m_addGroups); }
    QList<QDvrSetReq> setRequests() const { return copy(m_sets); }
    QList<QCsConfigureDvrReq> configureRequests() const { return copy(m_configures); }
    QList<QDvrMoveReq> moveRequests() const { return copy(m_moves); }
    QStringList deleted() const { return copy(m_deleted); }
    QStringList deletedGroups() const { return copy(m_deletedGroups); }
    QStringList confirmed() const { return copy(m_confirmed); }

    // Posts DvrListChanged, or DvrChanged of an id, on the object.
    bool postListChanged()
    {
        return post<IfDvrListChanged>([](IfDvrListChanged*) {});
    }
    bool postChanged(const QString& dvrId)
    {
        return post<IfDvrChanged>([&](IfDvrChanged* m) { m->data().dvrId = dvrId; });
    }

private:
    template <class F> void locked(F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        f();
    }
    template <class T> T copy(const T& value) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return value;
    }
    template <class M, class F> bool post(F fill)
    {
        IfObjectProxy* proxy = nullptr;
        M* message = nullptr;
        if (!m_app->objects()->object(m_name, &proxy) || !proxy)
            return false;
        const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
        if (!m_app->ioManager()->create(&message) || !message)
            return false;
        fill(message);
        const bool ok = proxy->post(message);
        message->release();
        return ok;
    }

    void onCommand(int, IfCmdBase* base)
    {
        auto* cmd = dynamic_cast<IfCmd*>(base);
        if (!cmd)
            return;
        const QString name = QString::fromLatin1(cmd->name());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received << name;
            const int failure = m_failures.value(name);
            if (failure > 1) {
                cmd->setError(failure);
                return;
            }
            if (m_holds.value(name)) {
                cmd->addRef();
                m_held << cmd;
                return;
            }
        }
        answer(cmd);
    }

    template <class If> If* as(IfCmd* cmd)
    {
        If* typed = nullptr;
        if (cmd->queryInterface(If::IID, reinterpret_cast<void**>(&typed)) && typed) {
            typed->release();
            return typed;
        }
        return nullptr;
    }

    void answer(IfCmd* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto* c = as<IfDvrGetTree>(cmd))
            c->res().dvrTree = m_tree;
        else if (auto* c = as<IfDvrGetList>(cmd)) {
            c->res().dvrList = m_list;
            c->res().alarmList = m_alarms;
        } else if (auto* c = as<IfDvrGet>(cmd))
            c->res().dvr = m_single.value(c->req().dvrId);
        else if (auto* c = as<IfDvrGetServersToConnect>(cmd))
            c->res().dvrIds = m_serversToConnect;
        else if (auto* c = as<IfDvrSetServersToConnect>(cmd)) {
            m_setServers << c->req().dvrIds;
            m_serversToConnect = c->req().dvrIds;
        } else if (auto* c = as<IfDvrAdd>(cmd))
            m_adds << c->req();
        else if (auto* c = as<IfDvrAddGroup>(cmd))
            m_addGroups << c->req();
        else if (auto* c = as<IfDvrSet>(cmd))
            m_sets << c->req();
        else if (auto* c = as<IfDvrDel>(cmd))
            m_deleted << c->req().dvrId;
        else if (auto* c = as<IfDvrDelGroup>(cmd))
            m_deletedGroups << c->req().groupId;
        else if (auto* c = as<IfDvrMove>(cmd))
            m_moves << c->req();
        else if (auto* c = as<IfDvrConfirmAlarm>(cmd))
            m_confirmed << c->req().dvrId;
        else if (auto* c = as<IfCsConfigureDvr>(cmd)) {
            m_configures << c->req();
            c->res().dvrId = m_configuredId;
            c->res().schema = m_configuredSchema;
        } else if (!as<IfDvrSetGroupName>(cmd)) {
            cmd->setError(IfCmdBase::NotSupported);
            return;
        }
        cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QString m_tree;
    QList<QDvrInfo> m_list;
    QList<QDvrLastAlarm> m_alarms;
    QHash<QString, QDvrInfo> m_single;
    QStringList m_serversToConnect;
    QString m_configuredId;
    QString m_configuredSchema;
    QHash<QString, int> m_failures;
    QHash<QString, bool> m_holds;
    QList<IfCmd*> m_held;
    QStringList m_received;
    QList<QStringList> m_setServers;
    QList<QDvrAddReq> m_adds;
    QList<QDvrAddGroupReq> m_addGroups;
    QList<QDvrSetReq> m_sets;
    QList<QCsConfigureDvrReq> m_configures;
    QList<QDvrMoveReq> m_moves;
    QStringList m_deleted;
    QStringList m_deletedGroups;
    QStringList m_confirmed;

public:
    QObjectProxyObserver observer;
};
