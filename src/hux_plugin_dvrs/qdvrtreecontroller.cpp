#include "qdvrtreecontroller.h"

#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dvrmanager/qdvrmanagermessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "qcoreutils.h"
#include "dialogs/qviewhooks.h"
#include "qeditdvrdialog.h"
#include "qnewdvrdialog.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include <QtWidgets/QWidget>

QDvrTreeController::QDvrTreeController(HuxInterface* app, const QString& dvrControllerId, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_parentWidget(qobject_cast<QWidget*>(parent))
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    m_io = core ? core->ioManager() : nullptr;
    m_callbacks.reset(new QCoreCallback(m_app ? m_app->guiThread() : nullptr));
    if (core && core->objects()) {
        if (!Q_VERIFY(m_app->core()->objects()->object(dvrControllerId, &m_controller)))
            m_controller = nullptr;
    }
    m_device = QConfigItemInfo(dvrControllerId).device;
    if (m_controller) {
        m_callbacks->connectEmpty(
            m_controller->connectionNotify(), this, &QDvrTreeController::onProxyStateChanged);
        m_callbacks->connect(m_controller->messageNotify(), this, &QDvrTreeController::onListChangedMessage);
        m_callbacks->connect(m_controller->messageNotify(), this, &QDvrTreeController::onDvrChangedMessage);
    }
    refreshTree();
    refreshList();
}

QDvrTreeController::~QDvrTreeController()
{
    // No completion or notification may reach a controller being destroyed.
    m_callbacks->disconnectAll();
    const auto release = [](IfCmdBase* cmd) {
        if (cmd)
            cmd->release();
    };
    release(m_pendingTree);
    release(m_pendingList);
    release(m_pendingServersToConnect);
    for (IfDvrGet* cmd : qAsConst(m_pendingDvrs))
        release(cmd);
    if (m_controller)
        m_controller->release();
}

QDvrInfo QDvrTreeController::dvr(const QString& dvrId) { return m_servers.value(dvrId); }

bool QDvrTreeController::canRefresh() const { return m_controller && m_io && m_controller->isConnected(); }

template <class Cmd> void QDvrTreeController::dropPending(Cmd*& pending)
{
    if (!pending)
        return;
    m_callbacks->disconnect(pending->notifier());
    pending->cancel();
    pending->release();
    pending = nullptr;
}

void QDvrTreeController::refreshTree()
{
    if (!canRefresh())
        return;
    dropPending(m_pendingTree);
    IfDvrGetTree* cmd = nullptr;
    if (!m_io->create(&cmd) || !cmd)
        return;
    m_pendingTree = cmd;
    m_callbacks->connectEmpty(cmd->notifier(), this, &QDvrTreeController::onGetTreeFinished);
    m_controller->send(cmd);
}

void QDvrTreeController::refreshList()
{
    if (!canRefresh())
        return;
    dropPending(m_pendingList);
    IfDvrGetList* cmd = nullptr;
    if (!m_io->create(&cmd) || !cmd)
        return;
    m_pendingList = cmd;
    m_callbacks->connectEmpty(cmd->notifier(), this, &QDvrTreeController::onGetListFinished);
    m_controller->send(cmd);
}

void QDvrTreeController::refreshServersToConnect()
{
    if (!canRefresh())
        return;
    dropPending(m_pendingServersToConnect);
    IfDvrGetServersToConnect* cmd = nullptr;
    if (!m_io->create(&cmd) || !cmd)
        return;
    m_pendingServersToConnect = cmd;
    m_callbacks->connectEmpty(cmd->notifier(), this, &QDvrTreeController::onGetServersToConnectFinished);
    m_controller->send(cmd);
}

void QDvrTreeController::refreshDvr(const QString& dvrId)
{
    if (!canRefresh())
        return;
    IfDvrGet* old = m_pendingDvrs.take(dvrId);
    dropPending(old);
    IfDvrGet* cmd = nullptr;
    if (!m_io->create(&cmd) || !cmd)
        return;
    cmd->req().dvrId = dvrId;
    m_pendingDvrs.insert(dvrId, cmd);
    m_callbacks->connectEmpty(cmd->notifier(), this, &QDvrTreeController::onGetDvrFinished, dvrId);
    m_controller->send(cmd);
}

void QDvrTreeController::onGetTreeFinished()
{
    IfDvrGetTree* cmd = m_pendingTree;
    if (!cmd || !cmd->isFinished())
        return;
    m_callbacks->disconnect(cmd->notifier());
    m_pendingTree = nullptr;
    if (cmd->isSuccess())
        m_tree = cmd->res().dvrTree;
    cmd->release();
}

void QDvrTreeController::onGetListFinished()
{
    IfDvrGetList* cmd = m_pendingList;
    if (!cmd || !cmd->isFinished())
        return;
    m_callbacks->disconnect(cmd->notifier());
    m_pendingList = nullptr;
    const bool ok = cmd->isSuccess();
    if (ok) {
        m_servers.clear();
        for (const QDvrInfo& info : cmd->res().dvrList)
            m_servers.insert(info.dvrId, info);
        m_alarms.clear();
        for (const QDvrLastAlarm& alarm : cmd->res().alarmList)
            m_alarms.insert(alarm.alarmId, alarm);
    }
    cmd->release();
    if (ok) {
        emit dvrListChanged();
        refreshServersToConnect();
    }
}

void QDvrTreeController::onGetServersToConnectFinished()
{
    IfDvrGetServersToConnect* cmd = m_pendingServersToConnect;
    if (!cmd || !cmd->isFinished())
        return;
    m_callbacks->disconnect(cmd->notifier());
    m_pendingServersToConnect = nullptr;
    const bool ok = cmd->isSuccess();
    if (ok)
        m_serversToConnect = cmd->res().dvrIds;
    cmd->release();
    if (ok)
        emit serversToConnectChanged();
}

void QDvrTreeController::onGetDvrFinished(QString dvrId)
{
    IfDvrGet* cmd = m_pendingDvrs.value(dvrId);
    if (!cmd || !cmd->isFinished())
        return;
    m_callbacks->disconnect(cmd->notifier());
    m_pendingDvrs.remove(dvrId);
    const bool ok = cmd->isSuccess();
    if (ok)
        m_servers.insert(dvrId, cmd->res().dvr);
    cmd->release();
    if (ok)
        emit dvrChanged(dvrId);
}

void QDvrTreeController::onListChangedMessage(IfDvrListChanged* message)
{
    if (!message)
        return;
    refreshTree();
    refreshList();
}

void QDvrTreeController::onDvrChangedMessage(IfDvrChanged* message)
{
    if (message)
        refreshDvr(message->data().dvrId);
}

void QDvrTreeController::onProxyStateChanged()
{
    refreshTree();
    refreshList();
}

template <class Cmd> bool QDvrTreeController::execute(Cmd* cmd, const QString& errorText)
{
    const QIfPtr<Cmd> held = QIfPtr<Cmd>::adopt(cmd);
    m_controller->send(cmd);
    return executeCmd(cmd, m_parentWidget, m_app ? m_app->log() : nullptr, errorText);
}

bool QDvrTreeController::addDvr(const QString& groupId, QDvrInfo& dvr)
{
    IfDvrAdd* cmd = nullptr;
    if (!m_controller || !m_io || m_servers.contains(dvr.dvrId) || !m_io->create(&cmd) || !cmd)
        return false;
    cmd->req().groupId = groupId;
    cmd->req().dvr = dvr;
    if (!execute(cmd, tr("Unable to add DVR!")))
        return false;
    // The central server's own list is shared by every workstation: its servers are not this one's.
    if (m_device != QLatin1String("centralServer")) {
        QStringList ids = m_serversToConnect;
        ids << dvr.dvrId;
        setServersToConnect(ids);
    }
    return true;
}

bool QDvrTreeController::addGroup(const QString& parentId, const QString& name)
{
    IfDvrAddGroup* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return false;
    cmd->req().groupId = createUniqueName(QStringLiteral("group."));
    cmd->req().parentId = parentId;
    cmd->req().name = name;
    return execute(cmd, tr("Unable to add group: %1!").arg(name));
}

bool QDvrTreeController::configureDvr(const QCsServerAddress& server, QDvrInfo& dvr)
{
    if (dvr.type != 0)
        return true;
    IfCsConfigureDvr* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return false;
    const QIfPtr<IfCsConfigureDvr> held(cmd);
    cmd->req().address = dvr.address;
    cmd->req().port = dvr.port + 1;
    cmd->req().login = dvr.adminLogin;
    cmd->req().password = dvr.adminPassword;
    cmd->req().binEnabled = true;
    cmd->req().binServer = server;
    cmd->req().reportsInterval = qint64(dvr.reportInterval) * 60000;
    if (!execute(cmd, tr("Unable to configure DVR!")))
        return false;
    dvr.dvrId = cmd->res().dvrId;
    dvr.schema = cmd->res().schema;
    return true;
}

bool QDvrTreeController::unconfigureDvr(const QDvrInfo& dvr)
{
    IfCsConfigureDvr* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return false;
    cmd->req().address = dvr.address;
    cmd->req().port = dvr.port + 1;
    cmd->req().login = dvr.adminLogin;
    cmd->req().password = dvr.adminPassword;
    cmd->req().binEnabled = false;
    return execute(cmd, QStringLiteral("DEFAULT_MESSAGE"));
}

bool QDvrTreeController::removeDvr(const QString& dvrId)
{
    IfDvrDel* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return false;
    cmd->req().dvrId = dvrId;
    if (!execute(cmd, tr("Unable to remove DVR!")))
        return false;
    QStringList ids = m_serversToConnect;
    if (ids.removeAll(dvrId) > 0)
        setServersToConnect(ids);
    return true;
}

bool QDvrTreeController::removeGroup(const QString& groupId)
{
    IfDvrDelGroup* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return false;
    cmd->req().groupId = groupId;
    return execute(cmd, tr("Unable to remove group!"));
}

bool QDvrTreeController::updateDvr(const QDvrEditData& data)
{
    IfDvrSet* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return false;
    cmd->req().data = data;
    return execute(cmd, tr("Unable to update DVR!"));
}

bool QDvrTreeController::setGroupName(const QString& groupId, const QString& name)
{
    IfDvrSetGroupName* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return false;
    cmd->req().groupId = groupId;
    cmd->req().name = name;
    return execute(cmd, tr("Unable to change group name!"));
}

bool QDvrTreeController::moveDvr(const QString& itemId, const QString& newParentId)
{
    IfDvrMove* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return false;
    cmd->req().itemId = itemId;
    cmd->req().newParentId = newParentId;
    return execute(cmd, QStringLiteral("DEFAULT_MESSAGE"));
}

void QDvrTreeController::setServersToConnect(const QStringList& dvrIds)
{
    IfDvrSetServersToConnect* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return;
    cmd->req().dvrIds = dvrIds;
    if (execute(cmd, QStringLiteral("DEFAULT_MESSAGE")))
        refreshServersToConnect();
}

void QDvrTreeController::postServersToConnect(const QStringList& dvrIds)
{
    IfDvrSetServersToConnect* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return;
    cmd->req().dvrIds = dvrIds;
    m_controller->send(cmd);
    cmd->release();
}

void QDvrTreeController::confirmAlarm(const QString& dvrId)
{
    IfDvrConfirmAlarm* cmd = nullptr;
    if (!m_controller || !m_io || !m_io->create(&cmd) || !cmd)
        return;
    cmd->req().dvrId = dvrId;
    m_controller->send(cmd);
    cmd->release();
}

bool QDvrTreeController::newDvrDialog(QWidget* parent, QDvrInfo& dvr, QCsServerAddress& server)
{
    QNewDvrDialog dialog(m_app, this, parent);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return false;
    dvr = QNewDvrDialog::dvrInfo();
    server = QNewDvrDialog::serverInfo();
    return true;
}

bool QDvrTreeController::editDvrDialog(
    QWidget* parent, const QDvrInfo& dvr, bool simple, QDvrEditData& edited)
{
    QEditDvrDialog dialog(dvr, simple, parent);
    if (QViewHooks::runDialog(&dialog) != QDialog::Accepted)
        return false;
    edited = dialog.dvrEditInfo();
    return true;
}
