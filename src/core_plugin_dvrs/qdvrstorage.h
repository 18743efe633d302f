#pragma once

#include "dvrmanager/qdvrmanagermessages.h"
#include "dvrevents/qdvreventsmessages.h"
#include "qdvrtree.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class IfApp;
class IfDeviceInfo;
class IfMsg;
class IfObjectProxy;
class IfObjectProxyService;
class IfTaskQueue;
class IfUnknownObject;
class IfUserEx;
class QCoreCallback;
class QObjectProxyObserver;

// The kinds of server in the type field of an entry.
namespace IfDvrEvent {
enum DvrType { DvrActive = 0, DvrPassive = 1, CentralServer = 2 };
}

// The server-list store behind "object.dvrs": it serves the server-list commands on the queue given
// to init, keeps the server tree in memory, filters what each user sees, and posts DvrChanged and
// DvrListChanged. Its two forms keep the list in settings files or in a database.
class QDvrStorage
{
    Q_DECLARE_TR_FUNCTIONS(QDvrStorage)

public:
    // How long CsConfigureDvr waits for the recording server.
    static constexpr int ConfigureTimeoutMsec = 60000;

    QDvrStorage(IfApp* app, const QString& name);
    virtual ~QDvrStorage();
    QDvrStorage(const QDvrStorage&) = delete;
    QDvrStorage& operator=(const QDvrStorage&) = delete;

    // Starts serving "object.dvrs" on the queue; exit stops it and drops the tree.
    void init(IfTaskQueue* queue);
    void exit();
    bool isServing() const { return m_proxy != nullptr; }
    const QString& name() const { return m_name; }

    // The storage, in its forms' terms; statuses 1 done, 2 failed.
    virtual int resetLastAlarm(const QString& dvrId) = 0;
    virtual bool saveTree(const QString& xml) = 0;
    virtual QList<QDvrInfo> loadList() = 0;
    virtual QDvrInfo loadDvr(const QString& dvrId) = 0;
    virtual int insertDvr(const QDvrInfo& info) = 0;
    virtual bool applyEvent(const QDvrEvent& event) = 0;
    virtual int updateDvr(const QDvrEditData& data) = 0;
    virtual bool removeDvr(const QString& dvrId) = 0;
    virtual QString loadTree() = 0;
    virtual QList<QDvrLastAlarm> lastAlarms() { return QList<QDvrLastAlarm>(); }
    virtual QDvrLastAlarm lastAlarm(const QString&) { return QDvrLastAlarm(); }

protected:
    // Why the last change could not be stored, naming its file (empty: no reason known).
    virtual QString notStoredReason() const { return QString(); }
    IfApp* app() const { return m_app; }
    IfTaskQueue* queue() const { return m_queue; }
    // Hands a notification to the provider of the events object; false when none is bound.
    bool sendEvent(IfMsg* msg);

private:
    void addGroup(int, IfDvrAddGroup* cmd);
    void delGroup(int, IfDvrDelGroup* cmd);
    void setGroupName(int, IfDvrSetGroupName* cmd);
    void addDvr(int, IfDvrAdd* cmd);
    void delDvr(int, IfDvrDel* cmd);
    void setDvr(int, IfDvrSet* cmd);
    void confirmAlarm(int, IfDvrConfirmAlarm* cmd);
    void getDvrTree(int, IfDvrGetTree* cmd);
    void getDvrList(int, IfDvrGetList* cmd);
    void getDvr(int, IfDvrGet* cmd);
    void moveDvr(int, IfDvrMove* cmd);
    void configureDvr(int, IfCsConfigureDvr* cmd);
    void onEvent(IfMsg* msg);

    // Why the last change could not be stored, for the answer.
    QString notStored() const;
    // Saves the edited tree; false, with the tree before loaded back, when the save failed.
    bool storeTree(const QString& before);
    // An edit of the tree ends: stored, answered 1 and DvrListChanged posted, or answered 2.
    void finishTreeEdit(IfCmdBase* cmd, const QString& before);
    void postListChanged();
    void postChanged(const QString& dvrId);
    bool post(IfMsg* msg);
    // Rules for what a user who does not administer this device sees of an entry.
    void hideAccounts(QDvrInfo& info, const IfUserEx* user) const;
    QString schemaFor(const QDvrInfo& info, IfUnknownObject* user) const;

    IfApp* const m_app;
    const QString m_name;
    IfTaskQueue* m_queue = nullptr;
    std::unique_ptr<QDvrTree> m_tree;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    IfObjectProxyService* m_service = nullptr; // one reference held while serving
    IfObjectProxy* m_eventsProxy = nullptr; // one reference held while serving
    std::unique_ptr<QCoreCallback> m_eventsCallback;
    IfDeviceInfo* m_device = nullptr; // one reference held while serving
};
