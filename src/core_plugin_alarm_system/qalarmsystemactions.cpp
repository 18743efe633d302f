#include "qalarmsystemactions.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"
#include "scheduler/qscheduleractionfactory.h"

namespace {

const QString ZoneKey = QStringLiteral("zoneId");
const QString SensorKey = QStringLiteral("sensorId");
const QString TypeKey = QStringLiteral("actionType");
const QString PersistentKey = QStringLiteral("persistent");
const QString Category = QStringLiteral("AlarmSystem");

enum ZoneActionType { ArmZone = 0, DisarmZone = 1, ConfirmAlarm = 2, ForceArmZone = 3, ForceDisarmZone = 4 };
enum SensorActionType { BlockSensor = 0, IsolateSensor = 1 };

void addCategory(IfSchedulerItemFactory* items)
{
    items->addCategory(Category, QCoreApplication::translate("QSchedulerZoneAction", "Alarm System"));
}

QList<QAlarmSystemActionItem> actionItems(const QMap<int, QString>& names)
{
    QList<QAlarmSystemActionItem> items;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        QAlarmSystemActionItem item;
        item.type = it.key();
        item.name = it.value();
        items << item;
    }
    return items;
}

} // namespace

// ---- zone action

QSchedulerZoneAction::QSchedulerZoneAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler*, const QString& itemId)
    : m_app(app)
    , m_settings(settings)
    , m_id(itemId)
{
    if (m_settings)
        m_settings->addRef();
    m_actionNames.insert(ArmZone, tr("Arm zone"));
    m_actionNames.insert(DisarmZone, tr("Disarm zone"));
    // The stored name, spelling and all.
    m_actionNames.insert(ConfirmAlarm, tr("Cear alarm"));
    m_actionNames.insert(ForceArmZone, tr("Force arm zone"));
    m_actionNames.insert(ForceDisarmZone, tr("Force disarm zone"));
    readSettings();
    connectZone();
}

QSchedulerZoneAction::~QSchedulerZoneAction()
{
    if (m_zone)
        m_zone->release();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerZoneAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QSchedulerZoneAction::readSettings()
{
    if (!m_settings)
        return;
    m_zoneId = m_settings->value(ZoneKey, QString()).toString();
    m_actionType = m_settings->value(TypeKey, 0).toInt();
    m_persistent = m_settings->value(PersistentKey, false).toBool();
}

void QSchedulerZoneAction::writeSettings()
{
    if (!m_settings)
        return;
    m_settings->setValue(ZoneKey, m_zoneId);
    m_settings->setValue(TypeKey, int(m_actionType));
    m_settings->setValue(PersistentKey, m_persistent);
    m_settings->sync();
}

void QSchedulerZoneAction::connectZone()
{
    if (m_zone)
        m_zone->release();
    m_zone = nullptr;
    if (m_zoneId.isEmpty() || !m_app || !m_app->objects())
        return;
    Q_VERIFY(m_app->objects()->object(m_zoneId, &m_zone));
}

QString QSchedulerZoneAction::description() const
{
    if (!m_zone || !m_actionNames.contains(m_actionType))
        return tr("Zone action (item not configured)");
    return QStringLiteral("%1: %2").arg(m_zone->channelName(), m_actionNames.value(m_actionType));
}

void QSchedulerZoneAction::arm(bool on, bool force)
{
    // The command goes to the panel on its own; its outcome is not the action's business.
    if (m_zone)
        m_zone->arm(on, force);
}

void QSchedulerZoneAction::start()
{
    if (!m_zone)
        return;
    switch (m_actionType) {
    case ArmZone:
        arm(true, false);
        break;
    case DisarmZone:
        arm(false, false);
        break;
    case ConfirmAlarm:
        // Confirming, never clearing: the alarm's record stays with the panel.
        m_zone->commit();
        break;
    case ForceArmZone:
        arm(true, true);
        break;
    case ForceDisarmZone:
        arm(false, true);
        break;
    default:
        break;
    }
}

void QSchedulerZoneAction::stop()
{
    if (!m_zone || m_persistent)
        return;
    switch (m_actionType) {
    case ArmZone:
        arm(false, false);
        break;
    case DisarmZone:
        arm(true, false);
        break;
    case ForceArmZone:
        arm(false, true);
        break;
    case ForceDisarmZone:
        arm(true, true);
        break;
    default:
        break;
    }
}

void QSchedulerZoneAction::execute(IfSchedulerEvent*, const QEventParameters&, bool taskActive)
{
    if (!taskActive)
        start();
}

void QSchedulerZoneAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfAlarmSystemSchedulerSetZoneAction> set
        = schedulerCommandAs<IfAlarmSystemSchedulerSetZoneAction>(command)) {
        const QAlarmSystemSchedulerSetZoneActionReq& req = set->req();
        m_zoneId = req.zoneId;
        m_actionType = req.actionType;
        m_persistent = req.persistent;
        writeSettings();
        connectZone();
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfAlarmSystemSchedulerGetZoneAction> get
        = schedulerCommandAs<IfAlarmSystemSchedulerGetZoneAction>(command)) {
        QAlarmSystemSchedulerGetZoneActionRes& res = get->res();
        res.zones = schedulerItemChoices(m_app, QStringLiteral("zone"));
        res.actions = actionItems(m_actionNames);
        res.zoneId = m_zoneId;
        res.actionType = m_actionType;
        res.persistent = m_persistent;
        get->setResult(true);
    }
}

// ---- sensor action

QSchedulerSensorAction::QSchedulerSensorAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler*, const QString& itemId)
    : m_app(app)
    , m_settings(settings)
    , m_id(itemId)
{
    if (m_settings)
        m_settings->addRef();
    m_actionNames.insert(BlockSensor, tr("Block sensor"));
    m_actionNames.insert(IsolateSensor, tr("Block sensor permanently"));
    readSettings();
    connectSensor();
}

QSchedulerSensorAction::~QSchedulerSensorAction()
{
    if (m_sensor)
        m_sensor->release();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerSensorAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QSchedulerSensorAction::readSettings()
{
    if (!m_settings)
        return;
    m_sensorId = m_settings->value(SensorKey, QString()).toString();
    m_actionType = m_settings->value(TypeKey, 0).toInt();
}

void QSchedulerSensorAction::writeSettings()
{
    if (!m_settings)
        return;
    m_settings->setValue(SensorKey, m_sensorId);
    m_settings->setValue(TypeKey, int(m_actionType));
    m_settings->sync();
}

void QSchedulerSensorAction::connectSensor()
{
    if (m_sensor)
        m_sensor->release();
    m_sensor = nullptr;
    if (m_sensorId.isEmpty() || !m_app || !m_app->objects())
        return;
    Q_VERIFY(m_app->objects()->object(m_sensorId, &m_sensor));
}

QString QSchedulerSensorAction::description() const
{
    if (!m_sensor || !m_actionNames.contains(m_actionType))
        return tr("Sensor action (item not configured)");
    return QStringLiteral("%1: %2").arg(m_sensor->channelName(), m_actionNames.value(m_actionType));
}

void QSchedulerSensorAction::start()
{
    if (!m_sensor)
        return;
    if (m_actionType == BlockSensor)
        m_sensor->block(true);
    else if (m_actionType == IsolateSensor)
        m_sensor->isolate(true);
}

void QSchedulerSensorAction::execute(IfSchedulerEvent*, const QEventParameters&, bool taskActive)
{
    if (!taskActive)
        start();
}

void QSchedulerSensorAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfAlarmSystemSchedulerSetSensorAction> set
        = schedulerCommandAs<IfAlarmSystemSchedulerSetSensorAction>(command)) {
        const QAlarmSystemSchedulerSetSensorActionReq& req = set->req();
        m_sensorId = req.sensorId;
        m_actionType = req.actionType;
        writeSettings();
        connectSensor();
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfAlarmSystemSchedulerGetSensorAction> get
        = schedulerCommandAs<IfAlarmSystemSchedulerGetSensorAction>(command)) {
        QAlarmSystemSchedulerGetSensorActionRes& res = get->res();
        res.sensors = schedulerItemChoices(m_app, QStringLiteral("sensor"));
        res.actions = actionItems(m_actionNames);
        res.sensorId = m_sensorId;
        res.actionType = m_actionType;
        get->setResult(true);
    }
}

// ---- registration

bool registerSchedulerZoneAction(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    addCategory(items);
    return items->addActionFactory(Category, QStringLiteral("SchedulerZoneAction"),
        new QSchedulerActionFactory1<IfApp, QSchedulerZoneAction, IfAlarmSystemSchedulerSetZoneAction,
            IfAlarmSystemSchedulerGetZoneAction>(app, QSchedulerZoneAction::tr("Change zone state"),
            QStringLiteral("zone"), QStringLiteral("SchedulerZoneActionConfigView")));
}

bool registerSchedulerSensorAction(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    addCategory(items);
    return items->addActionFactory(Category, QStringLiteral("SchedulerSensorAction"),
        new QSchedulerActionFactory1<IfApp, QSchedulerSensorAction, IfAlarmSystemSchedulerSetSensorAction,
            IfAlarmSystemSchedulerGetSensorAction>(app, QSchedulerSensorAction::tr("Block sensor"),
            QStringLiteral("sensor"), QStringLiteral("SchedulerSensorActionConfigView")));
}
