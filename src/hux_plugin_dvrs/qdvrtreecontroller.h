#pragma once

#include "interfaces/dvrtreecontrollerinterface.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>

class HuxInterface;
class IfDvrChanged;
class IfDvrGet;
class IfDvrGetList;
class IfDvrGetServersToConnect;
class IfDvrGetTree;
class IfDvrListChanged;
class IfIoManager;
class IfObjectProxy;
class QCoreCallback;
class QWidget;

// The GUI thread's copy of one engine server-list controller object ("<object>..<device>"): its
// servers, tree text, alarms and servers to connect, refreshed on the object's notifications, and
// each change of the list as one command waited for behind the wait dialog. Several controllers may
// mirror the same object; each keeps its own copy.
class QDvrTreeController : public QObject, public DvrTreeControllerInterface
{
    Q_OBJECT

public:
    // The wait dialogs and message boxes open over parent when it is a widget.
    QDvrTreeController(HuxInterface* app, const QString& dvrControllerId, QObject* parent = nullptr);
    ~QDvrTreeController() override;

    // Where the dialogs open when the controller has no widget parent (the layout tree editor owns
    // its controller itself).
    void setDialogParent(QWidget* parent) { m_parentWidget = parent; }
    bool hasObject() const { return m_controller != nullptr; }

    // The cache; empty until the first dvrListChanged.
    QDvrInfo dvr(const QString& dvrId) override;
    QStringList dvrIds() const { return m_servers.keys(); }
    QDvrLastAlarm alarm(qint64 alarmId) const { return m_alarms.value(alarmId); }
    QString tree() const { return m_tree; }
    QStringList serversToConnect() const { return m_serversToConnect; }
    QString device() const { return m_device; }

    bool addDvr(const QString& groupId, QDvrInfo& dvr) override;
    bool addGroup(const QString& parentId, const QString& name) override;
    bool configureDvr(const QCsServerAddress& server, QDvrInfo& dvr) override;
    bool unconfigureDvr(const QDvrInfo& dvr) override;
    bool removeDvr(const QString& dvrId) override;
    bool removeGroup(const QString& groupId) override;
    bool updateDvr(const QDvrEditData& data) override;
    bool setGroupName(const QString& groupId, const QString& name) override;
    bool moveDvr(const QString& itemId, const QString& newParentId) override;
    void setServersToConnect(const QStringList& dvrIds);
    // The same list sent without a wait (a view's last tick as its dialog ends): no loop, no box.
    void postServersToConnect(const QStringList& dvrIds);
    // Sent without waiting: a refused confirmation stays silent.
    void confirmAlarm(const QString& dvrId);

    bool newDvrDialog(QWidget* parent, QDvrInfo& dvr, QCsServerAddress& server) override;
    bool editDvrDialog(QWidget* parent, const QDvrInfo& dvr, bool simple, QDvrEditData& edited) override;

signals:
    void dvrListChanged();
    void dvrChanged(const QString& dvrId);
    void serversToConnectChanged();

private:
    void refreshTree();
    void refreshList();
    void refreshServersToConnect();
    void refreshDvr(const QString& dvrId);
    void onGetTreeFinished();
    void onGetListFinished();
    void onGetServersToConnectFinished();
    void onGetDvrFinished(QString dvrId);
    void onListChangedMessage(IfDvrListChanged* message);
    void onDvrChangedMessage(IfDvrChanged* message);
    void onProxyStateChanged();
    bool canRefresh() const;
    template <class Cmd> void dropPending(Cmd*& pending);
    template <class Cmd> bool execute(Cmd* cmd, const QString& errorText);

    HuxInterface* m_app = nullptr;
    IfIoManager* m_io = nullptr;
    IfObjectProxy* m_controller = nullptr;
    QString m_device;
    QWidget* m_parentWidget = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    IfDvrGetTree* m_pendingTree = nullptr;
    IfDvrGetList* m_pendingList = nullptr;
    IfDvrGetServersToConnect* m_pendingServersToConnect = nullptr;
    QHash<QString, IfDvrGet*> m_pendingDvrs;
    QHash<QString, QDvrInfo> m_servers;
    QString m_tree;
    QHash<qint64, QDvrLastAlarm> m_alarms;
    QStringList m_serversToConnect;
};
