#include "qhuxplugindvralarms.h"

#include "browser/qdvralarmsbrowser.h"
#include "current/qdvrcurrentalarmhistoryview.h"
#include "current/qdvrcurrentalarmmanagerview.h"
#include "devices/qconfigiteminfo.h"
#include "dvralarms/qdvralarmmessages.h"
#include "handle/qdvralarmhandleaction.h"
#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/viewmanagerinterface.h"
#include "qdvralarmmanager.h"
#include "qgenericviewfactory1.h"
#include "qunhandledalarmslistview.h"

namespace {

const QString Category = QStringLiteral("Alarm");
const QString BrowserView = QStringLiteral("DvrAlarmsBrowser");
const QString UnhandledView = QStringLiteral("UnhandledAlarmsListView");
const QString HistoryView = QStringLiteral("DvrAlarmCurrenAlarmHistoryView");
const QString CurrentView = QStringLiteral("DvrAlarmCurrenAlarmManagerView");
const QString HandleAction = QStringLiteral("DvrAlarmHandle");

template <class View> ViewFactoryInterface* factoryOf(HuxInterface* hux, QDvrAlarmManager* manager)
{
    return new QGenericViewFactory1<View, QDvrAlarmManager*>(hux, 11, manager);
}

} // namespace

QHuxPluginDvrAlarms::QHuxPluginDvrAlarms(const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_deviceId(deviceId)
{
    setObjectName(QStringLiteral("HuxPluginDvrAlarms"));
}

QHuxPluginDvrAlarms::~QHuxPluginDvrAlarms() = default;

QStringList QHuxPluginDvrAlarms::viewNames()
{
    return { BrowserView, UnhandledView, HistoryView, CurrentView };
}

bool QHuxPluginDvrAlarms::initialize(const QString& pluginFolder, HuxInterface* hux)
{
    Q_UNUSED(pluginFolder)
    m_app = hux;
    IfApp* core = hux ? hux->core() : nullptr;
    if (core)
        registerDvrAlarmMessages(core->ioManager());

    // Without the device in the model the name is still the item's on that device; the manager
    // then waits unbound at state 9.
    QString objectName = QConfigItemInfo(QStringLiteral("object.alarms"), m_deviceId).name();
    IfDeviceInfo* device = nullptr;
    if (core && core->devices() && core->devices()->device(m_deviceId, &device) && device) {
        const QString named = device->configItemObject(QStringLiteral("object.alarms"));
        if (!named.isEmpty())
            objectName = named;
        device->release();
    }
    m_manager = new QDvrAlarmManager(hux, objectName, this);

    if (ViewManagerInterface* views = hux ? hux->views() : nullptr) {
        views->addCategory(Category, tr("Alarms"), QStringLiteral("alarm"));
        const struct
        {
            QString name;
            QString text;
            ViewFactoryInterface* factory;
        } rows[] = {
            { BrowserView, tr("Browse DVR alarms"), factoryOf<QDvrAlarmsBrowser>(hux, m_manager) },
            { UnhandledView, tr("Alarms"), factoryOf<QUnhandledAlarmsListView>(hux, m_manager) },
            { HistoryView, tr("Alarm history"), factoryOf<QDvrCurrentAlarmHistoryView>(hux, m_manager) },
            { CurrentView, tr("Current alarm"), factoryOf<QDvrCurrentAlarmManagerView>(hux, m_manager) },
        };
        for (const auto& row : rows) {
            if (views->addFactory(
                    row.name, Category, row.text, QStringLiteral("alarm"), row.factory, QString()))
                m_factories << qMakePair(row.name, row.factory);
            else
                delete row.factory;
        }
    }
    if (ActionManagerInterface* actions = hux ? hux->actions() : nullptr) {
        actions->addCategory(Category, tr("Alarms"), QStringLiteral("alarm"));
        auto* factory = new QDvrAlarmHandleActionFactory(m_manager, hux);
        if (actions->addFactory(
                HandleAction, Category, tr("Handle DVR alarm"), QStringLiteral("confirm"), factory))
            m_actionFactory = factory;
        else
            delete factory;
    }
    return true;
}

void QHuxPluginDvrAlarms::exit()
{
    // Every factory that holds the manager goes before it: none may make a view on a freed manager.
    if (ViewManagerInterface* views = m_app ? m_app->views() : nullptr) {
        for (const auto& entry : m_factories) {
            if (views->removeFactory(entry.first))
                delete entry.second;
        }
    }
    m_factories.clear();
    if (m_actionFactory) {
        ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
        if (actions && actions->removeFactory(HandleAction))
            delete m_actionFactory;
        m_actionFactory = nullptr;
    }
    delete m_manager;
    m_manager = nullptr;
}
