#include "qdvrcontroller.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "qdvrconnectionmanager.h"
#include "qdvrtree.h"
#include "qmsgorigin.h"
#include "callbacks/qobjectproxyobserver.h"
#include "auth/qrelayaddress.h"
#include "servermanagerclient/qservermanagerclientmessages.h"

#include <QtXml/QDomDocument>

namespace {

const QString kCentralServer = QStringLiteral("centralServer");
const QString kItem = QStringLiteral("item");
const QString kText = QStringLiteral("text");
const QString kIcon = QStringLiteral("icon");
const QString kObject = QStringLiteral("object");
const QString kGroup = QStringLiteral("group");

template <class I> bool isA(IfCmdBase* cmd)
{
    I* found = nullptr;
    if (!cmd || !cmd->queryInterface(I::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    found->release();
    return true;
}

} // namespace

QDvrController::QDvrController(const QString& localDeviceId)
    : m_localDeviceId(localDeviceId)
{
    m_emptyServer.type = 0;
}

QDvrController::~QDvrController()
{
    m_connectionManager.reset();
    m_callbacks.reset();
    m_proxy.reset();
}

bool QDvrController::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    if (iid == IfUnknownInterface::IID || iid == IfPlugin::IID)
        *out = static_cast<IfPlugin*>(this);
    else if (iid == IfDvrController::IID)
        *out = static_cast<IfDvrController*>(this);
    else
        *out = nullptr;
    return *out != nullptr;
}

bool QDvrController::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;
    m_callbacks.reset(new QCoreCallback(m_app->mainThread()));
    return true;
}

void QDvrController::start()
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!devices || !devices->device(m_localDeviceId, &device) || !device)
        return;
    m_localDevice = QIfPtr<IfDeviceInfo>::adopt(device);
    m_localDevice->addConfigItem(QStringLiteral("DvrTreeEditView"), QStringLiteral("object.dvrController"),
        tr("DVR list"), QStringLiteral("server"), QStringLiteral("network"));
    m_proxy.reset(new QObjectProxyObserver(m_app->mainThread(), m_localDeviceId));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrController::setServersToConnect));
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDvrController::getServersToConnect));
    Q_VERIFY(m_proxy->registerHandler(this, &QDvrController::otherCmd));
    const QString objectName = m_localDevice->configItemObject(QStringLiteral("object.dvrController"));
    IfObjectManager* objects = m_app->objects();
    if (Q_VERIFY(m_proxy->connectEx(objects, objectName))) {
        IfObjectProxyService* service = nullptr;
        if (objects->object(objectName, &service) && service)
            m_service = QIfPtr<IfObjectProxyService>::adopt(service);
    }
}

void QDvrController::load()
{
    if (m_localDevice)
        m_connectionManager.reset(new QDvrConnectionManager(m_app, this, m_localDeviceId));
}

void QDvrController::save() { m_connectionManager.reset(); }

void QDvrController::stop()
{
    m_service.reset();
    m_proxy.reset();
    m_localDevice.reset();
}

void QDvrController::exit()
{
    disconnectSource();
    m_callbacks.reset();
}

void QDvrController::connectToLocal() { connectToSource(m_localDeviceId); }

void QDvrController::connectToSource(const QString& sourceId) { connectToSource(sourceId, {}, {}, {}, 0); }

void QDvrController::connectToSource(
    const QString& sourceId, const QString& login, const QString& password, const QString& relayHost, int relayPort)
{
    disconnectSource();
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_relayHost = relayHost;
        m_relayPort = relayPort;
        m_login = login;
        m_password = password;
        m_sourceId = sourceId;
        m_localSource = sourceId != kCentralServer;
        const QConfigItemInfo info(QStringLiteral("object.dvrs"), sourceId);
        if (!m_app || !m_app->objects()) {
            Q_ASSERTL(m_app && m_app->objects());
        } else {
            IfObjectProxy* proxy = nullptr;
            Q_VERIFY(m_app->objects()->object(info.name(), &proxy));
            m_dvrManager = QIfPtr<IfObjectProxy>::adopt(proxy);
        }
        if (m_dvrManager && m_callbacks) {
            m_callbacks->connect(m_dvrManager->messageNotify(), this, &QDvrController::onSourceMessage);
            m_callbacks->connectEmpty(m_dvrManager->connectionNotify(), this, &QDvrController::onSourceState);
        }
    }
    if (isConnected()) {
        requestTree();
        requestList();
    }
}

void QDvrController::disconnectSource()
{
    // Callers may be on another thread than the callbacks (the GUI's connection manager): the holder
    // is swapped for an empty one under the lock, which the callbacks take too, and the old one is
    // disconnected outside it, since that waits for a callback in progress.
    std::unique_ptr<QCoreCallback> previous;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_callbacks) {
            previous = std::move(m_callbacks);
            m_callbacks.reset(new QCoreCallback(previous->queue()));
        }
    }
    previous.reset();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Released, not cancelled: the list source completes them and nobody listens any more.
    m_getCmds.clear();
    m_pendingChanges.clear();
    m_dvrManager.reset();
    m_relayHost.clear();
    m_relayPort = 0;
    m_login.clear();
    m_password.clear();
    m_sourceId.clear();
    m_localSource = true;
}

bool QDvrController::isLocalSource()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_localSource;
}

bool QDvrController::isConnected()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_dvrManager && m_dvrManager->isConnected();
}

QString QDvrController::sourceId()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_sourceId;
}

void QDvrController::onSourceState()
{
    if (isConnected()) {
        requestTree();
        requestList();
    }
}

void QDvrController::onSourceMessage(IfMsg* msg)
{
    if (!msg)
        return;
    const QIfPtr<IfMsg> held(msg);
    if (held.query<IfDvrListChanged>()) {
        requestTree();
        requestList();
    } else if (const QIfPtr<IfDvrChanged> changed = held.query<IfDvrChanged>()) {
        requestServer(changed.get());
    }
    // Every notification of the list reaches the subscribers of "object.dvrController".
    if (m_service && m_proxy && m_proxy->isConnected())
        m_service->post(msg);
}

void QDvrController::requestTree()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!Q_ASSERTL(m_dvrManager) || !m_dvrManager->isConnected())
        return;
    if (m_treeCmd) {
        m_callbacks->disconnect(m_treeCmd->notifier());
        m_treeCmd->cancel();
        m_treeCmd.reset();
    }
    m_treeCmd = qCreateMessage<IfDvrGetTree>(m_app);
    if (!m_treeCmd)
        return;
    m_callbacks->connectEmpty(m_treeCmd->notifier(), this, &QDvrController::onTreeDone);
    m_dvrManager->send(m_treeCmd.get());
}

void QDvrController::requestList()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!Q_ASSERTL(m_dvrManager) || !m_dvrManager->isConnected())
        return;
    if (m_listCmd) {
        m_callbacks->disconnect(m_listCmd->notifier());
        m_listCmd->cancel();
        m_listCmd.reset();
    }
    m_listCmd = qCreateMessage<IfDvrGetList>(m_app);
    if (!m_listCmd)
        return;
    m_callbacks->connectEmpty(m_listCmd->notifier(), this, &QDvrController::onListDone);
    m_dvrManager->send(m_listCmd.get());
}

void QDvrController::onTreeDone()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_treeCmd)
        return;
    if (m_treeCmd->isSuccess())
        m_tree = m_treeCmd->res().dvrTree;
    if (m_treeCmd->isFinished()) {
        m_callbacks->disconnect(m_treeCmd->notifier());
        m_treeCmd.reset();
    }
}

void QDvrController::onListDone()
{
    bool refreshed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        Q_ASSERTL(m_listCmd && m_listCmd->isFinished());
        if (!m_listCmd)
            return;
        if (m_listCmd->isSuccess()) {
            m_servers.clear();
            m_serverItems.clear();
            for (const QDvrInfo& entry : m_listCmd->res().dvrList)
                updateServer(entry);
            m_alarms.clear();
            for (const QDvrLastAlarm& entry : m_listCmd->res().alarmList)
                m_alarms.insert(entry.alarmId, entry);
            if (m_connectionManager)
                m_connectionManager->apply();
            refreshed = true;
        }
        if (m_listCmd->isFinished()) {
            m_callbacks->disconnect(m_listCmd->notifier());
            m_listCmd.reset();
        }
    }
    if (refreshed)
        m_listNotifier.notify(nullptr, 0);
}

void QDvrController::updateServer(const QDvrInfo& entry)
{
    m_servers.insert(entry.dvrId, entry);
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    IfDeviceInfo* created = nullptr;
    if (!devices || !devices->createDetachedDevice(entry.dvrId, &created) || !created)
        return;
    const QIfPtr<IfDeviceInfo> description = QIfPtr<IfDeviceInfo>::adopt(created);
    if (!description->loadSchema(entry.schema))
        return;
    ChildDevices& children = m_serverItems[entry.dvrId];
    children.clear();
    for (const QString& childId : description->children()) {
        IfDeviceInfo* child = nullptr;
        if (description->child(childId, &child) && child)
            children.append({ childId, QIfPtr<IfDeviceInfo>::adopt(child) });
    }
}

void QDvrController::requestServer(IfDvrChanged* changed)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!Q_ASSERTL(m_dvrManager) || !m_dvrManager->isConnected())
        return;
    const QString dvrId = changed->data().dvrId;
    m_pendingChanges.insert(dvrId, QIfPtr<IfDvrChanged>(changed));
    if (const QIfPtr<IfDvrGet> previous = m_getCmds.take(dvrId)) {
        m_callbacks->disconnect(previous->notifier());
        previous->cancel();
    }
    const QIfPtr<IfDvrGet> cmd = qCreateMessage<IfDvrGet>(m_app);
    if (!cmd)
        return;
    cmd->req().dvrId = dvrId;
    m_getCmds.insert(dvrId, cmd);
    m_callbacks->connectEmpty(cmd->notifier(), this, &QDvrController::onServerDone, dvrId);
    m_dvrManager->send(cmd.get());
}

void QDvrController::onServerDone(QString id)
{
    QIfPtr<IfDvrChanged> taken;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        Q_ASSERTL(m_getCmds.contains(id) && m_getCmds[id]->isFinished());
        const QIfPtr<IfDvrGet> cmd = m_getCmds.value(id);
        if (!cmd)
            return;
        if (cmd->isSuccess()) {
            updateServer(cmd->res().dvr);
            m_alarms.insert(cmd->res().alarm.alarmId, cmd->res().alarm);
            taken = m_pendingChanges.take(id);
        }
        if (cmd->isFinished()) {
            m_callbacks->disconnect(cmd->notifier());
            m_getCmds.remove(id);
        }
    }
    if (taken)
        m_serverNotifier.notify(taken.get(), 0);
}

QString QDvrController::tree(int flags)
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    const auto available = [devices](const QString& id) { return devices && devices->isDeviceEnabled(id); };
    QDomDocument document;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (flags == LocalRecordingServer && !available(QStringLiteral("kols")))
            return m_tree;
        // A tree from the central server keeps to the bounds of the tree document; a text refused
        // there gives what an unparsable one gives.
        QDvrTree bounded;
        if (!bounded.load(m_tree) || !document.setContent(m_tree, false))
            return QString();
    }
    QDomElement root = document.firstChildElement();
    if (root.isNull())
        return QString();
    const auto addTop = [&](const QString& text, const QString& icon, const QString& object) {
        QDomElement item = document.createElement(kItem);
        item.setAttribute(kText, text);
        item.setAttribute(kIcon, icon);
        item.setAttribute(kObject, object);
        root.insertBefore(item, root.firstChild());
    };
    if ((flags & CentralServerItem) && available(kCentralServer))
        addTop(tr("Hux VUR"), QStringLiteral("central"), kCentralServer);
    if ((flags & Workstation) && available(QStringLiteral("hux")))
        addTop(tr("Hux"), QStringLiteral("hux"), QStringLiteral("hux"));
    if ((flags & LocalRecordingServer) && available(QStringLiteral("kols")))
        addTop(devices->deviceText(QStringLiteral("kols")), QStringLiteral("kols"), QStringLiteral("kols"));
    if (flags & ServerChannels)
        fillServerItems(root);
    return document.toString(1);
}

void QDvrController::fillServerItems(QDomElement& element)
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.hasAttribute(kGroup)) {
            fillServerItems(child);
            continue;
        }
        const QString id = child.attribute(kObject);
        if (devices && devices->updateTreeItem(id, child))
            continue;
        ChildDevices children;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            children = m_serverItems.value(id);
        }
        for (const auto& entry : qAsConst(children)) {
            QDomElement item = element.ownerDocument().createElement(kItem);
            item.setAttribute(kText, entry.second->name());
            item.setAttribute(kIcon, entry.second->iconName());
            item.setAttribute(kObject, entry.second->id());
            child.appendChild(item);
        }
    }
}

QStringList QDvrController::serverIds()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_servers.keys();
}

bool QDvrController::hasServer(const QString& dvrId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_servers.contains(dvrId);
}

QDvrInfo QDvrController::server(const QString& dvrId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_servers.value(dvrId, m_emptyServer);
}

QString QDvrController::schema(const QString& id)
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (devices && devices->isDeviceEnabled(id)) {
        IfDeviceInfo* found = nullptr;
        if (devices->device(id, &found) && found)
            return QIfPtr<IfDeviceInfo>::adopt(found)->schema();
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_servers.constFind(id);
    if (it != m_servers.constEnd())
        return it->schema;
    if (isSubdevice(id)) {
        for (const auto& entry : m_serverItems.value(subdeviceParent(id)))
            if (entry.first == id)
                return entry.second->schema();
    }
    return QString();
}

QKolsServerAddress QDvrController::connectionInfo(const QString& dvrId, int kind)
{
    QKolsServerAddress result;
    result.port = 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_servers.constFind(dvrId);
    if (it == m_servers.constEnd())
        return result;
    const QDvrInfo& entry = *it;
    if (entry.type == 2) {
        // The central server's own entry: its command port whatever the kind.
        result.address = entry.address;
        result.port = entry.port;
        result.login = entry.adminLogin;
        result.password = entry.adminPassword;
        return result;
    }
    if (m_relayHost.isEmpty()) {
        result.address = entry.address;
        switch (kind) {
        case 1:
            result.port = entry.port;
            break;
        case 2:
        case 3:
            result.port = entry.port + 1;
            break;
        case 4:
            result.port = entry.backupPort;
            break;
        default:
            result.port = 0;
            break;
        }
        const bool ownAccount = entry.type == 0 && !m_login.isEmpty() && !m_password.isEmpty();
        result.login = ownAccount ? m_login : entry.adminLogin;
        result.password = ownAccount ? m_password : entry.adminPassword;
        return result;
    }
    result.address = makeRelayAddress(m_relayHost, dvrId, quint32(kind));
    result.port = m_relayPort;
    result.login = m_login;
    result.password = m_password;
    return result;
}

QDvrLastAlarm QDvrController::alarm(qint64 alarmId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_alarms.value(alarmId, QDvrLastAlarm());
}

bool QDvrController::sendCmd(IfCmdBase* cmd)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_dvrManager || !cmd)
        return false;
    m_dvrManager->send(cmd);
    return true;
}

void QDvrController::getServersToConnect(int, IfDvrGetServersToConnect* cmd)
{
    if (!m_connectionManager) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    cmd->res().dvrIds = m_connectionManager->connectedIds();
    cmd->setResult(true);
}

void QDvrController::setServersToConnect(int, IfDvrSetServersToConnect* cmd)
{
    if (!m_connectionManager) {
        cmd->setError(IfCmdBase::NotSupported);
        return;
    }
    // A choice its file cannot keep is refused and not pushed: the connections stay as they are.
    QString refusal;
    if (!m_connectionManager->setServersToConnect(cmd->req().dvrIds, &refusal)) {
        cmd->setError(IfCmdBase::Failed, refusal);
        return;
    }
    cmd->setResult(true);
    m_connectionManager->apply();
}

// The central server runs what it gets under the operator's own account, so a peer's command goes
// on only when the peer may give it here: administrators edit and read, the holders of
// "DvrConfirmAlarm" confirm. Reads are answered whole there, the servers' accounts included, and the
// peer's rights here say nothing of the central server's servers: nobody else reads.
bool QDvrController::mayForward(IfCmd* cmd) const
{
    if (m_localSource || qIsLocalMessage(cmd))
        return true;
    IfUserEx* user = nullptr;
    IfUnknownObject* sender = cmd->user();
    if (!sender || !sender->queryInterface(IfUserEx::IID, reinterpret_cast<void**>(&user)) || !user)
        return false;
    const QIfPtr<IfUserEx> held = QIfPtr<IfUserEx>::adopt(user);
    if (held->isAdmin(m_localDeviceId))
        return true;
    if (isA<IfDvrConfirmAlarm>(cmd))
        return held->hasRight(m_localDeviceId, QStringLiteral("DvrConfirmAlarm"), -1);
    return false;
}

void QDvrController::otherCmd(int, IfCmdBase* cmdBase)
{
    IfCmd* cmd = nullptr;
    if (!Q_VERIFYL(cmdBase->query(&cmd)))
        return;
    const QIfPtr<IfCmd> held = QIfPtr<IfCmd>::adopt(cmd);
    bool allowed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        allowed = mayForward(cmd);
    }
    if (!allowed) {
        cmd->setError(IfCmdBase::PermissionDenied);
        return;
    }
    // With no list bound nobody would ever answer the command.
    if (!sendCmd(cmd))
        cmd->setError(IfCmdBase::NoObject);
}
