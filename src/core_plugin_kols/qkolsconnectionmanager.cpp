#include "qkolsconnectionmanager.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "qkolscmdclient.h"
#include "qkolsconnection.h"
#include "callbacks/qobjectproxyobserver.h"
#include "auth/qpasswordscramble.h"
#include "auth/qrelayaddress.h"
#include "texts/qportnumber.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSet>

#include <algorithm>

namespace {

const QString kConfigItem = QStringLiteral("object.KolsConnectionManager");

QString madeId(qint64 number) { return QStringLiteral("kols.%1").arg(number, 3, 10, QLatin1Char('0')); }

bool sameAddress(const QKolsServerAddress& a, const QKolsServerAddress& b)
{
    return a.address == b.address && a.port == b.port && a.login == b.login && a.password == b.password;
}

// The stored form of a password; a value that does not unscramble was written in plain text (by
// hand, or by an older program) and is taken as it stands, to be scrambled at the next save.
QString readPassword(const QVariant& stored)
{
    const QByteArray bytes = stored.toByteArray();
    if (bytes.isEmpty())
        return QString();
    const QString clear = unscramblePassword(bytes);
    return clear.isEmpty() ? stored.toString() : clear;
}

} // namespace

QKolsConnectionManager::QKolsConnectionManager(IfApp* app, const QString& deviceId, const QKolsTiming& timing)
    : m_app(app)
    , m_deviceId(deviceId)
    , m_timing(timing)
{
}

QKolsConnectionManager::~QKolsConnectionManager()
{
    if (m_settings)
        m_settings->release();
}

void QKolsConnectionManager::init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory*)
{
    m_scheduler = scheduler;
    m_sockets = sockets;
    m_observer = std::make_unique<QObjectProxyObserver>(scheduler, m_deviceId);
    QObjectProxyObserver* o = m_observer.get();
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsGetServerStates>(this, &QKolsConnectionManager::getServerStates));
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsGetServerStates2>(this, &QKolsConnectionManager::getServerStates2));
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsGetServerState>(this, &QKolsConnectionManager::getServerState));
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsGetServerList>(this, &QKolsConnectionManager::getServerList));
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsSetServer>(this, &QKolsConnectionManager::setServer));
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsDelServer>(this, &QKolsConnectionManager::delServer));
    // From a peer these aim the workstation at any host under the operator's login, or wipe the
    // synchronised servers: administrators only.
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsConnectServer>(this, &QKolsConnectionManager::connectKolsServer));
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsCloseServer>(this, &QKolsConnectionManager::closeKolsServer));
    Q_VERIFY(o->registerHandlerForAdmin<IfKolsConnectServers>(this, &QKolsConnectionManager::connectKolsServers));
}

void QKolsConnectionManager::connect()
{
    IfSettingsManagerEx* settings = m_app ? m_app->settings() : nullptr;
    if (!m_settings && settings && !settings->group(QLatin1String(GroupName), &m_settings))
        m_settings = nullptr;
    loadServers();
    IfDeviceInfo* device = nullptr;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (!Q_VERIFY(devices && devices->device(m_deviceId, &device) && device))
        return;
    // The configuration pages open the GUI's server list of this manager on it.
    device->addConfigItem(QStringLiteral("KolsManagerConfig"), kConfigItem,
        QCoreApplication::translate("QKolsConnectionManager", "Kols manager"), QStringLiteral("config"), QString());
    Q_VERIFY(m_observer && m_observer->connectEx(m_app->objects(), device->configItemObject(kConfigItem)));
    device->release();
}

void QKolsConnectionManager::disconnect()
{
    if (m_observer)
        Q_VERIFY(m_observer->disconnect());
    for (auto& entry : m_servers)
        delete entry.second;
    m_servers.clear();
    if (IfSettings* settings = std::exchange(m_settings, nullptr))
        settings->release();
    qDeleteAll(m_synchronised);
    m_synchronised.clear();
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        dropClient(it.key(), it.value());
    m_clients.clear();
    delete std::exchange(m_dvr, nullptr);
    m_dvrId.clear();
}

void QKolsConnectionManager::exit() { m_observer.reset(); }

QStringList QKolsConnectionManager::serverIds() const
{
    QStringList ids;
    for (const auto& entry : m_servers)
        ids << entry.first;
    return ids;
}

QKolsConnection* QKolsConnectionManager::server(const QString& id) const
{
    const auto it = m_servers.find(id);
    return it == m_servers.end() ? nullptr : it->second;
}

QKolsConnection* QKolsConnectionManager::synchronised(const QString& id) const { return m_synchronised.value(id); }

QKolsCmdClient* QKolsConnectionManager::commandClient(const QString& id) const { return m_clients.value(id); }

void QKolsConnectionManager::loadServers()
{
    IfPluginManager* plugins = m_app ? m_app->plugins() : nullptr;
    // The central-server controller owns the list then and pushes it.
    if (!m_settings || (plugins && plugins->names().contains(QStringLiteral("DvrController"))))
        return;
    const QStringList ids = m_settings->value(QStringLiteral("serverIds")).toStringList();
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    for (const QString& id : ids) {
        IfSettings* sub = nullptr;
        if (id.isEmpty() || !m_settings->subgroup(id, &sub) || !sub)
            continue;
        const QIfPtr<IfSettings> group = QIfPtr<IfSettings>::adopt(sub);
        QKolsServerAddress address;
        address.address = group->value(QStringLiteral("address"), QString()).toString();
        address.port = group->value(QStringLiteral("port"), 0).toInt();
        address.login = group->value(QStringLiteral("login"), QString()).toString();
        address.password = readPassword(group->value(QStringLiteral("password")));
        IfDeviceInfo* device = nullptr;
        if (!devices || !devices->device(id, &device) || !device)
            continue;
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        QKolsConnection*& slot = m_servers[id];
        delete slot;
        slot = new QKolsConnection(device, m_app, address, m_scheduler, m_sockets, group.get(), m_timing);
    }
}

bool QKolsConnectionManager::storeServer(const QString& id, const QKolsServerAddress* address, IfCmdBase* cmd)
{
    if (!m_settings)
        return true;
    QStringList ids = serverIds();
    ids.removeAll(id);
    bool written = true;
    if (address) {
        ids << id;
        std::sort(ids.begin(), ids.end());
        // The server's own section first: one the list does not name yet is never read.
        IfSettings* sub = nullptr;
        if (m_settings->subgroup(id, &sub) && sub) {
            const QIfPtr<IfSettings> group = QIfPtr<IfSettings>::adopt(sub);
            written = QSettingsWrites::storeValues(group.get(),
                { { QStringLiteral("address"), address->address }, { QStringLiteral("login"), address->login },
                    { QStringLiteral("password"),
                        address->password.isEmpty() ? QVariant(QString())
                                                    : QVariant(scramblePassword(address->password)) },
                    { QStringLiteral("port"), address->port } });
        }
    }
    written = written && QSettingsWrites::storeValues(m_settings, { { QStringLiteral("serverIds"), ids } });
    restrictFile();
    if (!written)
        cmd->setError(IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The server list"), m_settings));
    return written;
}

void QKolsConnectionManager::saveServers()
{
    if (!m_settings)
        return;
    m_settings->setValue(QStringLiteral("serverIds"), serverIds());
    m_settings->sync();
    for (const auto& entry : m_servers) {
        IfSettings* sub = nullptr;
        if (!entry.second || !m_settings->subgroup(entry.first, &sub) || !sub)
            continue;
        const QIfPtr<IfSettings> group = QIfPtr<IfSettings>::adopt(sub);
        const QKolsServerAddress& a = entry.second->configuredServer();
        group->setValue(QStringLiteral("address"), a.address);
        group->setValue(QStringLiteral("login"), a.login);
        group->setValue(QStringLiteral("password"),
            a.password.isEmpty() ? QVariant(QString()) : QVariant(scramblePassword(a.password)));
        group->setValue(QStringLiteral("port"), a.port);
        group->sync();
    }
    restrictFile();
}

// The group keeps the servers' passwords: only its owner may read the file.
void QKolsConnectionManager::restrictFile()
{
    IfSettingsManagerEx* manager = m_app ? m_app->settings() : nullptr;
    if (!manager || manager->corePath().isEmpty())
        return;
    const QString path = manager->corePath() + QLatin1Char('/') + QLatin1String(GroupName) + QLatin1String(".ini");
    if (QFile::exists(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString QKolsConnectionManager::newServerId() const
{
    // One above the highest number after the first "." of any id, so that neither string order
    // (kols.1000 sorts before kols.999) nor an id without a number gives one that is taken.
    qint64 highest = 0;
    for (const auto& entry : m_servers) {
        const int dot = entry.first.indexOf(QLatin1Char('.'));
        bool ok = false;
        const qint64 n = dot < 0 ? 0 : entry.first.mid(dot + 1).toLongLong(&ok);
        if (ok && n > highest && n < (qint64(1) << 53))
            highest = n;
    }
    qint64 next = highest + 1;
    while (m_servers.count(madeId(next)))
        ++next;
    return madeId(next);
}

QKolsConnection* QKolsConnectionManager::createConnection(const QString& id, const QKolsServerAddress& address)
{
    IfDeviceInfo* device = nullptr;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (id.isEmpty() || !devices || !devices->device(id, &device) || !device)
        return nullptr;
    const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
    IfSettings* sub = nullptr;
    if (!Q_VERIFY(m_settings && m_settings->subgroup(id, &sub)))
        sub = nullptr;
    const QIfPtr<IfSettings> group = QIfPtr<IfSettings>::adopt(sub);
    return new QKolsConnection(device, m_app, address, m_scheduler, m_sockets, group.get(), m_timing);
}

void QKolsConnectionManager::removeDevice(const QString& id)
{
    if (IfDeviceManager* devices = m_app ? m_app->devices() : nullptr)
        devices->removeDevice(id);
}

void QKolsConnectionManager::removeSubgroup(const QString& id)
{
    if (m_settings)
        m_settings->removeSubgroup(id);
}

void QKolsConnectionManager::dropClient(const QString& id, QKolsCmdClient* client)
{
    if (IfNetworkManager* network = m_app ? m_app->network() : nullptr) {
        network->removePlugin(client);
    } else {
        client->disconnect();
        client->exit();
    }
    delete client;
    Q_UNUSED(id)
}

void QKolsConnectionManager::getServerStates(int, IfKolsGetServerStates* cmd)
{
    for (const auto& entry : m_servers)
        cmd->res().serverStates << (entry.second ? entry.second->statusText() : QString());
    cmd->setResult(true);
}

void QKolsConnectionManager::getServerStates2(int, IfKolsGetServerStates2* cmd)
{
    for (auto it = m_synchronised.cbegin(); it != m_synchronised.cend(); ++it) {
        cmd->res().ids << it.key();
        cmd->res().serverStates << it.value()->statusText();
    }
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        cmd->res().ids << it.key();
        cmd->res().serverStates << it.value()->stateText();
    }
    // The servers of the manager's own list are its connections too; an id the server list already
    // connected keeps that entry.
    for (const auto& entry : m_servers) {
        if (!entry.second || cmd->res().ids.contains(entry.first))
            continue;
        cmd->res().ids << entry.first;
        cmd->res().serverStates << entry.second->statusText();
    }
    cmd->setResult(true);
}

void QKolsConnectionManager::getServerState(int, IfKolsGetServerState* cmd)
{
    const QString& id = cmd->req().id;
    QKolsConnection* connection = id.isEmpty() ? nullptr : server(id);
    if (!connection && !id.isEmpty() && id == m_dvrId)
        connection = m_dvr;
    if (!connection) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    cmd->res().state = connection->statusText();
    cmd->setResult(true);
}

void QKolsConnectionManager::getServerList(int, IfKolsGetServerList* cmd)
{
    for (const auto& entry : m_servers) {
        cmd->res().serverIds << entry.first;
        QKolsServerAddress address = entry.second ? entry.second->configuredServer() : QKolsServerAddress();
        // The passwords stay here: they are written, never read back.
        address.password.clear();
        cmd->res().serverList.servers << address;
    }
    cmd->setResult(true);
}

void QKolsConnectionManager::setServer(int, IfKolsSetServer* cmd)
{
    QString id = cmd->req().id;
    QKolsServerAddress address = cmd->req().server;
    // A server without an address can never connect; its row would only say "Ready".
    if (address.address.trimmed().isEmpty()) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // The event socket is on the next port (through a relay on the same one).
    const QString ports = QPortNumber::refusal(
        address.port, QString(), isRelayAddress(address.address) ? QPortNumber::Max : QPortNumber::MaxPair);
    if (!ports.isEmpty()) {
        cmd->setError(IfCmdBase::InvalidArgument, ports + QLatin1Char('.'));
        return;
    }
    if (id.isEmpty()) {
        id = newServerId();
    } else if (QKolsConnection* old = server(id)) {
        // An empty password keeps the stored one (the list never shows it, so a form cannot send it
        // back), but only for the same host, port and login: sent elsewhere it would go in clear to
        // whoever the sender names.
        if (address.password.isEmpty()) {
            const QKolsServerAddress& stored = old->configuredServer();
            if (address.address != stored.address || address.port != stored.port
                || address.login != stored.login) {
                cmd->setError(IfCmdBase::InvalidArgument);
                return;
            }
            address.password = stored.password;
        }
    }
    // Stored first: a server its file cannot keep is refused, the connections left as they were.
    if (!storeServer(id, &address, cmd))
        return;
    if (QKolsConnection* old = server(id)) {
        delete old;
        m_servers[id] = nullptr;
    }
    QKolsConnection* made = createConnection(id, address);
    if (!Q_ASSERTL(made)) {
        m_servers.erase(id);
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    m_servers[id] = made;
    saveServers();
    cmd->res().serverId = id;
    cmd->setResult(true);
}

void QKolsConnectionManager::delServer(int, IfKolsDelServer* cmd)
{
    const QString id = cmd->req().serverId;
    const auto it = m_servers.find(id);
    if (it == m_servers.end()) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // The list first: a removal its file cannot keep is refused with the server still connected.
    if (!storeServer(id, nullptr, cmd))
        return;
    delete it->second;
    m_servers.erase(it);
    removeDevice(id);
    removeSubgroup(id);
    saveServers();
    cmd->setResult(true);
}

void QKolsConnectionManager::connectKolsServer(int, IfKolsConnectServer* cmd)
{
    if (cmd->req().id != m_dvrId || !m_dvr) {
        delete std::exchange(m_dvr, nullptr);
        m_dvrId = cmd->req().id;
        m_dvr = createConnection(m_dvrId, cmd->req().server);
    }
    cmd->setResult(true);
}

void QKolsConnectionManager::closeKolsServer(int, IfKolsCloseServer* cmd)
{
    if (cmd->req().id != m_dvrId) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    delete std::exchange(m_dvr, nullptr);
    m_dvrId.clear();
    cmd->setResult(true);
}

void QKolsConnectionManager::connectKolsServers(int, IfKolsConnectServers* cmd)
{
    const QStringList& ids = cmd->req().ids;
    const QList<QKolsServerAddress>& servers = cmd->req().servers;
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    for (auto it = m_synchronised.begin(); it != m_synchronised.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        removeDevice(it.key());
        removeSubgroup(it.key());
        it = m_synchronised.erase(it);
    }
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        dropClient(it.key(), it.value());
        removeDevice(it.key());
        it = m_clients.erase(it);
    }
    Q_ASSERTL(cmd->req().ids.size() == cmd->req().servers.size());
    const int n = std::min(ids.size(), servers.size());
    for (int k = 0; k < n; ++k) {
        const QString& id = ids[k];
        const QKolsServerAddress& address = servers[k];
        if (id.startsWith(QLatin1String("kols."))) {
            if (QKolsConnection* old = m_synchronised.value(id)) {
                if (!sameAddress(old->configuredServer(), address) || isRelayAddress(old->configuredServer().address)) {
                    delete old;
                    m_synchronised.remove(id);
                }
            }
            if (!m_synchronised.contains(id))
                if (QKolsConnection* made = createConnection(id, address))
                    m_synchronised.insert(id, made);
        } else if (!id.isEmpty()) {
            if (QKolsCmdClient* client = m_clients.value(id)) {
                if (!sameAddress(client->serverAddress(), address))
                    client->setServerAddress(address);
                continue;
            }
            auto* client = new QKolsCmdClient(m_app, id, address);
            m_clients.insert(id, client);
            if (IfNetworkManager* network = m_app ? m_app->network() : nullptr) {
                network->addPlugin(client);
            } else {
                client->init(m_scheduler, m_sockets, nullptr);
                client->connect();
            }
        }
    }
    cmd->setResult(true);
}
