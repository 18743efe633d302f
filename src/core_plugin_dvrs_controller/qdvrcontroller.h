#pragma once

#include "dvrmanager/qdvrmanagermessages.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifplugin.h"
#include "qnotify.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>

#include <memory>
#include <mutex>

class IfApp;
class IfCmd;
class IfDeviceInfo;
class IfMsg;
class IfObjectProxy;
class IfObjectProxyService;
class QCoreCallback;
class QDomElement;
class QDvrConnectionManager;
class QObjectProxyObserver;

// The engine plugin "DvrController": binds the workstation to one server list ("object.dvrs" of
// the local device or of "centralServer"), keeps a copy of its servers, alarms, tree and the servers'
// channel devices, answers the engine and the GUI from it, and publishes "object.dvrController",
// which serves the servers-to-connect commands and passes every other command to the bound list.
class QDvrController final : public IfPlugin, public IfDvrController
{
    Q_DECLARE_TR_FUNCTIONS(QDvrController)

public:
    explicit QDvrController(const QString& localDeviceId);
    ~QDvrController() override;
    QDvrController(const QDvrController&) = delete;
    QDvrController& operator=(const QDvrController&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("DvrController"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    // IfDvrController
    void connectToLocal() override;
    void connectToSource(const QString& sourceId) override;
    void connectToSource(const QString& sourceId, const QString& login, const QString& password,
        const QString& relayHost, int relayPort) override;
    bool isLocalSource() override;
    void disconnectSource() override;
    bool isConnected() override;
    QString sourceId() override;
    QString tree(int flags) override;
    QStringList serverIds() override;
    bool hasServer(const QString& dvrId) override;
    QDvrInfo server(const QString& dvrId) override;
    QString schema(const QString& id) override;
    QKolsServerAddress connectionInfo(const QString& dvrId, int kind) override;
    QDvrLastAlarm alarm(qint64 alarmId) override;
    IfNotify* serverNotifier() override { return &m_serverNotifier; }
    IfNotify* listNotifier() override { return &m_listNotifier; }
    bool sendCmd(IfCmdBase* cmd) override;

    QDvrConnectionManager* connectionManager() const { return m_connectionManager.get(); }

private:
    using ChildDevices = QList<QPair<QString, QIfPtr<IfDeviceInfo>>>;

    void onSourceMessage(IfMsg* msg);
    void onSourceState();
    void requestTree();
    void requestList();
    void requestServer(IfDvrChanged* changed);
    void onTreeDone();
    void onListDone();
    void onServerDone(QString dvrId);
    void updateServer(const QDvrInfo& entry);
    void fillServerItems(QDomElement& element);
    bool mayForward(IfCmd* cmd) const;

    void getServersToConnect(int, IfDvrGetServersToConnect* cmd);
    void setServersToConnect(int, IfDvrSetServersToConnect* cmd);
    void otherCmd(int, IfCmdBase* cmdBase);

    IfApp* m_app = nullptr;
    mutable std::recursive_mutex m_mutex;
    QIfPtr<IfObjectProxy> m_dvrManager;
    QIfPtr<IfDeviceInfo> m_localDevice;
    const QString m_localDeviceId;
    QString m_sourceId;
    QNotify m_listNotifier;
    QNotify m_serverNotifier;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QIfPtr<IfObjectProxyService> m_service;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QHash<QString, QDvrInfo> m_servers;
    QHash<qint64, QDvrLastAlarm> m_alarms;
    QString m_tree;
    QIfPtr<IfDvrGetTree> m_treeCmd;
    QIfPtr<IfDvrGetList> m_listCmd;
    QHash<QString, QIfPtr<IfDvrGet>> m_getCmds;
    QHash<QString, QIfPtr<IfDvrChanged>> m_pendingChanges;
    QString m_relayHost;
    qint32 m_relayPort = 0;
    QString m_login;
    QString m_password;
    bool m_localSource = true;
    QDvrInfo m_emptyServer;
    std::unique_ptr<QDvrConnectionManager> m_connectionManager;
    QHash<QString, ChildDevices> m_serverItems;
};
