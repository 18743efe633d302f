#include "qhuxplugindvralarms.h"

#include "devices/qconfigiteminfo.h"
#include "dvralarms/qdvralarmmessages.h"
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
const QString UnhandledView = QStringLiteral("UnhandledAlarmsListView");

} // namespace

QHuxPluginDvrAlarms::QHuxPluginDvrAlarms(const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_deviceId(deviceId)
{
    setObjectName(QStringLiteral("HuxPluginDvrAlarms"));
}

QHuxPluginDvrAlarms::~QHuxPluginDvrAlarms() = default;

QStringList QHuxPluginDvrAlarms::viewNames() { return { UnhandledView }; }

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
        auto* factory
            = new QGenericViewFactory1<QUnhandledAlarmsListView, QDvrAlarmManager*>(hux, 11, m_manager);
        if (views->addFactory(
                UnhandledView, Category, tr("Alarms"), QStringLiteral("alarm"), factory, QString()))
            m_factories << qMakePair(UnhandledView, static_cast<ViewFactoryInterface*>(factory));
        else
            delete factory;
    }
    // The handle action's category, so that the action can be made by name once it is registered.
    if (ActionManagerInterface* actions = hux ? hux->actions() : nullptr)
        actions->addCategory(Category, tr("Alarms"), QStringLiteral("alarm"));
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
    delete m_manager;
    m_manager = nullptr;
}
