#include "devices/qdeviceserver.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qmsgorigin.h"

#include <QtCore/QStringList>

QDeviceServer::Published::Published() = default;
QDeviceServer::Published::Published(Published&& other) noexcept
    : proxy(std::exchange(other.proxy, nullptr))
    , subscriber(std::move(other.subscriber))
{
}
QDeviceServer::Published& QDeviceServer::Published::operator=(Published&& other) noexcept
{
    if (this != &other) {
        if (proxy)
            proxy->release();
        proxy = std::exchange(other.proxy, nullptr);
        subscriber = std::move(other.subscriber);
    }
    return *this;
}
QDeviceServer::Published::~Published()
{
    if (proxy)
        proxy->release();
}

QDeviceServer::QDeviceServer(
    QDeviceServerObserver* observer, IfDeviceInfo* device, IfApp* app, IfTaskQueue* queue)
    : m_app(app)
    , m_objects(app ? app->objects() : nullptr)
    , m_device(device)
    , m_deviceCallback(queue)
    , m_msgCallback(queue)
    , m_observer(observer)
    , m_queue(queue)
{
    Q_ASSERTL(queue);
    Q_ASSERTL(device);
    if (m_device) {
        m_device->addRef();
        // The device announces itself as the sender of its changes: a change of its schema reloads.
        m_deviceCallback.connect(m_device->notifier(), this, &QDeviceServer::deviceChanged);
        loadSchema(m_device->id(), m_device->schema());
    }
    if (m_observer)
        m_observer->schemaChanged(this);
}

QDeviceServer::~QDeviceServer()
{
    m_deviceCallback.disconnectAll();
    m_msgCallback.disconnectAll();
    std::map<QString, Published> published;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        published.swap(m_published);
    }
    published.clear();
    if (m_device)
        std::exchange(m_device, nullptr)->release();
}

void QDeviceServer::loadSchema(const QString& deviceId, const QString& schema)
{
    IfDeviceInfo* device = nullptr;
    if (m_app && m_app->devices()) {
        Q_VERIFYL(m_app->devices()->createDetachedDevice(deviceId, &device));
    } else {
        Q_ASSERTL(m_app && m_app->devices());
    }
    QStringList objectList;
    if (device) {
        Q_VERIFYL(device->loadSchema(schema));
        objectList = device->allObjects(true);
        device->release();
    }
    Q_VERIFY(objectList.removeDuplicates() == 0);

    // The table is built anew: a name the schema no longer lists must not reach its old object.
    m_msgCallback.disconnectAll();
    std::map<QString, Published> published;
    for (const QString& name : qAsConst(objectList)) {
        IfObjectProxy* proxy = nullptr;
        if (!m_objects || !m_objects->object(name, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy))
            || !proxy) {
            Q_ASSERTL(false);
            continue;
        }
        Published entry;
        entry.proxy = proxy;
        entry.subscriber = std::make_unique<Subscriber>(this, name);
        m_msgCallback.connect(proxy->messageNotify(), entry.subscriber.get(), &Subscriber::onMessage);
        published[name] = std::move(entry);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_published.swap(published);
        m_schema = schema;
        m_deviceId = deviceId;
    }
    // The old entries go outside the lock; their subscriptions were dropped above.
    published.clear();
}

void QDeviceServer::post(const QString& name, IfMsgBase* message)
{
    if (!message)
        return;
    // Clients reach the server only through their connections, which stamp their user: a message
    // without one would pass every access check of the object.
    if (!message->user()) {
        Q_ASSERTL(message->user());
        message->setError(IfCmdBase::PermissionDenied);
        return;
    }
    QIfPtr<IfObjectProxy> proxy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_published.find(name);
        if (it != m_published.end())
            proxy.reset(it->second.proxy);
    }
    if (!proxy) {
        message->setError(IfCmdBase::NoObject);
        if (m_app && m_app->log())
            m_app->log()->info(name, QString(), QStringLiteral("Core"));
        return;
    }
    proxy->send(message);
}

QString QDeviceServer::schemaFor(const QPeerUser& user) const
{
    if (!user.isValid() || !m_app || !m_app->devices())
        return QString();
    QString deviceId;
    QString schema;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        deviceId = m_deviceId;
        schema = m_schema;
    }
    return m_app->devices()->schemaForUser(deviceId, schema, user.get());
}

QString QDeviceServer::schema() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schema;
}

QString QDeviceServer::deviceId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceId;
}

QStringList QDeviceServer::objectNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList names;
    for (const auto& entry : m_published)
        names.append(entry.first);
    return names;
}

void QDeviceServer::deviceChanged(IfDeviceInfo* device, int)
{
    if (device == m_device)
        reload();
}

void QDeviceServer::reload()
{
    if (!m_device)
        return;
    m_msgCallback.disconnectAll();
    loadSchema(deviceId(), m_device->schema());
    if (m_observer)
        m_observer->schemaChanged(this);
}

void QDeviceServer::msgFromObject(const QString& name, IfUnknownObject* message)
{
    IfMsg* notification = nullptr;
    if (message && message->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&notification))
        && notification) {
        const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(notification);
        if (m_observer) {
            m_observer->msgFromObject(this, name, notification);
            return;
        }
    }
    Q_ASSERTL(false);
}
