#include "fakedevicemanager.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"

#include <QtCore/QXmlStreamReader>

namespace {

bool readDescription(QXmlStreamReader& xml, FakeDevice::Description& out)
{
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("config")) {
            out.configs.append(attributes.value(QLatin1String("object")).toString());
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("channel")) {
            const QString type = attributes.value(QLatin1String("type")).toString();
            bool ok = false;
            const int number = attributes.value(QLatin1String("number")).toInt(&ok);
            if (type.isEmpty() || !ok || number < 0 || number > 4095)
                return false;
            QBitArray& bits = out.masks[type];
            if (bits.size() <= number)
                bits.resize(number + 1);
            bits.setBit(number);
            const QString views = attributes.value(QLatin1String("views")).toString();
            if (!views.isEmpty())
                out.views[qMakePair(type, number)] = views.split(QLatin1Char(','));
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("child")) {
            const QString name = attributes.value(QLatin1String("name")).toString();
            if (name.isEmpty() || name.contains(QLatin1Char('.')))
                return false;
            if (!readDescription(xml, out.children[name]))
                return false;
        } else {
            xml.skipCurrentElement();
        }
    }
    return !xml.hasError();
}

// The part of a sub-device identifier from its third section on; empty for other identifiers.
QString subdevicePart(const QString& id)
{
    if (!isSubdevice(id))
        return QString();
    return id.section(QLatin1Char('.'), 2);
}

template <class Info> QString moveToDevice(Info& info, const QString& newDevice)
{
    const QString part = subdevicePart(info.device);
    if (part.isEmpty() || isSubdevice(newDevice))
        info.device = newDevice;
    else
        info.device.replace(part, newDevice);
    return info.name();
}

} // namespace

FakeDevice::FakeDevice(FakeDeviceManager* manager, const QString& id)
    : m_manager(manager)
    , m_id(id)
{
}

FakeDevice::~FakeDevice() = default;

bool FakeDevice::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfDeviceInfo, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

void FakeDevice::setOnline(bool online)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_online == online)
            return;
        m_online = online;
        if (online)
            ++m_onlineCount;
        else
            m_description = Description();
    }
    m_notify.notify(this, 1);
    if (m_manager)
        m_manager->deviceOnlineChanged(this);
}

bool FakeDevice::isOnline() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_online;
}

void FakeDevice::setAlias(const QString& alias)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_alias = alias;
}

QString FakeDevice::alias() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_alias.isEmpty() ? m_id : m_alias;
}

QStringList FakeDevice::children() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    QStringList ids;
    for (const auto& entry : m_children)
        ids.append(entry.first);
    return ids;
}

bool FakeDevice::child(const QString& childId, IfDeviceInfo** out)
{
    if (!out)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_children.find(childId);
    if (it == m_children.end())
        return false;
    *out = it->second.get();
    (*out)->addRef();
    return true;
}

void FakeDevice::removeChild(const QString& childId)
{
    QIfPtr<FakeDevice> removed;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_children.find(childId);
    if (it == m_children.end())
        return;
    removed = it->second;
    m_children.erase(it);
}

QBitArray FakeDevice::mask(const QString& type, int, int) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_description.masks.value(type);
}

QStringList FakeDevice::itemConfigViews(const QString& type, int item) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_description.views.value(qMakePair(type, item));
}

void FakeDevice::setItemConfigViews(const QString& type, int item, const QStringList& views)
{
    if (item < 0 || item > 4095)
        return;
    QStringList unique = views;
    unique.removeDuplicates();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_description.views[qMakePair(type, item)] = unique;
}

QString FakeDevice::configItemObject(const QString& object) const
{
    return QConfigItemInfo(object, m_id).name();
}

QString FakeDevice::channelObject(const QString& type, int item, int archiveIndex) const
{
    return QChannelInfo(m_id, type, item, archiveIndex).name();
}

QStringList FakeDevice::allObjects(bool withChildren) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    QStringList names;
    for (const QString& object : m_description.configs)
        if (!object.isEmpty())
            names.append(configItemObject(object));
    names.removeDuplicates();
    for (auto it = m_description.masks.cbegin(); it != m_description.masks.cend(); ++it)
        for (int number = 0; number < it.value().size(); ++number)
            if (it.value().testBit(number))
                names.append(channelObject(it.key(), number));
    if (withChildren)
        for (const auto& entry : m_children)
            names += entry.second->allObjects(false);
    return names;
}

bool FakeDevice::loadSchema(const QString& schema)
{
    QXmlStreamReader xml(schema);
    Description description;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("device"))
        return false;
    // The document names the device, as the real one does: no name in it, no name.
    const QString name = xml.attributes().value(QLatin1String("name")).toString();
    if (!readDescription(xml, description))
        return false;
    apply(description, schema);
    setName(name);
    return true;
}

void FakeDevice::apply(const Description& description, const QString& schema)
{
    // Children come from the manager outside this device's lock: the manager never calls a device
    // while it holds its own.
    std::map<QString, QIfPtr<FakeDevice>> children;
    for (auto it = description.children.cbegin(); it != description.children.cend(); ++it) {
        const QString childId = subdeviceId(it.key(), m_id);
        QIfPtr<FakeDevice> child = m_manager ? m_manager->find(childId) : QIfPtr<FakeDevice>();
        if (!child && m_manager) {
            IfDeviceInfo* created = nullptr;
            m_manager->device(childId, &created);
            QIfPtr<IfDeviceInfo>::adopt(created);
            child = m_manager->find(childId);
        }
        if (!child) {
            const QIfPtr<FakeDevice> old = [&] {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                const auto found = m_children.find(childId);
                return found == m_children.end() ? QIfPtr<FakeDevice>() : found->second;
            }();
            child = old ? old : QIfPtr<FakeDevice>(new FakeDevice(nullptr, childId));
        }
        child->apply(it.value(), QString());
        children[childId] = child;
    }
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        changed = m_schema != schema;
        m_schema = schema;
        Description own = description;
        own.children.clear();
        m_description = own;
        m_children.swap(children);
    }
    children.clear();
    if (changed)
        m_notify.notify(this, 0x10);
}

QString FakeDevice::schema() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_schema;
}

void FakeDevice::setName(const QString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_name = name;
}

QString FakeDevice::name() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_name;
}

void FakeDevice::setChannelName(const QString& type, int number, const QString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_channelNames[qMakePair(type, number)] = name;
}

QString FakeDevice::channelName(const QString& type, int number) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_channelNames.value(qMakePair(type, number));
}

int FakeDevice::onlineCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_onlineCount;
}

bool FakeDeviceManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfDeviceManager, IfUnknownInterface>(this, iid, out);
}

bool FakeDeviceManager::createDetachedDevice(const QString& deviceId, IfDeviceInfo** out)
{
    if (!out)
        return false;
    *out = new FakeDevice(nullptr, deviceId);
    (*out)->addRef();
    return true;
}

bool FakeDeviceManager::device(const QString& deviceId, IfDeviceInfo** out)
{
    if (deviceId.isEmpty() || !out)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    QIfPtr<FakeDevice>& entry = m_devices[deviceId];
    if (!entry)
        entry.reset(new FakeDevice(this, deviceId));
    *out = entry.get();
    (*out)->addRef();
    return true;
}

void FakeDeviceManager::removeDevice(const QString& deviceId)
{
    QIfPtr<FakeDevice> removed;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_devices.find(deviceId);
    if (it != m_devices.end()) {
        removed = it->second;
        m_devices.erase(it);
    }
    m_removed.append(deviceId);
}

QString FakeDeviceManager::deviceText(const QString& deviceId) const
{
    const QIfPtr<FakeDevice> found = find(deviceId);
    return found ? found->name() : QString();
}

QString FakeDeviceManager::channelName(const QString& deviceId, const QString& type, int number) const
{
    const QIfPtr<FakeDevice> found = find(deviceId);
    return found ? found->channelName(type, number) : QString();
}

QChannelInfo FakeDeviceManager::channelInfo(const QString& name) const { return QChannelInfo(name); }

QString FakeDeviceManager::objectForDevice(const QString& name, const QString& newDevice) const
{
    if (newDevice.isEmpty())
        return QString();
    QChannelInfo channel(name);
    if (channel.isValid())
        return moveToDevice(channel, newDevice);
    QConfigItemInfo item(name);
    if (item.isValid())
        return moveToDevice(item, newDevice);
    return QString();
}

QString FakeDeviceManager::schemaForUser(
    const QString& deviceId, const QString& schema, IfUnknownObject* user)
{
    SchemaFilter filter;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        filter = m_filter;
    }
    return filter ? filter(deviceId, schema, user) : schema;
}

bool FakeDeviceManager::objectTree(const QString&, const QString&, QDomElement&, int) { return false; }

QIfPtr<FakeDevice> FakeDeviceManager::find(const QString& deviceId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_devices.find(deviceId);
    return it == m_devices.end() ? QIfPtr<FakeDevice>() : it->second;
}

bool FakeDeviceManager::contains(const QString& deviceId) const { return bool(find(deviceId)); }

QStringList FakeDeviceManager::enabledDevices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList ids;
    for (const auto& entry : m_devices)
        if (entry.second->isOnline())
            ids << entry.first;
    return ids;
}

QStringList FakeDeviceManager::deviceIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList ids;
    for (const auto& entry : m_devices)
        ids.append(entry.first);
    return ids;
}

QStringList FakeDeviceManager::removed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_removed;
}

void FakeDeviceManager::setSchemaFilter(SchemaFilter filter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filter = std::move(filter);
}
