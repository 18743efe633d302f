#include "devices/qdevicemanager.h"

#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "devices/qdeviceinfo.h"
#include "devices/qdeviceschema.h"

#include <QtXml/QDomDocument>

namespace {

const QString objectAttr() { return QStringLiteral("object"); }

QDomElement makeItem(QDomDocument document, const QIfPtr<IfDeviceInfo>& device)
{
    QDomElement item = document.createElement(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("text"), device->name());
    item.setAttribute(QStringLiteral("icon"), device->iconName());
    item.setAttribute(objectAttr(), device->id());
    return item;
}

QList<QDomElement> childElements(const QDomElement& node)
{
    QList<QDomElement> list;
    for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        list.append(e);
    return list;
}

// The device part of a channel or configuration-item address moved to another device.
QString movedDevice(const QString& device, const QString& newDevice)
{
    const QString part = QDeviceManager::subdevicePart(device);
    if (part.isEmpty() || !isSubdevice(device) || isSubdevice(newDevice))
        return newDevice;
    QString moved = device;
    moved.replace(part, newDevice);
    return moved;
}

} // namespace

QDeviceManager::QDeviceManager(IfTaskScheduler* scheduler, IfObjectManager* objects, IfPluginManager* plugins)
    : m_scheduler(scheduler)
    , m_objects(objects)
    , m_plugins(plugins)
{
}

QDeviceManager::~QDeviceManager()
{
    QMap<QString, QIfPtr<IfDeviceInfo>> devices;
    {
        Lock lock(m_mutex);
        devices.swap(m_devices);
    }
    devices.clear();
}

bool QDeviceManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfDeviceManager, IfUnknownInterface>(this, iid, out);
}

QString QDeviceManager::subdevicePart(const QString& deviceId)
{
    return isSubdevice(deviceId) ? deviceId.section(QLatin1Char('.'), 2) : QString();
}

QIfPtr<IfDeviceInfo> QDeviceManager::find(const QString& deviceId) const
{
    Lock lock(m_mutex);
    return m_devices.value(deviceId);
}

QStringList QDeviceManager::enabledDevices() const
{
    Lock lock(m_mutex);
    QStringList ids;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it)
        if (it.value()->isOnline())
            ids.append(it.key());
    return ids;
}

bool QDeviceManager::createDetachedDevice(const QString& deviceId, IfDeviceInfo** out)
{
    if (!out)
        return false;
    *out = new QDeviceInfo(nullptr, m_scheduler, m_objects, deviceId);
    (*out)->addRef();
    return true;
}

bool QDeviceManager::device(const QString& deviceId, IfDeviceInfo** out)
{
    Q_ASSERTL(deviceId.count("..") == 0);
    Lock lock(m_mutex);
    if (deviceId.isEmpty())
        return false;
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        it = m_devices.insert(
            deviceId, QIfPtr<IfDeviceInfo>(new QDeviceInfo(this, m_scheduler, m_objects, deviceId)));
    if (!out)
        return false;
    *out = it.value().get();
    (*out)->addRef();
    return true;
}

void QDeviceManager::removeDevice(const QString& deviceId)
{
    QIfPtr<IfDeviceInfo> removed;
    Lock lock(m_mutex);
    const auto it = m_devices.find(deviceId);
    if (it != m_devices.end()) {
        removed = it.value();
        m_devices.erase(it);
    } else {
        // Subscribers hear of the removal either way.
        removed = QIfPtr<IfDeviceInfo>(new QDeviceInfo(nullptr, m_scheduler, m_objects, deviceId));
    }
    m_notify.notify(removed.get(), DeviceRemoved);
}

bool QDeviceManager::isDeviceEnabled(const QString& deviceId) const
{
    const QIfPtr<IfDeviceInfo> found = find(deviceId);
    return found && found->isOnline();
}

QString QDeviceManager::centralTreeText() const
{
    if (!m_plugins)
        return QString();
    IfDvrController* controller = nullptr;
    if (!m_plugins->object(QStringLiteral("DvrController"), &controller) || !controller)
        return QString();
    return controller->tree(CentralTreeFlags);
}

void QDeviceManager::appendEnabledChildren(QDomElement& item, const QIfPtr<IfDeviceInfo>& device,
    const std::function<bool(const QString&)>& accept) const
{
    for (const QString& childId : device->children()) {
        const QIfPtr<IfDeviceInfo> child = m_devices.value(childId);
        if (child && child->isOnline() && (!accept || accept(childId)))
            item.appendChild(makeItem(item.ownerDocument(), child));
    }
}

bool QDeviceManager::baseTree(QDomElement& element, bool askCentralServer)
{
    // The controller is asked before the lock: it may take locks of its own that lead back here.
    QString treeData = askCentralServer ? centralTreeText() : QString();
    Lock lock(m_mutex);
    if (element.isNull())
        return false;
    if (treeData.isEmpty()) {
        for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
            if (isSubdevice(it.key()))
                continue;
            QDomElement item = makeItem(element.ownerDocument(), it.value());
            appendEnabledChildren(item, it.value(), nullptr);
            element.appendChild(item);
        }
        return true;
    }
    // The tree comes from the central server: the same limits as for any document from a peer.
    QDomDocument treeDoc;
    const bool withinLimits = QDeviceSchema::parse(treeData, treeDoc);
    if (!Q_VERIFY(withinLimits && treeDoc.setContent(treeData)))
        return true;
    QDomDocument document = element.ownerDocument();
    for (const QDomElement& child : childElements(treeDoc.documentElement()))
        element.appendChild(document.importNode(child, true));
    return true;
}

void QDeviceManager::visit(QDomElement& node, const Decorate& decorate)
{
    for (QDomElement child : childElements(node)) {
        visit(child, decorate);
        decorate(child);
    }
}

void QDeviceManager::decorateTree(QDomElement& element, const QString& type,
    const QDeviceTreeOptions& options, const std::function<bool(const QString&)>& matches)
{
    Lock lock(m_mutex);
    visit(element, [&](QDomElement& child) {
        const QString object = child.attribute(objectAttr());
        if (object.startsWith(QLatin1String("group."))) {
            if (!options.keepGroupObject)
                child.removeAttribute(objectAttr());
            if (options.dropEmpty && !child.hasChildNodes())
                child.parentNode().removeChild(child);
            return;
        }
        const QIfPtr<IfDeviceInfo> device
            = matches(object) ? m_devices.value(object) : QIfPtr<IfDeviceInfo>();
        if (device && device->isOnline()) {
            if (!options.keepDeviceObject)
                child.removeAttribute(objectAttr());
            device->buildTree(type, child, options);
            if (options.dropEmpty && !child.hasChildNodes())
                child.parentNode().removeChild(child);
            return;
        }
        child.parentNode().removeChild(child);
    });
}

bool QDeviceManager::tree(
    const QString& prefix, const QString& type, QDomElement& element, const QDeviceTreeOptions& options)
{
    if (!baseTree(element, options.centralTree))
        return false;
    decorateTree(element, type, options, [&](const QString& id) { return id.startsWith(prefix); });
    return true;
}

bool QDeviceManager::objectTree(
    const QString& deviceId, const QString& type, QDomElement& element, int options)
{
    QDeviceTreeOptions treeOptions;
    treeOptions.streamKinds = options;
    if (!baseTree(element, treeOptions.centralTree))
        return false;
    decorateTree(
        element, type, treeOptions, [&](const QString& id) { return deviceId.isEmpty() || id == deviceId; });
    return true;
}

bool QDeviceManager::defaultTree(const QString& prefix, const QString& type, QDomElement& element, int value)
{
    QDeviceTreeOptions options;
    options.streamKinds = value;
    return tree(prefix, type, element, options);
}

bool QDeviceManager::deviceList(const QString& prefix, QDomElement& element)
{
    Lock lock(m_mutex);
    if (element.isNull())
        return false;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (isSubdevice(it.key()) || !it.value()->isOnline() || !it.key().startsWith(prefix))
            continue;
        QDomElement item = makeItem(element.ownerDocument(), it.value());
        appendEnabledChildren(item, it.value(), [&](const QString& id) { return id.startsWith(prefix); });
        element.appendChild(item);
    }
    return true;
}

bool QDeviceManager::deviceTree(const QString& prefix, QDomElement& element)
{
    if (!baseTree(element, true))
        return false;
    Lock lock(m_mutex);
    visit(element, [&](QDomElement& child) {
        const QString object = child.attribute(objectAttr());
        if (object.startsWith(QLatin1String("group."))) {
            child.removeAttribute(objectAttr());
            if (!child.hasChildNodes())
                child.parentNode().removeChild(child);
            return;
        }
        const QIfPtr<IfDeviceInfo> device = m_devices.value(object);
        if (device && device->isOnline() && (prefix.isEmpty() || device->hasConfigObject(prefix)))
            return;
        child.parentNode().removeChild(child);
    });
    return true;
}

bool QDeviceManager::updateTreeItem(const QString& deviceId, QDomElement& element)
{
    Lock lock(m_mutex);
    const QIfPtr<IfDeviceInfo> device = m_devices.value(deviceId);
    if (!device || !device->isOnline() || element.isNull())
        return false;
    const auto set = [&](const QString& name, const QString& value) {
        if (value.isEmpty() && element.hasAttribute(name))
            return;
        element.setAttribute(name, value);
    };
    set(QStringLiteral("text"), device->name());
    set(QStringLiteral("icon"), device->iconName());
    set(objectAttr(), device->id());
    appendEnabledChildren(element, device, nullptr);
    return true;
}

bool QDeviceManager::schemaToTree(const QString& schema, QDomElement& element)
{
    IfDeviceInfo* created = nullptr;
    if (!createDetachedDevice(QString(), &created))
        return false;
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(created);
    if (!device->loadSchema(schema))
        return false;
    QDeviceTreeOptions options;
    options.configuration = false;
    options.streamKinds = 3;
    options.archiveIndex = -1;
    options.categories = false;
    options.centralTree = false;
    options.typeNodes = true;
    options.dropEmpty = false;
    device->buildTree(QString(), element, options);
    return true;
}

QString QDeviceManager::deviceText(const QString& deviceId) const
{
    const QIfPtr<IfDeviceInfo> found = find(deviceId);
    return found ? found->name() : QString();
}

QString QDeviceManager::channelName(const QString& deviceId, const QString& type, int number) const
{
    const QIfPtr<IfDeviceInfo> found = find(deviceId);
    return found ? found->itemName(type, number) : QString();
}

QString QDeviceManager::channelName(const QString& name) const
{
    const QChannelInfo info(name);
    return channelName(info.device, info.type, info.number);
}

bool QDeviceManager::isChannelObject(const QString& name) const { return QChannelInfo(name).isValid(); }

bool QDeviceManager::isConfigItemObject(const QString& name) const { return QConfigItemInfo(name).isValid(); }

QChannelInfo QDeviceManager::channelInfo(const QString& name) const { return QChannelInfo(name); }

QString QDeviceManager::channelObject(const QChannelInfo& info) const { return info.name(); }

bool QDeviceManager::isChannelAvailable(const QString& name) const
{
    const QChannelInfo info(name);
    const QIfPtr<IfDeviceInfo> found = find(info.device);
    if (!found)
        return false;
    return info.archive ? found->inMask(info.type, info.number, 2, info.archiveIndex)
                        : found->inMask(info.type, info.number, 1, -1);
}

QConfigItemInfo QDeviceManager::configItemInfo(const QString& name) const { return QConfigItemInfo(name); }

QString QDeviceManager::configItemObject(const QConfigItemInfo& info) const { return info.name(); }

QString QDeviceManager::channelObjectForDevice(const QString& name, const QString& newDevice) const
{
    // clang-format off
    Q_ASSERTL(newDevice.count("..")==0);
    // clang-format on
    QChannelInfo info(name);
    if (!info.isValid() || newDevice.isEmpty())
        return QString();
    info.device = movedDevice(info.device, newDevice);
    return info.name();
}

QString QDeviceManager::configItemObjectForDevice(const QString& name, const QString& newDevice) const
{
    // clang-format off
    Q_ASSERTL(newDevice.count("..")==0);
    // clang-format on
    QConfigItemInfo info(name);
    if (!info.isValid() || newDevice.isEmpty())
        return QString();
    info.device = movedDevice(info.device, newDevice);
    return info.name();
}

QString QDeviceManager::objectForDevice(const QString& name, const QString& newDevice) const
{
    if (isChannelObject(name))
        return channelObjectForDevice(name, newDevice);
    if (isConfigItemObject(name))
        return configItemObjectForDevice(name, newDevice);
    return QString();
}

void QDeviceManager::notifyDeviceChanged(IfDeviceInfo* device, int flags) { m_notify.notify(device, flags); }

QString QDeviceManager::subdeviceId(const QString& deviceId) const
{
    return find(deviceId) ? subdevicePart(deviceId) : QString();
}

QStringList QDeviceManager::children(const QString& deviceId) const
{
    const QIfPtr<IfDeviceInfo> found = find(deviceId);
    return found ? found->children() : QStringList();
}

QString QDeviceManager::schemaForUser(const QString& deviceId, const QString& schema, IfUnknownObject* user)
{
    if (!user)
        return schema;
    // A sender whose rights cannot be read sees nothing.
    const QIfPtr<IfUserEx> userEx = QIfPtr<IfUnknownObject>(user).query<IfUserEx>();
    if (!userEx || !userEx->hasAccess(deviceId))
        return QString();
    IfDeviceInfo* created = nullptr;
    if (!createDetachedDevice(deviceId, &created))
        return QString();
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(created);
    // A text that cannot be read cannot be cut either; nothing of it is handed out.
    if (!device->loadSchema(schema))
        return QString();
    restrict(device.get(), userEx.get());
    for (const QString& childId : device->children()) {
        IfDeviceInfo* child = nullptr;
        if (!userEx->hasAccess(childId)) {
            device->removeChild(childId);
        } else if (device->child(childId, &child) && child) {
            restrict(child, userEx.get());
            child->release();
        } else {
            device->removeChild(childId);
        }
    }
    return device->schema();
}

void QDeviceManager::restrict(IfDeviceInfo* device, IfUserEx* user) const
{
    Q_ASSERTL(device);
    Q_ASSERTL(user);
    if (!device || !user)
        return;
    Q_ASSERTL(user->hasAccess(device->id()));
    const QString id = device->id();
    const bool admin = user->isAdmin(id);
    // An administrator keeps every right and has no list of them.
    const QStringList granted = admin ? QStringList() : user->rights(id);
    const QSet<QString> grantedSet(granted.cbegin(), granted.cend());
    if (!admin)
        device->clearConfigViews();

    for (const QString& type : device->types()) {
        const auto keep = [&](const QBitArray& bits, const QString& right) {
            QBitArray kept(bits.size());
            for (int i = 0; i < bits.size(); ++i)
                kept.setBit(i, bits.testBit(i) && (admin || user->hasRight(id, right, i)));
            return kept;
        };
        const QString archRight = type + QStringLiteral(".arch");
        const QBitArray live = keep(device->mask(type, 1, -1), type);
        // Both archives are cut: the second one would otherwise show recordings the user may not see.
        const QBitArray arch = keep(device->mask(type, 2, -1), archRight);
        const QBitArray arch2 = keep(device->mask(type, 2, 1), archRight);
        device->setMask(type, live, 1, -1);
        device->setMask(type, arch, 2, -1);
        device->setMask(type, arch2, 2, 1);
        if (admin)
            continue;
        const QBitArray any = live | arch | arch2;
        for (int i = 0; i < any.size(); ++i) {
            if (any.testBit(i)) {
                device->setItemProperties(type, i, device->itemProperties(type, i) & grantedSet);
            } else {
                device->setItemName(type, i, QString());
                device->setItemProperties(type, i, QSet<QString>());
            }
            device->setItemConfigView(type, i, QString());
        }
    }
}
