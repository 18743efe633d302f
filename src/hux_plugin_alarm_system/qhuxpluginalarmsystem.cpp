#include "qhuxpluginalarmsystem.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "config/qalarmsystemitemconfigview.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "lists/qalarmsystemitemsview.h"
#include "qgenericviewfactory.h"
#include "scheduler/qschedulersensoractionconfigview.h"
#include "scheduler/qschedulersensoreventconfigview.h"
#include "scheduler/qschedulersensortemperatureeventconfigview.h"
#include "scheduler/qschedulerzoneactionconfigview.h"
#include "scheduler/qschedulerzoneeventconfigview.h"
#include "video/qvideolayeralarmsystem.h"

QHuxPluginAlarmSystem::QHuxPluginAlarmSystem(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginAlarmSystem"));
}

QHuxPluginAlarmSystem::~QHuxPluginAlarmSystem() = default;

bool QHuxPluginAlarmSystem::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    // Start-up registers the family already; the registry keeps the first allocators.
    if (core && core->ioManager())
        registerAlarmSystemMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (a name already taken) stays the caller's.
        const auto add = [views](const QString& name, const QString& category, const QString& text,
                             const QString& icon, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, category, text, icon, factory, QString()))
                delete factory;
        };
        add(QStringLiteral("AlarmSystemZoneConfigView"), QString(), tr("Zone configuration"), QString(),
            new QGenericViewFactory<QAlarmSystemZoneConfigView>(app, 0));
        add(QStringLiteral("AlarmSystemSensorConfigView"), QString(), tr("Sensor configuration"), QString(),
            new QGenericViewFactory<QAlarmSystemSensorConfigView>(app, 0));
        add(QStringLiteral("SchedulerSensorEventConfigView"), QString(), QString(), QString(),
            new QGenericViewFactory<QSchedulerSensorEventConfigView>(app, 0));
        add(QStringLiteral("SchedulerSensorTemperatureEventConfigView"), QString(), QString(), QString(),
            new QGenericViewFactory<QSchedulerSensorTemperatureEventConfigView>(app, 0));
        add(QStringLiteral("SchedulerZoneEventConfigView"), QString(), QString(), QString(),
            new QGenericViewFactory<QSchedulerZoneEventConfigView>(app, 0));
        add(QStringLiteral("SchedulerZoneActionConfigView"), QString(), QString(), QString(),
            new QGenericViewFactory<QSchedulerZoneActionConfigView>(app, 0));
        add(QStringLiteral("SchedulerSensorActionConfigView"), QString(), QString(), QString(),
            new QGenericViewFactory<QSchedulerSensorActionConfigView>(app, 0));
        add(QStringLiteral("AlarmSystemItemsView"), QStringLiteral("Other"), tr("Alarm system state"),
            QStringLiteral("zone"), new QGenericViewFactory<QAlarmSystemItemsView>(app, 3));
    }
    if (VideoDisplayFactoryInterface* video = app ? app->video() : nullptr)
        video->registerLayerFactory(LayerPriority, new QVideoLayerAlarmSystemFactory);
    return true;
}

void QHuxPluginAlarmSystem::exit() { }
