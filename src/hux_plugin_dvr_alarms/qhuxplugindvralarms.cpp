#include "qhuxplugindvralarms.h"

#include "browser/qdvralarmsbrowser.h"
#include "config/qdvralarmmanagerview.h"
#include "config/qdvralarmscheduleractionconfigview.h"
#include "config/qdvralarmsconfigview.h"
#include "config/qdvralarmstatusnamesview.h"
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
#include "qgenericviewfactory.h"
#include "qgenericviewfactory1.h"
#include "qunhandledalarmslistview.h"

namespace {

const QString Category = QStringLiteral("Alarm");
const QString ManagerView = QStringLiteral("DvrAlarmManagerView");
const QString StatusNamesView = QStringLiteral("DvrAlarmStatusNamesView");
const QString ConfigView = QStringLiteral("DvrAlarmsConfigView");
const QString SchedulerActionView = QStringLiteral("DvrAlarmSchedulerActionConfig");
const QString BrowserView = QStringLiteral("DvrAlarmsBrowser");
const QString UnhandledView = QStringLiteral("UnhandledAlarmsListView");
const QString HistoryView = QStringLiteral("DvrAlarmCurrenAlarmHistoryView");
const QString CurrentView = QStringLiteral("DvrAlarmCurrenAlarmManagerView");
const QString HandleAction = QStringLiteral("DvrAlarmHandle");

template <class View>
ViewFactoryInterface* factoryOf(HuxInterface* hux, QDvrAlarmManager* manager, int flags = 11)
{
    return new QGenericViewFactory1<View, QDvrAlarmManager*>(hux, flags, manager);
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
    return { ManagerView, StatusNamesView, ConfigView, BrowserView, UnhandledView, HistoryView, CurrentView,
        SchedulerActionView };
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
        // The configuration views are opened by name only: no category, text or icon.
        const struct
        {
            QString name;
            QString category;
            QString text;
            QString icon;
            ViewFactoryInterface* factory;
        } rows[] = {
            { ManagerView, {}, {}, {}, factoryOf<QDvrAlarmManagerView>(hux, m_manager, 0) },
            { StatusNamesView, {}, {}, {}, factoryOf<QDvrAlarmStatusNamesView>(hux, m_manager, 0) },
            { ConfigView, {}, {}, {}, new QGenericViewFactory<QDvrAlarmsConfigView>(hux, 0) },
            { BrowserView, Category, tr("Browse DVR alarms"), QStringLiteral("alarm"),
                factoryOf<QDvrAlarmsBrowser>(hux, m_manager) },
            { UnhandledView, Category, tr("Alarms"), QStringLiteral("alarm"),
                factoryOf<QUnhandledAlarmsListView>(hux, m_manager) },
            { HistoryView, Category, tr("Alarm history"), QStringLiteral("alarm"),
                factoryOf<QDvrCurrentAlarmHistoryView>(hux, m_manager) },
            { CurrentView, Category, tr("Current alarm"), QStringLiteral("alarm"),
                factoryOf<QDvrCurrentAlarmManagerView>(hux, m_manager) },
            { SchedulerActionView, {}, {}, {},
                factoryOf<QDvrAlarmSchedulerActionConfigView>(hux, m_manager, 0) },
        };
        for (const auto& row : rows) {
            if (views->addFactory(row.name, row.category, row.text, row.icon, row.factory, QString()))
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
