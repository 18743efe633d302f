#include "devices/qdeviceinfo.h"

#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qdevicemanager.h"
#include "devices/qdeviceschema.h"
#include "texts/qxmltext.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtXml/QDomDocument>

namespace {

bool validItem(int item) { return item >= 0 && item < MAX_ITEM_COUNT; }

QBitArray unite(const QBitArray& a, const QBitArray& b)
{
    QBitArray result = a;
    if (result.size() < b.size())
        result.resize(b.size());
    for (int n = 0; n < b.size(); ++n)
        if (b.testBit(n))
            result.setBit(n);
    return result;
}

QBitArray bounded(const QBitArray& bits)
{
    if (bits.size() <= MAX_ITEM_COUNT)
        return bits;
    QBitArray copy = bits;
    copy.truncate(MAX_ITEM_COUNT);
    return copy;
}

struct TypeTitle
{
    const char* type;
    const char* title;
};

const TypeTitle typeTitles[] = {
    { "video", QT_TRANSLATE_NOOP("QDeviceInfo", "Video") },
    { "videoPlayback", QT_TRANSLATE_NOOP("QDeviceInfo", "Edge recording") },
    { "audio", QT_TRANSLATE_NOOP("QDeviceInfo", "Audio") },
    { "audioback", QT_TRANSLATE_NOOP("QDeviceInfo", "Audio Backchannel") },
    { "input", QT_TRANSLATE_NOOP("QDeviceInfo", "Inputs") },
    { "output", QT_TRANSLATE_NOOP("QDeviceInfo", "Outputs") },
    { "serial", QT_TRANSLATE_NOOP("QDeviceInfo", "Serial ports") },
    { "pos", QT_TRANSLATE_NOOP("QDeviceInfo", "POS") },
    { "door", QT_TRANSLATE_NOOP("QDeviceInfo", "Doors") },
    { "sensor", QT_TRANSLATE_NOOP("QDeviceInfo", "Sensors") },
    { "zone", QT_TRANSLATE_NOOP("QDeviceInfo", "Zones") },
};

} // namespace

QDeviceInfo::QDeviceInfo(
    QDeviceManager* manager, IfTaskScheduler* scheduler, IfObjectManager* objects, const QString& id)
    : m_deviceManager(manager)
    , m_scheduler(scheduler)
    , m_objects(objects)
    , m_id(id)
    , m_changeTask(scheduler)
    , m_childCallbacks(scheduler)
{
    Q_ASSERTL(scheduler);
}

QDeviceInfo::~QDeviceInfo()
{
    QMap<QString, QIfPtr<IfDeviceInfo>> children;
    {
        Lock lock(m_mutex);
        detachChildren(children);
        m_changeTask.cancel();
    }
}

bool QDeviceInfo::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfDeviceInfo, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

QString QDeviceInfo::builtInTitle(const QString& type)
{
    for (const TypeTitle& entry : typeTitles)
        if (type == QLatin1String(entry.type))
            return QCoreApplication::translate("QDeviceInfo", entry.title);
    return QString();
}

void QDeviceInfo::changed(int flags)
{
    m_changes |= flags;
    if (!m_scheduler)
        return;
    // Each change pushes the notification back, so a burst is announced once.
    m_changeTask.set(this, &QDeviceInfo::deliverChanges);
    m_changeTask.schedule(NotifyDelayMsec);
}

void QDeviceInfo::deliverChanges()
{
    int flags = 0;
    {
        Lock lock(m_mutex);
        flags = std::exchange(m_changes, 0);
    }
    if (!flags)
        return;
    m_notify.notify(this, flags);
    if (m_deviceManager)
        m_deviceManager->notifyDeviceChanged(this, flags);
}

void QDeviceInfo::childChanged(IfUnknownObject* sender, int argument)
{
    if (sender && argument != 0)
        m_childNotify.notify(sender, argument);
}

QString QDeviceInfo::iconName() const
{
    Lock lock(m_mutex);
    return m_data.icon + QLatin1Char('.') + m_id;
}

void QDeviceInfo::setOnline(bool online)
{
    {
        Lock lock(m_mutex);
        if (m_online == online)
            return;
        m_online = online;
        if (!online) {
            m_data.types.clear();
            m_data.configItems.clear();
            m_data.infos.clear();
            m_data.version.clear();
            m_data.internalVersion = 0;
        }
    }
    m_notify.notify(this, ChangedOnline);
    if (m_deviceManager)
        m_deviceManager->notifyDeviceChanged(this, ChangedOnline);
}

bool QDeviceInfo::isOnline() const
{
    Lock lock(m_mutex);
    return m_online;
}

#define Q_DEVICE_SETTER(field, value)                                                                        \
    Lock lock(m_mutex);                                                                                      \
    if (field == value)                                                                                      \
        return;                                                                                              \
    field = value;                                                                                           \
    changed(ChangedData)

void QDeviceInfo::setName(const QString& name) { Q_DEVICE_SETTER(m_data.name, name); }

QString QDeviceInfo::name() const
{
    Lock lock(m_mutex);
    return m_data.name;
}

void QDeviceInfo::setIcon(const QString& icon) { Q_DEVICE_SETTER(m_data.icon, icon); }

QString QDeviceInfo::icon() const
{
    Lock lock(m_mutex);
    return m_data.icon;
}

void QDeviceInfo::setAlias(const QString& alias)
{
    Lock lock(m_mutex);
    m_alias = alias;
}

QString QDeviceInfo::alias() const
{
    Lock lock(m_mutex);
    return m_alias.isEmpty() ? m_id : m_alias;
}

void QDeviceInfo::setVersion(const QString& version) { Q_DEVICE_SETTER(m_data.version, version); }

QString QDeviceInfo::version() const
{
    Lock lock(m_mutex);
    return m_data.version;
}

void QDeviceInfo::setInternalVersion(qint32 version) { Q_DEVICE_SETTER(m_data.internalVersion, version); }

qint32 QDeviceInfo::internalVersion() const
{
    Lock lock(m_mutex);
    return m_data.internalVersion;
}

#undef Q_DEVICE_SETTER

void QDeviceInfo::setInfo(const QString& type, const QString& text)
{
    Lock lock(m_mutex);
    if (text.isEmpty()) {
        if (m_data.infos.remove(type))
            changed(ChangedData);
        return;
    }
    auto it = m_data.infos.find(type);
    if (it != m_data.infos.end() && it.value() == text)
        return;
    m_data.infos.insert(type, text);
    changed(ChangedData);
}

QString QDeviceInfo::info(const QString& type) const
{
    Lock lock(m_mutex);
    return m_data.infos.value(type);
}

bool QDeviceInfo::isSubdevice() const { return ::isSubdevice(m_id); }

QString QDeviceInfo::parentId() const { return subdeviceParent(m_id); }

bool QDeviceInfo::isChildIdFor(const QString& childId) const
{
    return !childId.isEmpty() && !isSubdevice() && subdeviceParent(childId) == m_id;
}

QIfPtr<IfDeviceInfo> QDeviceInfo::makeChild(const QString& childId)
{
    const QString& childDeviceId = childId;
    if (m_deviceManager) {
        IfDeviceInfo* newChild = nullptr;
        if (!Q_VERIFY(m_deviceManager->device(childDeviceId, &newChild)))
            return QIfPtr<IfDeviceInfo>();
        return QIfPtr<IfDeviceInfo>::adopt(newChild);
    }
    return QIfPtr<IfDeviceInfo>(new QDeviceInfo(nullptr, m_scheduler, m_objects, childDeviceId));
}

void QDeviceInfo::attachChild(const QString& childId, const QIfPtr<IfDeviceInfo>& child)
{
    m_children.insert(childId, child);
    m_childCallbacks.connect(child->notifier(), this, &QDeviceInfo::childChanged);
}

void QDeviceInfo::detachChildren(QMap<QString, QIfPtr<IfDeviceInfo>>& keep)
{
    for (const QIfPtr<IfDeviceInfo>& child : qAsConst(m_children))
        m_childCallbacks.disconnect(child->notifier());
    keep.swap(m_children);
    m_children.clear();
}

bool QDeviceInfo::addChild(const QString& childId)
{
    if (!isChildIdFor(childId))
        return false;
    {
        Lock lock(m_mutex);
        if (m_children.contains(childId))
            return true;
    }
    // The manager takes its own lock; a device never calls it while holding its lock.
    const QIfPtr<IfDeviceInfo> child = makeChild(childId);
    if (!child)
        return false;
    Lock lock(m_mutex);
    if (m_children.contains(childId))
        return true;
    attachChild(childId, child);
    changed(ChangedData | ChangedChildren);
    return true;
}

void QDeviceInfo::removeChild(const QString& childId)
{
    QIfPtr<IfDeviceInfo> removed;
    Lock lock(m_mutex);
    const auto it = m_children.find(childId);
    if (it == m_children.end())
        return;
    removed = it.value();
    m_children.erase(it);
    m_childCallbacks.disconnect(removed->notifier());
    changed(ChangedData | ChangedChildren);
}

QStringList QDeviceInfo::children() const
{
    Lock lock(m_mutex);
    return m_children.keys();
}

bool QDeviceInfo::child(const QString& childId, IfDeviceInfo** out)
{
    if (!out)
        return false;
    Lock lock(m_mutex);
    const auto it = m_children.constFind(childId);
    if (it == m_children.constEnd())
        return false;
    *out = it.value().get();
    (*out)->addRef();
    return true;
}

QDeviceItemType& QDeviceInfo::typeRecord(const QString& type)
{
    Q_ASSERTL(type.count(QLatin1String("..")) == 0);
    auto it = m_data.types.find(type);
    if (it == m_data.types.end()) {
        QDeviceItemType record;
        record.title = builtInTitle(type);
        it = m_data.types.insert(type, record);
    }
    return it.value();
}

QDeviceItem* QDeviceInfo::itemRecord(const QString& type, int item)
{
    QDeviceItemType& record = typeRecord(type);
    if (!validItem(item))
        return nullptr;
    record.growItems(item + 1);
    return &record.items[item];
}

const QDeviceItem* QDeviceInfo::findItem(const QString& type, int item) const
{
    const auto it = m_data.types.constFind(type);
    if (it == m_data.types.constEnd() || item < 0 || item >= it->items.size())
        return nullptr;
    return &it->items.at(item);
}

void QDeviceInfo::setTypeName(const QString& type, const QString& title)
{
    Lock lock(m_mutex);
    Q_ASSERTL(type.count(QLatin1String("..")) == 0);
    auto it = m_data.types.find(type);
    if (it == m_data.types.end())
        it = m_data.types.insert(type, QDeviceItemType());
    if (it->title == title)
        return;
    it->title = title;
    changed(ChangedData);
}

void QDeviceInfo::setShortcut(const QString& type, int value)
{
    Lock lock(m_mutex);
    QDeviceItemType& record = typeRecord(type);
    const qint8 shortcut = static_cast<qint8>(value & 0xff);
    if (record.shortcut == shortcut)
        return;
    record.shortcut = shortcut;
    changed(ChangedData);
}

void QDeviceInfo::setConfigOnly(const QString& type, bool configOnly)
{
    Lock lock(m_mutex);
    QDeviceItemType& record = typeRecord(type);
    if (record.configOnly == configOnly)
        return;
    record.configOnly = configOnly;
    changed(ChangedData);
}

void QDeviceInfo::setMask(const QString& type, const QBitArray& bits, int streamKinds, int archiveIndex)
{
    Lock lock(m_mutex);
    QDeviceItemType& record = typeRecord(type);
    // Item numbers stop at MAX_ITEM_COUNT, and so do the masks.
    const QBitArray value = bounded(bits);
    bool any = false;
    const auto store = [&](QBitArray& mask) {
        if (mask == value)
            return;
        mask = value;
        any = true;
    };
    if (streamKinds & 1)
        store(record.liveMask);
    if (streamKinds & 2)
        store(archiveIndex == 1 ? record.archMask2 : record.archMask);
    record.growItems(value.size());
    if (any)
        changed(ChangedData);
}

void QDeviceInfo::setMaskBit(const QString& type, int item, bool value, int streamKinds, int archiveIndex)
{
    if (!validItem(item))
        return;
    Lock lock(m_mutex);
    QBitArray bits = maskLocked(type, streamKinds, archiveIndex);
    if (bits.size() < item + 1)
        bits.resize(item + 1);
    bits.setBit(item, value);
    setMask(type, bits, streamKinds, archiveIndex);
}

void QDeviceInfo::setItemConfigViews(const QString& type, int item, const QStringList& views)
{
    if (!Q_ASSERTL(item >= 0 && item < MAX_ITEM_COUNT))
        return;
    Lock lock(m_mutex);
    QDeviceItem* record = itemRecord(type, item);
    QStringList unique = views;
    unique.removeDuplicates();
    if (record->configViews == unique)
        return;
    record->configViews = unique;
    changed(ChangedItem);
}

void QDeviceInfo::setItemConfigView(const QString& type, int item, const QString& view)
{
    setItemConfigViews(type, item, QStringList(view));
}

void QDeviceInfo::addItemConfigView(const QString& type, int item, const QString& view)
{
    if (!Q_ASSERTL(item >= 0 && item < MAX_ITEM_COUNT))
        return;
    Lock lock(m_mutex);
    QDeviceItem* record = itemRecord(type, item);
    if (record->configViews.contains(view))
        return;
    record->configViews.append(view);
    changed(ChangedItem);
}

void QDeviceInfo::removeItemConfigView(const QString& type, int item, const QString& view)
{
    if (!Q_ASSERTL(item >= 0 && item < MAX_ITEM_COUNT))
        return;
    Lock lock(m_mutex);
    auto it = m_data.types.find(type);
    if (it == m_data.types.end() || item >= it->items.size())
        return;
    if (it->items[item].configViews.removeAll(view) > 0)
        changed(ChangedItem);
}

void QDeviceInfo::setItemName(const QString& type, int item, const QString& name)
{
    Lock lock(m_mutex);
    QDeviceItem* record = itemRecord(type, item);
    if (!record || record->name == name)
        return;
    record->name = name;
    changed(ChangedItem);
}

void QDeviceInfo::setItemProperties(const QString& type, int item, const QSet<QString>& properties)
{
    Lock lock(m_mutex);
    QDeviceItem* record = itemRecord(type, item);
    if (!record || record->properties == properties)
        return;
    record->properties = properties;
    changed(ChangedItem);
}

void QDeviceInfo::addItemProperty(const QString& type, int item, const QString& property)
{
    Lock lock(m_mutex);
    QDeviceItem* record = itemRecord(type, item);
    if (!record || record->properties.contains(property))
        return;
    record->properties.insert(property);
    changed(ChangedItem);
}

void QDeviceInfo::removeItemProperty(const QString& type, int item, const QString& property)
{
    Lock lock(m_mutex);
    QDeviceItemType& record = typeRecord(type);
    if (item < 0 || item >= record.items.size())
        return;
    if (record.items[item].properties.remove(property))
        changed(ChangedItem);
}

void QDeviceInfo::addConfigItem(const QString& view, const QString& object, const QString& name,
    const QString& icon, const QString& category)
{
    Q_ASSERTL(object.count(QLatin1String("..")) == 0);
    Lock lock(m_mutex);
    m_data.configItems.insert(
        object + QLatin1Char('.') + view, QDeviceConfigItem { object, view, name, icon, category });
    changed(ChangedData);
}

void QDeviceInfo::removeConfigItem(const QString& view, const QString& object)
{
    Lock lock(m_mutex);
    if (m_data.configItems.remove(object + QLatin1Char('.') + view))
        changed(ChangedData);
}

bool QDeviceInfo::hasConfigObject(const QString& object) const
{
    Lock lock(m_mutex);
    for (const QDeviceConfigItem& item : m_data.configItems)
        if (item.object == object)
            return true;
    return false;
}

void QDeviceInfo::clearConfigViews()
{
    Lock lock(m_mutex);
    QMap<QString, QDeviceConfigItem> merged;
    // Key order: the item with the greatest former key of an object is stored last and wins.
    for (QDeviceConfigItem item : qAsConst(m_data.configItems)) {
        item.view.clear();
        merged.insert(item.object + QLatin1Char('.'), item);
    }
    m_data.configItems.swap(merged);
    changed(ChangedData);
}

QStringList QDeviceInfo::rights() const
{
    Lock lock(m_mutex);
    return m_data.rights.keys();
}

void QDeviceInfo::setRight(const QString& type, const QString& text)
{
    if (type.isEmpty())
        return;
    Lock lock(m_mutex);
    m_data.rights.insert(type, text);
    changed(ChangedData);
}

void QDeviceInfo::removeRight(const QString& type)
{
    Lock lock(m_mutex);
    m_data.rights.remove(type);
    changed(ChangedData);
}

QString QDeviceInfo::right(const QString& type) const
{
    Lock lock(m_mutex);
    return m_data.rights.value(type);
}

QStringList QDeviceInfo::types() const
{
    Lock lock(m_mutex);
    return m_data.types.keys();
}

QString QDeviceInfo::typeName(const QString& type) const
{
    Lock lock(m_mutex);
    const auto it = m_data.types.constFind(type);
    return it == m_data.types.constEnd() ? QString() : it->title;
}

QStringList QDeviceInfo::itemConfigViews(const QString& type, int item) const
{
    Lock lock(m_mutex);
    const QDeviceItem* record = findItem(type, item);
    return record ? record->configViews : QStringList();
}

QString QDeviceInfo::itemConfigView(const QString& type, int item) const
{
    const QStringList views = itemConfigViews(type, item);
    if (views.isEmpty())
        return QString();
    if (views.size() == 1)
        return views.first();
    return QStringLiteral("TabView.%1.%2").arg(views.size()).arg(views.join(QLatin1Char('.')));
}

QBitArray QDeviceInfo::maskLocked(const QString& type, int streamKinds, int archiveIndex) const
{
    const auto it = m_data.types.constFind(type);
    if (it == m_data.types.constEnd())
        return QBitArray();
    QBitArray result;
    if (streamKinds & 1)
        result = it->liveMask;
    if (streamKinds & 2)
        result = unite(result, archiveIndex == 1 ? it->archMask2 : it->archMask);
    return result;
}

QBitArray QDeviceInfo::mask(const QString& type, int streamKinds, int archiveIndex) const
{
    Lock lock(m_mutex);
    return maskLocked(type, streamKinds, archiveIndex);
}

bool QDeviceInfo::inMask(const QString& type, int item, int streamKinds, int archiveIndex) const
{
    const QBitArray bits = mask(type, streamKinds, archiveIndex);
    return item >= 0 && item < bits.size() && bits.testBit(item);
}

QString QDeviceInfo::itemName(const QString& type, int item) const
{
    Lock lock(m_mutex);
    const QDeviceItem* record = findItem(type, item);
    return record ? record->name : QString();
}

QSet<QString> QDeviceInfo::itemProperties(const QString& type, int item) const
{
    Lock lock(m_mutex);
    const QDeviceItem* record = findItem(type, item);
    return record ? record->properties : QSet<QString>();
}

bool QDeviceInfo::hasItemProperties(const QString& type, int item, const QStringList& properties) const
{
    if (properties.isEmpty())
        return true;
    const QSet<QString> held = itemProperties(type, item);
    for (const QString& property : properties)
        if (!held.contains(property))
            return false;
    return true;
}

bool QDeviceInfo::hasItemProperty(const QString& type, int item, const QString& property) const
{
    Lock lock(m_mutex);
    const QDeviceItem* record = findItem(type, item);
    if (!record)
        return false;
    return property.isEmpty() || record->properties.contains(property);
}

QString QDeviceInfo::channelObject(const QString& type, int item, int archiveIndex) const
{
    return QChannelInfo(m_id, type, item, archiveIndex).name();
}

QStringList QDeviceInfo::channelObjects(const QString& type, int archiveIndex, bool withChildren) const
{
    Lock lock(m_mutex);
    QStringList names;
    if (!m_data.types.contains(type))
        return names;
    const QBitArray bits = maskLocked(type, archiveIndex == -1 ? 1 : 2, archiveIndex);
    for (int n = 0; n < bits.size(); ++n)
        if (bits.testBit(n))
            names.append(channelObject(type, n, archiveIndex));
    if (withChildren)
        for (const QIfPtr<IfDeviceInfo>& child : m_children)
            names += child->channelObjects(type, archiveIndex, false);
    return names;
}

bool QDeviceInfo::configObjectProxy(const QString& object, const QGuid& iid, void** out)
{
    if (!m_objects || !out)
        return false;
    return m_objects->object(configItemObject(object), iid, out);
}

bool QDeviceInfo::channelObjectProxy(
    const QString& type, int item, int archiveIndex, const QGuid& iid, void** out)
{
    if (!m_objects || !out)
        return false;
    return m_objects->object(channelObject(type, item, archiveIndex), iid, out);
}

bool QDeviceInfo::channelObjectProxy(const QString& type, int item, const QGuid& iid, void** out)
{
    return channelObjectProxy(type, item, -1, iid, out);
}

QString QDeviceInfo::configItemObject(const QString& object) const
{
    if (object.isEmpty())
        return QString();
    return QConfigItemInfo(object, m_id).name();
}

QStringList QDeviceInfo::configItemObjects() const
{
    Lock lock(m_mutex);
    QStringList names;
    for (const QDeviceConfigItem& item : m_data.configItems)
        if (!item.object.isEmpty())
            names.append(configItemObject(item.object));
    names.removeDuplicates();
    return names;
}

QStringList QDeviceInfo::allObjects(bool withChildren) const
{
    Lock lock(m_mutex);
    QStringList names = configItemObjects();
    for (auto it = m_data.types.cbegin(); it != m_data.types.cend(); ++it)
        names += channelObjects(it.key(), -1, false);
    if (withChildren)
        for (const QIfPtr<IfDeviceInfo>& child : m_children)
            names += child->allObjects(false);
    return names;
}

bool QDeviceInfo::loadSchema(const QDomElement& element)
{
    // The document is read whole into a description of its own and swapped in at the end, so a
    // refused document leaves the device as it was and readers never see half a document.
    QDeviceDescription data;
    {
        Lock lock(m_mutex);
        data.rights = m_data.rights;
    }
    QList<QDeviceSchema::Child> childElements;
    if (!QDeviceSchema::read(element, data, &childElements))
        return false;

    // Children come from the manager before this device's lock is taken (the manager locks itself
    // and then its devices, never the other way round).
    QMap<QString, QIfPtr<IfDeviceInfo>> children;
    const auto addChild = [this](const QString& childId) { return isChildIdFor(childId); };
    for (const QDeviceSchema::Child& entry : qAsConst(childElements)) {
        const QString childId = QStringLiteral("subdevice.") + entry.localName + QLatin1Char('.') + m_id;
        if (!Q_VERIFY(addChild(childId)))
            continue;
        QIfPtr<IfDeviceInfo> child = children.value(childId);
        if (!child) {
            child = makeChild(childId);
            if (!child)
                continue;
            children.insert(childId, child);
        }
        const QDomElement& childNode = entry.element;
        Q_VERIFY(child->loadSchema(childNode));
    }

    int flags = ChangedData | ChangedLoaded;
    for (const QDeviceItemType& type : qAsConst(data.types))
        for (const QDeviceItem& item : type.items)
            if (!item.isEmpty())
                flags |= ChangedItem;
    if (!children.isEmpty())
        flags |= ChangedChildren;

    QMap<QString, QIfPtr<IfDeviceInfo>> oldChildren;
    {
        Lock lock(m_mutex);
        detachChildren(oldChildren);
        m_data = data;
        for (auto it = children.cbegin(); it != children.cend(); ++it)
            attachChild(it.key(), it.value());
        changed(flags);
    }
    // Old children are released outside the lock: a last release may tear down a whole device.
    oldChildren.clear();
    return true;
}

bool QDeviceInfo::loadSchema(const QString& schema)
{
    QDomDocument document;
    if (!QDeviceSchema::parse(schema, document))
        return false;
    return loadSchema(document.documentElement());
}

bool QDeviceInfo::saveSchema(QDomElement& element) const
{
    Lock lock(m_mutex);
    QDeviceSchema::write(m_data, element);
    QDomElement children = element.ownerDocument().createElement(QStringLiteral("children"));
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
        QDomElement childElement = element.ownerDocument().createElement(QStringLiteral("device"));
        childElement.setAttribute(QStringLiteral("id"), subdeviceName(it.key()));
        it.value()->saveSchema(childElement);
        children.appendChild(childElement);
    }
    element.appendChild(children);
    return true;
}

QString QDeviceInfo::schema() const
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("device"));
    document.appendChild(root);
    saveSchema(root);
    return xmlText(document, true);
}

QJsonObject QDeviceInfo::toJson() const
{
    Lock lock(m_mutex);
    QJsonObject json = QDeviceSchema::toJson(m_data);
    QJsonArray children;
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
        QJsonObject child;
        child.insert(QStringLiteral("id"), subdeviceName(it.key()));
        child.insert(QStringLiteral("schema"), it.value()->toJson());
        children.append(child);
    }
    json.insert(QStringLiteral("children"), children);
    return json;
}
