#include "devices/qdeviceclient.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QSet>

namespace {
const QString KolsCameraConfig = QStringLiteral("KolsCameraConfig");
}

QDeviceClient::Proxy::Proxy() = default;
QDeviceClient::Proxy::Proxy(Proxy&& other) noexcept
    : localName(std::move(other.localName))
    , observer(std::move(other.observer))
    , object(std::exchange(other.object, nullptr))
{
}
QDeviceClient::Proxy& QDeviceClient::Proxy::operator=(Proxy&& other) noexcept
{
    if (this != &other) {
        // The old observer lets go of its object before the old reference is dropped.
        observer = std::move(other.observer);
        if (object)
            object->release();
        object = std::exchange(other.object, nullptr);
        localName = std::move(other.localName);
    }
    return *this;
}
QDeviceClient::Proxy::~Proxy()
{
    observer.reset();
    if (object)
        object->release();
}

QDeviceClient::QDeviceClient(IfApp* app, const QString& id, const QString& deviceId,
    QDeviceClientObserver* observer, IfTaskQueue* queue)
    : m_app(app)
    , m_id(id)
    , m_deviceId(deviceId)
    , m_observer(observer)
    , m_queue(queue)
    , m_refreshTask(queue)
{
    Q_ASSERTL(queue);
    m_refreshTask.set(this, &QDeviceClient::refresh);
    if (m_app && m_app->devices()) {
        // clang-format off
        Q_VERIFYL(m_app->devices()->device(m_deviceId+m_id, &m_device));
        // clang-format on
    } else {
        Q_ASSERTL(m_app && m_app->devices());
    }
    if (m_device)
        m_device->setAlias(m_deviceId);
}

QDeviceClient::~QDeviceClient()
{
    m_refreshTask.cancel();
    m_pending.clear();
    m_proxies.clear();
    if (m_device)
        std::exchange(m_device, nullptr)->release();
}

void QDeviceClient::update(const QString& schema)
{
    if (schema.isEmpty()) {
        clear();
        return;
    }
    IfDeviceInfo* localDevice = m_device;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (!localDevice || !devices)
        return;

    const QStringList oldChildren = localDevice->children();
    QSet<QString> remembered(oldChildren.cbegin(), oldChildren.cend());
    const QStringList oldObjectList = localDevice->allObjects(true);

    // A document that names the device names the mirror; one that does not leaves it the name it
    // was given here (the server list's, the profile's): a peer sends its document again whenever its
    // device changes, and the central server's names no device.
    const QString localName = localDevice->name();
    Q_VERIFYL(localDevice->loadSchema(schema));
    if (localDevice->name().isEmpty() && !localName.isEmpty())
        localDevice->setName(localName);
    localDevice->setOnline(true);

    // The children learn their identifiers at the peer, so that their objects map to the peer's names.
    for (const QString& childDeviceId : localDevice->children()) {
        IfDeviceInfo* child = nullptr;
        if (Q_VERIFYL(localDevice->child(childDeviceId, &child)) && child) {
            child->setAlias(subdeviceId(subdeviceName(childDeviceId), localDevice->alias()));
            child->setOnline(true);
            child->release();
        }
        remembered.remove(childDeviceId);
    }
    for (const QString& gone : qAsConst(remembered)) {
        localDevice->removeChild(gone);
        devices->removeDevice(gone);
    }

    QStringList newObjectList = localDevice->allObjects(true);
    Q_VERIFY(newObjectList.removeDuplicates() == 0);
    for (const QString& old : oldObjectList) {
        if (newObjectList.removeOne(old))
            continue;
        removeProxy(peerName(old));
    }
    for (const QString& localObjectId : qAsConst(newObjectList))
        createProxy(localObjectId);

    applyConfigItems();
    m_refreshTask.queue();
}

void QDeviceClient::clear()
{
    m_pending.clear();
    m_proxies.clear();
    if (!m_device)
        return;
    const QStringList children = m_device->children();
    m_device->setOnline(false);
    if (!m_app || !m_app->devices())
        return;
    for (const QString& childId : children) {
        IfDeviceInfo* device = nullptr;
        if (Q_VERIFYL(m_app->devices()->device(childId, &device)) && device) {
            device->setOnline(false);
            device->release();
        }
    }
}

void QDeviceClient::addConfigItem(const QString& type, const QString& item)
{
    m_configItems[type].append(item);
}

void QDeviceClient::setChannelTypes(const QStringList& prefixes)
{
    m_excludedPrefixes.clear();
    for (const QString& prefix : prefixes)
        addExcludedPrefix(prefix);
}

void QDeviceClient::addExcludedPrefix(const QString& prefix)
{
    m_excludedPrefixes.append(prefix);
    for (auto it = m_proxies.begin(); it != m_proxies.end();) {
        if (it->first.startsWith(prefix))
            it = m_proxies.erase(it);
        else
            ++it;
    }
}

void QDeviceClient::post(const QString& name, IfMsgBase* message)
{
    if (!message)
        return;
    // Only the peer posts here, and whatever comes from a peer carries its connection's user.
    if (!message->user()) {
        Q_ASSERTL(message->user());
        message->setError(IfCmdBase::PermissionDenied);
        return;
    }
    const auto it = m_proxies.find(name);
    if (it == m_proxies.end()) {
        message->cancel();
        return;
    }
    IfMsg* notification = nullptr;
    if (message->isCommand() || !message->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&notification))
        || !notification) {
        // Sending it to the mirror would hand it straight back to this client and to the peer.
        message->setError(IfCmdBase::NotSupported);
        return;
    }
    const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(notification);
    if (it->second.object)
        it->second.object->post(notification);
}

QStringList QDeviceClient::objectNames() const
{
    QStringList names;
    for (const auto& entry : m_proxies)
        names.append(entry.first);
    return names;
}

bool QDeviceClient::hasObject(const QString& name) const { return m_proxies.find(name) != m_proxies.end(); }

QString QDeviceClient::localName(const QString& name) const
{
    const auto it = m_proxies.find(name);
    return it == m_proxies.end() ? QString() : it->second.localName;
}

void QDeviceClient::msgFromObject(QString name, IfMsgBase* message)
{
    IfMsg* notification = nullptr;
    if (!message || !message->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&notification))
        || !notification)
        return;
    const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(notification);
    if (m_observer && !name.isEmpty())
        m_observer->forwardMsg(this, name, notification);
}

void QDeviceClient::cmdFromObject(QString name, IfCmdBase* command)
{
    if (!command)
        return;
    if (!name.isEmpty() && m_observer) {
        m_observer->forwardCmd(this, name, command);
        return;
    }
    // Nobody would ever answer it: the sender must not wait for ever.
    command->setError(IfCmdBase::CommunicationError);
}

void QDeviceClient::refresh()
{
    // One name at a time: a refresh may run handlers that change the table.
    while (!m_pending.isEmpty()) {
        const QString name = m_pending.takeFirst();
        const auto it = m_proxies.find(name);
        if (it != m_proxies.end() && it->second.observer && it->second.object)
            it->second.object->initState();
    }
}

void QDeviceClient::createProxy(const QString& localObjectId)
{
    const QString name = peerName(localObjectId);
    if (name.isEmpty() || isExcluded(name))
        return;
    // A proxy of the same name lets go of its object before the new one binds to it.
    removeProxy(name);

    Proxy entry;
    entry.localName = localObjectId;
    // No device: the mirror's children publish objects of their own devices.
    entry.observer = std::make_unique<QObjectProxyObserverT<QString>>(m_queue, QString(), name);
    QObjectProxyObserverT<QString>* proxyObserver = entry.observer.get();
    Q_VERIFYL(proxyObserver->registerHandler(this, &QDeviceClient::msgFromObject));
    Q_VERIFYL(proxyObserver->registerHandler(this, &QDeviceClient::cmdFromObject));

    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (!proxyObserver->connectEx(objects, localObjectId)) {
        if (m_app && m_app->log())
            m_app->log()->warning(QStringLiteral("Can't connect to proxy '%1'").arg(localObjectId),
                QStringLiteral("QDeviceClient"), QStringLiteral("Core"));
    }
    if (objects)
        objects->object(localObjectId, IfObjectProxy::IID, reinterpret_cast<void**>(&entry.object));

    m_proxies[name] = std::move(entry);
    m_pending.append(name);
}

void QDeviceClient::removeProxy(const QString& name)
{
    if (!name.isEmpty())
        m_proxies.erase(name);
}

void QDeviceClient::applyConfigItems()
{
    if (!m_device)
        return;
    for (auto it = m_configItems.cbegin(); it != m_configItems.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const QBitArray channels = m_device->mask(it.key(), 3, -1);
        for (int number = 0; number < channels.size(); ++number) {
            if (!channels.testBit(number))
                continue;
            QStringList views = m_device->itemConfigViews(it.key(), number) + it.value();
            views.removeDuplicates();
            views.removeAll(KolsCameraConfig);
            m_device->setItemConfigViews(it.key(), number, views);
        }
    }
}

bool QDeviceClient::isExcluded(const QString& name) const
{
    for (const QString& prefix : m_excludedPrefixes)
        if (name.startsWith(prefix))
            return true;
    return false;
}

QString QDeviceClient::peerName(const QString& localName) const
{
    if (!m_app || !m_app->devices())
        return QString();
    return m_app->devices()->objectForDevice(localName, m_deviceId);
}
