#include "emaps/qemapmanager.h"

#include "interfaces/apploginterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "emaps/qemapscene.h"
#include "services/settings/qsettingsmanager.h"
#include "interfaces/settingsinterface.h"

namespace {

const QString kGroupName = QStringLiteral("emapManager");
const QString kActionMonitorKey = QStringLiteral("actionMonitorId");
const QString kChannelInfoMonitor = QStringLiteral("deviceChannelInfoView");
const QString kObject = QStringLiteral("object");
const QString kLogSource = QStringLiteral("EmapManager");

// Where automatic items go: a row of 40-pixel steps, wrapped at the scene's width.
constexpr int kStep = 40;
constexpr int kAngleOfView = 50;
constexpr qreal kRadius = 200;

} // namespace

QEmapManager::QEmapManager(HuxInterface* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPluginManager* plugins = core ? core->plugins() : nullptr;
    IfDvrController* controller = nullptr;
    if (plugins && plugins->object(QStringLiteral("DvrController"), IfDvrController::IID,
                       reinterpret_cast<void**>(&controller)))
        m_controller = controller;
    // Without the server tree there are no e-maps: the connection's settings are never taken.
    if (!m_controller)
        return;
    if (auto* connection = m_app ? dynamic_cast<QObject*>(m_app->connection()) : nullptr) {
        connect(connection, SIGNAL(loadSettings()), this, SLOT(onLoadSettings()));
        connect(connection, SIGNAL(saveSettings()), this, SLOT(onSaveSettings()));
    }
}

QEmapManager::~QEmapManager()
{
    if (m_treeCallback)
        m_treeCallback->disconnectAll();
    m_treeCallback.reset();
    deleteScenes();
    m_settings.reset();
}

void QEmapManager::setActionMonitorId(const QString& id) { m_actionMonitorId = id; }

bool QEmapManager::isActionMonitorChannelInfo() const { return m_actionMonitorId == kChannelInfoMonitor; }

void QEmapManager::appendEmapTree(QDomNode& node) const
{
    if (m_tree.isNull() || node.isNull())
        return;
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    node.appendChild(document.importNode(m_tree.root(), true));
}

QString QEmapManager::emapOfObject(const QString& objectName) const
{
    for (auto it = m_scenes.cbegin(); it != m_scenes.cend(); ++it) {
        if (it.value() && it.value()->objectIds().contains(objectName))
            return it.key();
    }
    return QString();
}

bool QEmapManager::addObject(const QString& emapId, const QString& objectName)
{
    QEmapScene* target = scene(emapId);
    if (objectName.isEmpty() || !target)
        return false;
    target->addObjectItem(objectName, QPointF(0, 0), 0, kAngleOfView, kRadius, true);
    return true;
}

bool QEmapManager::removeObject(const QString& emapId, const QString& objectName)
{
    QEmapScene* target = scene(emapId);
    if (objectName.isEmpty() || !target)
        return false;
    target->removeObject(objectName);
    return true;
}

void QEmapManager::onLoadSettings()
{
    // A load without the save before it (a reconnect) starts from scratch.
    if (m_treeCallback)
        m_treeCallback->disconnectAll();
    deleteScenes();
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    m_settings.reset(settings ? settings->globalSettings(kGroupName) : nullptr);
    if (!m_settings)
        return;
    m_actionMonitorId = m_settings->value(kActionMonitorKey, QString()).toString();
    if (m_controller) {
        m_treeCallback.reset(new QCoreCallback(m_app ? m_app->guiThread() : nullptr));
        m_treeCallback->connectEmpty(m_controller->listNotifier(), this, &QEmapManager::updateEmapTree);
        updateEmapTree();
    }
    m_settings->setValid();
}

void QEmapManager::onSaveSettings()
{
    if (m_settings && m_settings->lockForWrite()) {
        m_settings->setValue(kActionMonitorKey, m_actionMonitorId);
        m_settings->commit();
    }
    if (m_treeCallback)
        m_treeCallback->disconnectAll();
    deleteScenes();
    m_settings.reset();
}

void QEmapManager::updateEmapTree()
{
    // The scenes live in the connection's settings: no tree is taken in while none are loaded.
    if (!m_settings || !m_controller)
        return;
    const QString text = m_controller->tree(IfDvrController::LocalRecordingServer);
    QString reason;
    switch (m_tree.load(text, &reason)) {
    case QEmapTree::Loaded:
        break;
    case QEmapTree::OutOfBounds:
        warn(QStringLiteral("the server tree is refused (%1); the last e-map tree is kept").arg(reason));
        return;
    case QEmapTree::NotXml:
        // No tree at all: the scenes stay until a tree comes that drops them.
        return;
    }

    const QStringList ids = m_tree.ids();
    for (auto it = m_scenes.begin(); it != m_scenes.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_scenes.erase(it);
    }
    const QList<QDomElement> elements = m_tree.elements();
    if (!m_scenes.contains(QEmapTree::rootId()))
        createScene(m_tree.root());
    for (const QDomElement& element : elements) {
        if (element == m_tree.root())
            continue;
        if (!m_scenes.contains(element.attribute(kObject)))
            createScene(element);
    }
    emit emapTreeChanged();
}

void QEmapManager::createScene(const QDomElement& element)
{
    const QString object = element.attribute(kObject);
    if (!Q_ASSERTL(!object.isEmpty()))
        return;
    const QString name = QEmapTree::groupName(object);
    // A group under a name the settings refuse never stores: its scene is shown but not kept.
    if (!QSettingsManager::isNameValid(name))
        warn(QStringLiteral("e-map %1: \"%2\" is no settings group name; its scene is not stored").arg(object, name));
    const bool stored = QSettingsManager::isNameValid(name);
    GlobalSettingsInterface* group = m_settings->subgroup(name);
    // A scene that is never stored is new every time.
    const bool fresh = !stored || (group && group->allKeys().isEmpty());
    auto* created = new QEmapScene(m_app, group, object, this);
    delete m_scenes.value(object);
    m_scenes.insert(object, created);
    if (!fresh || !element.hasAttribute(QStringLiteral("group")))
        return;
    QPointF position(0, 0);
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        created->addObjectItem(child.attribute(kObject), position, 0, kAngleOfView, kRadius, stored);
        position = nextItemPosition(position, created->width());
    }
}

QPointF QEmapManager::nextItemPosition(const QPointF& position, qreal width)
{
    if (position.x() + kStep > width)
        return QPointF(0, position.y() + kStep);
    return QPointF(position.x() + kStep, position.y());
}

void QEmapManager::deleteScenes()
{
    const QHash<QString, QEmapScene*> scenes = m_scenes;
    m_scenes.clear();
    qDeleteAll(scenes);
}

void QEmapManager::warn(const QString& text) const
{
    if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
        log->error(text, kLogSource);
}
