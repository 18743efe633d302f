#include "layouts/qdvrgridlayoutmanagerplugin.h"

#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qstoredlayoutitems.h"
#include "files/qsystemreport.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <memory>

namespace {

const QString GroupPrefix = QStringLiteral("layoutGroup.");
const QString ItemsKey = QStringLiteral("layoutItems");
const QString LogSource = QStringLiteral("GridLayoutManager");
constexpr int ItemListChanged = 0x10;

QString stripGroup(QString object) { return object.remove(GroupPrefix); }

struct DeviceRef {
    explicit DeviceRef(IfDeviceInfo* d)
        : device(d)
    {
    }
    ~DeviceRef()
    {
        if (device)
            device->release();
    }
    DeviceRef(const DeviceRef&) = delete;
    DeviceRef& operator=(const DeviceRef&) = delete;
    IfDeviceInfo* device;
};

QString serialise(const QDomElement& element)
{
    QDomDocument doc;
    doc.appendChild(doc.importNode(element, false));
    return doc.toString(-1).trimmed();
}

} // namespace

QDvrGridLayoutManagerPlugin::QDvrGridLayoutManagerPlugin(
    HuxInterface* app, QDvrGridLayoutManager* catalogue, int mode, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_mode(mode)
    , m_catalogue(catalogue)
{
}

QDvrGridLayoutManagerPlugin::~QDvrGridLayoutManagerPlugin() { releaseDeviceSubscription(); }

void QDvrGridLayoutManagerPlugin::setSettings(LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings)
{
    m_localSettings = localSettings;
    m_globalSettings = globalSettings;
}

QString QDvrGridLayoutManagerPlugin::groupSettingsName(const QString& object)
{
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z{}][a-zA-Z0-9_\\-{}]*")));
    const QString name = QString(object).replace(QLatin1Char('.'), QLatin1Char('_'));
    return rule.match(name).hasMatch() ? name : QString();
}

QString QDvrGridLayoutManagerPlugin::allCamerasType(int cameras)
{
    if (cameras <= 0)
        return QString();
    static const struct {
        int upTo;
        const char* type;
    } types[] = { { 4, "layout.grid2x2c4" }, { 9, "layout.grid3x3c9" }, { 16, "layout.grid4x4c16" },
        { 25, "layout.grid5x5c25" }, { 36, "layout.grid6x6c36" }, { 49, "layout.grid7x7c49" },
        { 64, "layout.grid8x8c64" }, { 81, "layout.grid9x9c81" }, { 100, "layout.grid10x10c100" },
        { 121, "layout.grid11x11c121" } };
    for (const auto& t : types)
        if (cameras <= t.upTo)
            return QString::fromLatin1(t.type);
    return QStringLiteral("layout.grid12x12c144");
}

void QDvrGridLayoutManagerPlugin::warn(const QString& text) const
{
    if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
        log->error(text, LogSource);
}

void QDvrGridLayoutManagerPlugin::notifyChanged(const QString& id, int reason)
{
    if (m_notify && m_catalogue)
        emit m_catalogue->layoutChanged(id, reason);
}

IfDeviceInfo* QDvrGridLayoutManagerPlugin::lookupDevice(const QString& deviceId) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!devices || deviceId.isEmpty() || !devices->device(deviceId, &device))
        return nullptr;
    return device;
}

QBitArray QDvrGridLayoutManagerPlugin::deviceVideoMask(IfDeviceInfo* device) const
{
    return device ? device->mask(QStringLiteral("video"), m_mode) : QBitArray();
}

int QDvrGridLayoutManagerPlugin::cameraCount(IfDeviceInfo* device) const { return deviceVideoMask(device).count(true); }

QGridLayoutSettings* QDvrGridLayoutManagerPlugin::settingsFor(const QString& id, const QString& type)
{
    if (!m_layoutSettings)
        return nullptr;
    QGridLayoutSettings* settings = m_layoutSettings->value(id);
    if (!settings) {
        settings = new QGridLayoutSettings(m_app, id, m_catalogue ? m_catalogue->gridData(type) : nullptr);
        m_layoutSettings->insert(id, settings);
    } else {
        settings->setEnabled(true);
    }
    return settings;
}

void QDvrGridLayoutManagerPlugin::attachTree(const QDomElement& root, SettingsMap* layoutSettings)
{
    m_notify = false;
    m_root = root;
    m_layoutSettings = layoutSettings;
    if (!m_root.isNull()) {
        prefixObjectAttributes(m_root, QStringLiteral("layoutGroup"), QString());
        for (QDomElement child = m_root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            walkGroup(child);
    }
    m_notify = true;
    if (!m_deviceSubscription) {
        IfApp* core = m_app ? m_app->core() : nullptr;
        IfDeviceManager* devices = core ? core->devices() : nullptr;
        m_deviceSubscription.reset(new QCoreCallback(m_app ? m_app->guiThread() : nullptr));
        if (devices && devices->notifier())
            m_deviceSubscription->connect(devices->notifier(), this, &QDvrGridLayoutManagerPlugin::onDeviceChanged);
    }
}

void QDvrGridLayoutManagerPlugin::releaseDeviceSubscription()
{
    if (m_deviceSubscription)
        m_deviceSubscription->disconnectAll();
    m_deviceSubscription.reset();
}

void QDvrGridLayoutManagerPlugin::walkGroup(QDomElement element)
{
    if (element.hasAttribute(QStringLiteral("group"))) {
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            walkGroup(child);
        updateAllCameras(element);
        restoreGroup(element);
        return;
    }
    const QString object = element.attribute(QStringLiteral("object"));
    if (!object.startsWith(GroupPrefix))
        return;
    DeviceRef device(lookupDevice(stripGroup(object)));
    if (device.device)
        addDeviceLayouts(device.device, element);
}

QStringList QDvrGridLayoutManagerPlugin::storedList(const QString& object)
{
    if (!m_globalSettings)
        return QStringList();
    const QString name = groupSettingsName(object);
    if (name.isEmpty()) {
        warn(QStringLiteral("layouts of '%1' are not stored: not a settings group name").arg(object));
        return QStringList();
    }
    std::unique_ptr<GlobalSettingsInterface> group(m_globalSettings->subgroup(name));
    return group ? group->value(ItemsKey).toStringList() : QStringList();
}

void QDvrGridLayoutManagerPlugin::addDeviceLayouts(IfDeviceInfo* device, QDomElement element)
{
    const QString deviceId = device->id();
    if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
        log->write(QStringLiteral("adding device layouts %1").arg(deviceId), LogSource);
    const QStringList list = storedList(element.attribute(QStringLiteral("object")));
    if (list.isEmpty()) {
        if (cameraCount(device) <= 0)
            return;
        generatePages(device, element);
        saveGroupLayouts(element);
    } else {
        restoreList(list, element);
    }
    if (m_catalogue)
        emit m_catalogue->layoutsForDeviceChanged(deviceId);
}

void QDvrGridLayoutManagerPlugin::generatePages(IfDeviceInfo* device, QDomElement element)
{
    const int n = cameraCount(device);
    const QString deviceId = device->id();
    int page = 1;
    auto add = [&](const QString& type, const QString& name, int firstCamera) {
        const QString suffix = QStringLiteral("l%1.%2").arg(page).arg(deviceId);
        const QString id = addLayoutItem(name, type, suffix, element, 5);
        ++page;
        fillFromDevice(settingsFor(id, type), device, firstCamera);
    };
    auto pageName = [&](const char* text) { return tr(text).arg(page); };
    const QBitArray mask = deviceVideoMask(device);
    if (n >= 1 && n <= 3) {
        int c = 0;
        for (int bit = 0; bit < mask.size() && c < n; ++bit) {
            if (!mask.testBit(bit))
                continue;
            add(QStringLiteral("layout.grid1x1"), device->itemName(QStringLiteral("video"), bit), c);
            ++c;
        }
        add(QStringLiteral("layout.grid2x2c4"), pageName(QT_TR_NOOP("L%1 2x2 4 cameras")), 0);
    }
    if (n > 3) {
        const int pages = int(std::ceil(n * 0.25));
        for (int i = 0; i < pages; ++i)
            add(QStringLiteral("layout.grid2x2c4"), pageName(QT_TR_NOOP("L%1 2x2 4 cameras")), 4 * i);
    }
    if (n >= 5 && n <= 9)
        add(QStringLiteral("layout.grid3x3c9"), pageName(QT_TR_NOOP("L%1 3x3 9 cameras")), 0);
    if (n > 9) {
        const int pages = int(std::ceil(n * 0.0625));
        for (int i = 0; i < pages; ++i)
            add(QStringLiteral("layout.grid4x4c16"), pageName(QT_TR_NOOP("L%1 4x4 16 cameras")), 16 * i);
    }
    if (n >= 17 && n <= 25)
        add(QStringLiteral("layout.grid5x5c25"), pageName(QT_TR_NOOP("L%1 5x5 25 cameras")), 0);
    if (n > 25) {
        const int pages = (n + 35) / 36;
        for (int i = 0; i < pages; ++i)
            add(QStringLiteral("layout.grid6x6c36"), pageName(QT_TR_NOOP("L%1 6x6 36 cameras")), 36 * i);
    }
}

QString QDvrGridLayoutManagerPlugin::addLayoutItem(
    const QString& name, const QString& type, const QString& suffix, QDomElement parent, int time)
{
    const QString id = type + QLatin1Char('.') + suffix;
    settingsFor(id, type);
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (child.attribute(QStringLiteral("object")) == id)
            return id;
    QDomElement item = parent.ownerDocument().createElement(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("text"), name);
    item.setAttribute(QStringLiteral("object"), id);
    item.setAttribute(QStringLiteral("type"), type);
    item.setAttribute(QStringLiteral("icon"), id);
    item.setAttribute(QStringLiteral("time"), QString::number(time));
    const QDomElement first = parent.firstChildElement();
    if (suffix.contains(QLatin1String("allCameras")))
        parent.insertBefore(item, first);
    else if (parent.hasAttribute(QStringLiteral("group")) && !first.isNull())
        parent.insertAfter(item, first);
    else
        parent.appendChild(item);
    notifyChanged(id, 2);
    return id;
}

void QDvrGridLayoutManagerPlugin::placeCamera(QGridLayoutSettings* settings, int area, const QString& channel)
{
    settings->setView(area, channel);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    IfVideoChannel* video = nullptr;
    if (objects && objects->object(channel, &video) && video) {
        settings->setStream(area, qMax(0, video->streamCount() - 1));
        video->release();
    }
}

void QDvrGridLayoutManagerPlugin::fillFromDevice(QGridLayoutSettings* settings, IfDeviceInfo* device, int firstActiveCam)
{
    if (!settings || !device)
        return;
    const QBitArray mask = deviceVideoMask(device);
    const QBitArray& videoMask = mask;
    Q_ASSERTL(firstActiveCam == 0 || firstActiveCam < videoMask.size());
    const int areas = settings->areaCount();
    QVector<bool> filled(areas, false);
    int area = 0;
    int skip = firstActiveCam;
    for (int bit = 0; bit < mask.size(); ++bit) {
        if (!mask.testBit(bit))
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        while (area < areas && settings->isAreaEmpty(area))
            ++area;
        if (area >= areas)
            break;
        placeCamera(settings, area, device->channelObject(QStringLiteral("video"), bit));
        filled[area++] = true;
    }
    for (int a = 0; a < areas; ++a)
        if (!filled.at(a))
            settings->setView(a, QString());
}

void QDvrGridLayoutManagerPlugin::fillFromDevices(QGridLayoutSettings* settings, const QStringList& deviceIds)
{
    if (!settings)
        return;
    const int areas = settings->areaCount();
    QVector<bool> filled(areas, false);
    int area = 0;
    bool full = false;
    for (const QString& id : deviceIds) {
        DeviceRef device(lookupDevice(id));
        if (!device.device)
            continue;
        const QBitArray mask = deviceVideoMask(device.device);
        for (int bit = 0; bit < mask.size(); ++bit) {
            if (!mask.testBit(bit))
                continue;
            while (area < areas && settings->isAreaEmpty(area))
                ++area;
            if (area >= areas) {
                full = true;
                break;
            }
            placeCamera(settings, area, device.device->channelObject(QStringLiteral("video"), bit));
            filled[area++] = true;
        }
        if (full)
            break;
    }
    for (int a = 0; a < areas; ++a)
        if (!filled.at(a))
            settings->setView(a, QString());
}

QStringList QDvrGridLayoutManagerPlugin::groupDevices(const QDomElement& element) const
{
    QStringList ids;
    if (!element.hasAttribute(QStringLiteral("group")))
        return ids;
    // Only server elements: a layout id that happens to contain "kols" names no server.
    for (const QString& object : treeObjects(element))
        if (object.startsWith(GroupPrefix) && object.contains(QLatin1String("kols")))
            ids << stripGroup(object);
    return ids;
}

void QDvrGridLayoutManagerPlugin::updateAllCameras(QDomElement group)
{
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    if (options && !options->value(QStringLiteral("showDefaultAllCamerasLayout"), true).toBool())
        return;
    const QStringList devices = groupDevices(group);
    int total = 0;
    for (const QString& id : devices) {
        DeviceRef device(lookupDevice(id));
        total += cameraCount(device.device);
    }
    const QString type = allCamerasType(total);
    if (type.isEmpty())
        return;
    const QString suffix = stripGroup(group.attribute(QStringLiteral("object"))) + QStringLiteral(".allCameras");
    const QString newId = type + QLatin1Char('.') + suffix;
    QDomElement first = group.firstChildElement();
    if (first.isNull())
        return;
    const QString oldId = first.attribute(QStringLiteral("object"));
    if (oldId.contains(QLatin1String(".allCameras")) && oldId != newId) {
        group.removeChild(first);
        if (QGridLayoutSettings* old = m_layoutSettings ? m_layoutSettings->value(oldId) : nullptr)
            old->setEnabled(false);
        notifyChanged(oldId, 3);
    }
    const QString id = addLayoutItem(tr("All cameras"), type, suffix, group, 5);
    fillFromDevices(settingsFor(id, type), devices);
}

void QDvrGridLayoutManagerPlugin::restoreGroup(QDomElement group)
{
    const QString object = group.attribute(QStringLiteral("object"));
    if (object.contains(QLatin1String("group.root")))
        return;
    const QStringList list = storedList(object);
    if (!list.isEmpty())
        restoreList(list, group);
}

void QDvrGridLayoutManagerPlugin::restoreList(const QStringList& list, QDomElement element)
{
    QDomDocument doc = element.ownerDocument();
    QStringList skipped;
    const QList<QDomElement> items = QStoredLayoutItems::parseList(list, doc, &skipped);
    for (const QString& why : skipped)
        warn(QStringLiteral("stored layout of '%1' skipped: %2").arg(element.attribute(QStringLiteral("object")), why));
    const bool group = element.hasAttribute(QStringLiteral("group"));
    for (const QDomElement& item : items) {
        if (group && !element.firstChild().isNull())
            element.insertAfter(item, element.firstChild());
        else
            element.appendChild(item);
    }
    notifyChanged(QString(), 0);
}

void QDvrGridLayoutManagerPlugin::storeLayouts(GlobalSettingsInterface* groupSettings, const QDomElement& element)
{
    QStringList list;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString object = child.attribute(QStringLiteral("object"));
        if (object.startsWith(QLatin1String("layout.")) && !object.contains(QLatin1String(".allCameras")))
            list << serialise(child);
    }
    Q_VERIFY(groupSettings->lockForWrite());
    groupSettings->setValue(ItemsKey, list);
    groupSettings->commit();
}

void QDvrGridLayoutManagerPlugin::saveGroupLayouts(const QDomElement& groupElement)
{
    if (!m_globalSettings || groupElement.isNull())
        return;
    const QString object = groupElement.attribute(QStringLiteral("object"));
    const QString name = groupSettingsName(object);
    if (name.isEmpty()) {
        warn(QStringLiteral("layouts of '%1' are not stored: not a settings group name").arg(object));
        return;
    }
    std::unique_ptr<GlobalSettingsInterface> group(m_globalSettings->subgroup(name));
    if (!group)
        return;
    // The tree holds what the group says: its content counts as loaded.
    group->setValid();
    storeLayouts(group.get(), groupElement);
}

QString QDvrGridLayoutManagerPlugin::addLayout(
    const QString& uuid, const QString& type, const QString& name, int time, const QString& parentGroup)
{
    if (!parentGroup.startsWith(QLatin1String("layoutGroup")) || m_root.isNull())
        return QString();
    QDomElement element = findObjectElement(m_root, parentGroup);
    if (element.isNull())
        return QString();
    const QString id = addLayoutItem(name, type, uuid, element, time);
    QGridLayoutSettings* settings = settingsFor(id, type);
    if (element.hasAttribute(QStringLiteral("group"))) {
        fillFromDevices(settings, groupDevices(element));
    } else {
        DeviceRef device(lookupDevice(stripGroup(element.attribute(QStringLiteral("object")))));
        fillFromDevice(settings, device.device, 0);
    }
    saveGroupLayouts(element);
    return id;
}

void QDvrGridLayoutManagerPlugin::onDeviceChanged(IfDeviceInfo* device, int flags)
{
    if (!(flags & ItemListChanged) || !device || !device->isOnline() || m_root.isNull())
        return;
    QDomElement element = findObjectElement(m_root, GroupPrefix + device->id());
    if (element.isNull())
        return;
    if (!element.hasChildNodes())
        addDeviceLayouts(device, element);
    QDomElement parent = element.parentNode().toElement();
    if (!parent.isNull() && !parent.attribute(QStringLiteral("object")).contains(QLatin1String("group.root")))
        updateAllCameras(parent);
}
