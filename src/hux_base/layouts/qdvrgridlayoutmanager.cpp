#include "layouts/qdvrgridlayoutmanager.h"

#include "interfaces/apploginterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "layouts/qdvrgridlayoutmanagerplugin.h"
#include "layouts/qgriddata.h"
#include "layouts/qgridlayoutsettings.h"
#include "files/qsystemreport.h"
#include "interfaces/settingsinterface.h"

namespace {

const QString RootId = QStringLiteral("group.root");
const QString GroupName = QStringLiteral("layoutManager");

} // namespace

QDvrGridLayoutManager::QDvrGridLayoutManager(HuxInterface* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
}

QDvrGridLayoutManager::~QDvrGridLayoutManager()
{
    if (m_treeCallback)
        m_treeCallback->disconnectAll();
    if (m_plugin)
        m_plugin->releaseDeviceSubscription();
    Q_ASSERTL(m_localSettings == 0);
    Q_ASSERTL(m_globalSettings == 0);
    delete m_localSettings;
    delete m_globalSettings;
    m_localSettings = nullptr;
    m_globalSettings = nullptr;
    qDeleteAll(m_layoutSettings);
    m_layoutSettings.clear();
}

void QDvrGridLayoutManager::init(const QString& programFolder)
{
    m_gridTypes.loadGridTypes(programFolder, m_app ? m_app->icons() : nullptr);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPluginManager* plugins = core ? core->plugins() : nullptr;
    IfDvrController* controller = nullptr;
    if (plugins && plugins->object(QStringLiteral("DvrController"), IfDvrController::IID,
                       reinterpret_cast<void**>(&controller)))
        m_controller = controller;
    if (!m_plugin)
        m_plugin = new QDvrGridLayoutManagerPlugin(m_app, this, 1, this);
    // The connection manager may be made after the catalogue: its signals are taken here.
    if (auto* connection = m_app ? dynamic_cast<QObject*>(m_app->connection()) : nullptr) {
        connect(connection, SIGNAL(connectionStateChanged(ConnectionState)), this, SLOT(onConnectionStateChanged()),
            Qt::UniqueConnection);
        connect(connection, SIGNAL(loadSettings()), this, SLOT(onLoadSettings()), Qt::UniqueConnection);
        connect(connection, SIGNAL(saveSettings()), this, SLOT(onSaveSettings()), Qt::UniqueConnection);
    }
}

void QDvrGridLayoutManager::onLoadSettings()
{
    // A reconnect replaces the subscription: one rebuild per notification.
    m_treeCallback.reset(new QCoreCallback(m_app ? m_app->guiThread() : nullptr));
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (m_controller) {
        m_treeCallback->connectEmpty(m_controller->listNotifier(), this, &QDvrGridLayoutManager::updateTree);
    } else if (IfDeviceManager* devices = core ? core->devices() : nullptr) {
        if (devices->notifier())
            m_treeCallback->connectEmpty(devices->notifier(), this, &QDvrGridLayoutManager::updateTree);
    }
    if (!Q_ASSERTL(m_localSettings == 0))
        delete m_localSettings;
    if (!Q_ASSERTL(m_globalSettings == 0))
        delete m_globalSettings;
    m_localSettings = nullptr;
    m_globalSettings = nullptr;
    if (SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr) {
        m_localSettings = settings->localSettings(GroupName);
        m_globalSettings = settings->globalSettings(GroupName);
    }
    if (m_plugin)
        m_plugin->setSettings(m_localSettings, m_globalSettings);
    updateTree();
}

void QDvrGridLayoutManager::onSaveSettings()
{
    if (m_plugin)
        m_plugin->releaseDeviceSubscription();
    if (m_treeCallback)
        m_treeCallback->disconnectAll();
    Q_ASSERTL(m_localSettings);
    Q_ASSERTL(m_globalSettings);
    delete m_localSettings;
    delete m_globalSettings;
    m_localSettings = nullptr;
    m_globalSettings = nullptr;
    if (m_plugin)
        m_plugin->setSettings(nullptr, nullptr);
}

void QDvrGridLayoutManager::onConnectionStateChanged()
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (!connection || connection->state() != Disconnected)
        return;
    qDeleteAll(m_layoutSettings);
    m_layoutSettings.clear();
}

QDomElement QDvrGridLayoutManager::rootItem(QDomDocument& document)
{
    QDomElement root = document.createElement(QStringLiteral("item"));
    root.setAttribute(QStringLiteral("text"), tr("DVRs"));
    root.setAttribute(QStringLiteral("object"), RootId);
    root.setAttribute(QStringLiteral("icon"), RootId);
    root.setAttribute(QStringLiteral("group"), QStringLiteral("1"));
    return root;
}

void QDvrGridLayoutManager::updateTree()
{
    if (!m_localSettings || !m_globalSettings)
        return;
    if (m_controller) {
        const QString xml = m_controller->tree(1);
        QDomDocument document;
        QString error;
        int line = 0;
        if (xml.trimmed().isEmpty()) {
            // An empty server list is a valid one: the root alone.
            document.appendChild(rootItem(document));
        } else if (!document.setContent(xml, false, &error, &line) || document.documentElement().isNull()) {
            // The last good tree stays: going on without a root would empty every view.
            if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
                log->error(QStringLiteral("the server tree does not parse (line %1: %2); the last tree is kept")
                               .arg(line)
                               .arg(error),
                    QStringLiteral("GridLayoutManager"));
            return;
        }
        m_document = document;
        m_root = m_document.documentElement();
    } else {
        m_document = QDomDocument();
        m_root = rootItem(m_document);
        m_document.appendChild(m_root);
        IfApp* core = m_app ? m_app->core() : nullptr;
        // The engine's own device is listed too while it is online: a program without the server
        // controller (the player) takes it offline at start, and it comes online only when an opened
        // archive folder recorded by the local archive publishes its cameras under it.
        const QString ownDevice = core ? core->name() : QString();
        if (IfDeviceManager* devices = core ? core->devices() : nullptr) {
            for (const QString& id : devices->enabledDevices()) {
                if (!id.startsWith(QLatin1String("kols")) && (ownDevice.isEmpty() || id != ownDevice))
                    continue;
                QDomElement item = m_document.createElement(QStringLiteral("item"));
                item.setAttribute(QStringLiteral("text"), devices->deviceText(id));
                item.setAttribute(QStringLiteral("object"), id);
                item.setAttribute(QStringLiteral("icon"), id);
                m_root.appendChild(item);
            }
        }
    }
    if (m_plugin)
        m_plugin->attachTree(m_root, &m_layoutSettings);
    emit layoutChanged(QString(), 0);
}

QDomElement QDvrGridLayoutManager::find(const QString& id) const
{
    if (m_root.isNull() || id.isEmpty())
        return QDomElement();
    return findObjectElement(m_root, id);
}

QString QDvrGridLayoutManager::deviceOfGroup(const QString& groupId)
{
    if (!groupId.contains(QLatin1String("kols")))
        return QString();
    return QString(groupId).remove(QStringLiteral("layoutGroup."));
}

void QDvrGridLayoutManager::saveParent(const QDomElement& parent)
{
    if (m_plugin)
        m_plugin->saveGroupLayouts(parent);
    const QString device = deviceOfGroup(parent.attribute(QStringLiteral("object")));
    if (!device.isEmpty())
        emit layoutsForDeviceChanged(device);
}

void QDvrGridLayoutManager::appendLayoutTree(QDomNode& node)
{
    if (m_root.isNull() || node.isNull())
        return;
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    node.appendChild(document.importNode(m_root, true));
}

bool QDvrGridLayoutManager::isLayoutGroup(const QString& id)
{
    return id.startsWith(QLatin1String("layoutGroup")) && !find(id).isNull();
}

bool QDvrGridLayoutManager::isEditableLayout(const QString& id)
{
    return id.startsWith(QLatin1String("layout.")) && !id.contains(QLatin1String("allCameras"));
}

bool QDvrGridLayoutManager::isLayout(const QString& id) { return id.startsWith(QLatin1String("layout.")); }

bool QDvrGridLayoutManager::canMove(const QString& id, const QString& targetId)
{
    return isEditableLayout(id) && targetId != RootId;
}

QString QDvrGridLayoutManager::addLayout(
    const QString& uuid, const QString& type, const QString& name, int time, const QString& parentGroup)
{
    if (!Q_ASSERTL(!type.isEmpty() && !uuid.isEmpty() && !parentGroup.isEmpty()))
        return QString();
    const QString layoutId = type + QLatin1Char('.') + uuid;
    Q_ASSERTL(!m_layoutSettings.contains(layoutId));
    const QString id = m_plugin ? m_plugin->addLayout(uuid, type, name, time, parentGroup) : QString();
    if (id.isEmpty())
        return id;
    emit layoutChanged(id, 2);
    const QString device = deviceOfGroup(parentGroup);
    if (!device.isEmpty())
        emit layoutsForDeviceChanged(device);
    return id;
}

void QDvrGridLayoutManager::removeElement(const QString& id)
{
    if (id.startsWith(QLatin1String("layoutGroup")))
        return;
    QDomElement element = find(id);
    if (element.isNull())
        return;
    QDomElement parent = element.parentNode().toElement();
    if (parent.isNull())
        return;
    parent.removeChild(element);
    if (QGridLayoutSettings* settings = m_layoutSettings.value(id))
        settings->setEnabled(false);
    if (m_plugin)
        m_plugin->saveGroupLayouts(parent);
    emit layoutChanged(id, 3);
    const QString device = deviceOfGroup(parent.attribute(QStringLiteral("object")));
    if (!device.isEmpty())
        emit layoutsForDeviceChanged(device);
}

void QDvrGridLayoutManager::moveElement(const QString& id, const QString& targetId)
{
    if (!canMove(id, targetId))
        return;
    QDomElement element = find(id);
    QDomElement target = find(targetId);
    if (element.isNull() || target.isNull() || element == target)
        return;
    // A layout never goes below itself (the tree would lose the branch).
    for (QDomNode up = target; !up.isNull(); up = up.parentNode())
        if (up == element)
            return;
    QDomElement oldParent = element.parentNode().toElement();
    QDomElement newParent;
    if (targetId.startsWith(QLatin1String("layoutGroup"))) {
        newParent = target;
        const QDomElement reference = newParent.firstChildElement();
        if (reference.isNull())
            newParent.appendChild(element);
        else if (reference.attribute(QStringLiteral("object")).contains(QLatin1String("allCameras")))
            newParent.insertAfter(element, reference);
        else if (reference != element)
            newParent.insertBefore(element, reference);
    } else {
        newParent = target.parentNode().toElement();
        if (newParent.isNull())
            return;
        newParent.insertAfter(element, target);
    }
    if (oldParent != newParent)
        saveParent(oldParent);
    saveParent(newParent);
    emit layoutChanged(id, 4);
}

void QDvrGridLayoutManager::setText(const QString& id, const QString& text)
{
    QDomElement element = find(id);
    if (element.isNull() || element.attribute(QStringLiteral("text")) == text || !isLayout(id))
        return;
    element.setAttribute(QStringLiteral("text"), text);
    if (m_plugin)
        m_plugin->saveGroupLayouts(element.parentNode().toElement());
    emit layoutChanged(id, 5);
}

QString QDvrGridLayoutManager::text(const QString& id) { return find(id).attribute(QStringLiteral("text")); }

void QDvrGridLayoutManager::setTime(const QString& id, int seconds)
{
    QDomElement element = find(id);
    const QString value = QString::number(seconds);
    if (element.isNull() || element.attribute(QStringLiteral("time")) == value || !isLayout(id))
        return;
    element.setAttribute(QStringLiteral("time"), value);
    if (m_plugin)
        m_plugin->saveGroupLayouts(element.parentNode().toElement());
    emit layoutChanged(id, 6);
}

int QDvrGridLayoutManager::time(const QString& id) { return find(id).attribute(QStringLiteral("time")).toInt(); }

void QDvrGridLayoutManager::setIcon(const QString& id, const QString& icon)
{
    const QDomElement element = find(id);
    QString key = element.attribute(QStringLiteral("icon"));
    if (key.isEmpty())
        key = id;
    if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr) {
        if (icon.isEmpty())
            icons->removeIconAlias(key);
        else
            icons->setIconAlias(key, icon);
    }
    emit layoutChanged(id, 7);
}

QString QDvrGridLayoutManager::icon(const QString& id) { return find(id).attribute(QStringLiteral("icon")); }

bool QDvrGridLayoutManager::contains(const QString& id) { return id == RootId || !find(id).isNull(); }


QString QDvrGridLayoutManager::parentId(const QString& id)
{
    const QDomElement element = find(id);
    if (element.isNull())
        return QString();
    return element.parentNode().toElement().attribute(QStringLiteral("object"));
}

QString QDvrGridLayoutManager::rootGroupId() { return RootId; }

namespace {

bool isGroupId(const QString& id) { return id.startsWith(QLatin1String("layoutGroup")); }

// Subgroups are walked as the elements they are, not looked up again by id: a tree from the server
// may repeat a group's id inside itself, and a lookup would find the outer group and never end.
void collectTimed(const QDomElement& group, QList<QPair<QString, int>>& list)
{
    for (QDomElement child = group.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString object = child.attribute(QStringLiteral("object"));
        if (isGroupId(object)) {
            collectTimed(child, list);
            continue;
        }
        const int seconds = child.attribute(QStringLiteral("time")).toInt();
        if (seconds > 0)
            list.append(qMakePair(object, seconds));
    }
}

void collectTexts(const QDomElement& group, QList<QPair<QString, QString>>& list)
{
    for (QDomElement child = group.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString object = child.attribute(QStringLiteral("object"));
        if (isGroupId(object))
            collectTexts(child, list);
        else
            list.append(qMakePair(object, child.attribute(QStringLiteral("text"))));
    }
}

} // namespace

bool QDvrGridLayoutManager::isGroup(const QString& id) { return isGroupId(id); }

QList<QPair<QString, int>> QDvrGridLayoutManager::groupLayouts(const QString& groupId)
{
    QList<QPair<QString, int>> list;
    collectTimed(find(groupId), list);
    return list;
}

QList<QPair<QString, QString>> QDvrGridLayoutManager::groupLayoutTexts(const QString& groupId)
{
    QList<QPair<QString, QString>> list;
    collectTexts(find(groupId), list);
    return list;
}

void QDvrGridLayoutManager::appendDeviceLayouts(const QString& deviceId, QDomNode& node)
{
    const QDomElement element = find(QStringLiteral("layoutGroup.") + deviceId);
    if (element.isNull() || node.isNull())
        return;
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    node.appendChild(document.importNode(element, true));
}

QGridLayoutSettings* QDvrGridLayoutManager::layoutSettingsObject(const QString& layoutId)
{
    if (QGridLayoutSettings* settings = m_layoutSettings.value(layoutId))
        return settings;
    QString gridId;
    if (layoutId.startsWith(QLatin1String("layout.")))
        gridId = layoutId.section(QLatin1Char('.'), 0, 1);
    auto* settings = new QGridLayoutSettings(m_app, layoutId, gridId.isEmpty() ? nullptr : gridData(gridId));
    m_layoutSettings.insert(layoutId, settings);
    return settings;
}
