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

// ---- what both actions share

template <class Item>
QSchedulerPanelItemAction<Item>::QSchedulerPanelItemAction(IfApp* app, IfSettings* settings,
    const QString& id, const QString& itemKey, const QString& choicesKind, const char* lookupWords,
    const QMap<int, QString>& actionNames)
    : m_app(app)
    , m_settings(settings)
    , m_id(id)
    , m_itemKey(itemKey)
    , m_choicesKind(choicesKind)
    , m_lookupWords(lookupWords)
    , m_actionNames(actionNames)
{
    if (m_settings) {
        m_settings->addRef();
        m_itemId = m_settings->value(m_itemKey, QString()).toString();
        m_actionType = m_settings->value(TypeKey, 0).toInt();
    }
    connectItem();
}

template <class Item> QSchedulerPanelItemAction<Item>::~QSchedulerPanelItemAction()
{
    if (m_item)
        m_item->release();
    if (m_settings)
        m_settings->release();
}

template <class Item> bool QSchedulerPanelItemAction<Item>::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

template <class Item> void QSchedulerPanelItemAction<Item>::connectItem()
{
    if (m_item)
        m_item->release();
    m_item = nullptr;
    if (m_itemId.isEmpty() || !m_app || !m_app->objects() || m_app->objects()->object(m_itemId, &m_item))
        return;
    // A failed look-up is logged in the words the zone's and the sensor's have always had.
    const QByteArray text
        = QByteArray(m_lookupWords) + " failed at " __FILE__ ":" + QByteArray::number(__LINE__);
    qAssertL(false, text.constData(), __FILE__, __LINE__);
}

template <class Item> QString QSchedulerPanelItemAction<Item>::description() const
{
    if (!m_item || !m_actionNames.contains(m_actionType))
        return unconfiguredText();
    return QStringLiteral("%1: %2").arg(m_item->channelName(), m_actionNames.value(m_actionType));
}

template <class Item>
void QSchedulerPanelItemAction<Item>::execute(IfSchedulerEvent*, const QEventParameters&, bool taskActive)
{
    if (!taskActive)
        start();
}

template <class Item>
bool QSchedulerPanelItemAction<Item>::configure(
    const QString& itemId, qint32 actionType, const QVariantHash& more, IfCmdBase* command)
{
    QVariantHash values = more;
    values.insert(m_itemKey, itemId);
    values.insert(TypeKey, int(actionType));
    if (!schedulerStore(m_settings, values, command))
        return false;
    m_itemId = itemId;
    m_actionType = actionType;
    connectItem();
    return true;
}

template <class Item>
void QSchedulerPanelItemAction<Item>::offer(
    QString& choices, QList<QAlarmSystemActionItem>& actions, QString& itemId, qint32& actionType) const
{
    choices = schedulerItemChoices(m_app, m_choicesKind);
    actions = actionItems(m_actionNames);
    itemId = m_itemId;
    actionType = m_actionType;
}

template class QSchedulerPanelItemAction<IfAlarmSystemZone>;
template class QSchedulerPanelItemAction<IfAlarmSystemSensor>;

// ---- zone action

QSchedulerZoneAction::QSchedulerZoneAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler*, const QString& itemId)
    : QSchedulerPanelItemAction(app, settings, itemId, ZoneKey, QStringLiteral("zone"),
        "Q_VERIFY(m_app->objects()->object(m_zoneId, &m_zone))",
        {
            { ArmZone, tr("Arm zone") },
            { DisarmZone, tr("Disarm zone") },
            // The stored name, spelling and all.
            { ConfirmAlarm, tr("Cear alarm") },
            { ForceArmZone, tr("Force arm zone") },
            { ForceDisarmZone, tr("Force disarm zone") },
        })
{
    if (settings)
        m_persistent = settings->value(PersistentKey, false).toBool();
}

QString QSchedulerZoneAction::unconfiguredText() const { return tr("Zone action (item not configured)"); }

void QSchedulerZoneAction::arm(bool on, bool force)
{
    // The command goes to the panel on its own; its outcome is not the action's business.
    if (item())
        item()->arm(on, force);
}

void QSchedulerZoneAction::start()
{
    if (!item())
        return;
    switch (actionType()) {
    case ArmZone:
        arm(true, false);
        break;
    case DisarmZone:
        arm(false, false);
        break;
    case ConfirmAlarm:
        // Confirming, never clearing: the alarm's record stays with the panel.
        item()->commit();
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
    if (!item() || m_persistent)
        return;
    switch (actionType()) {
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

void QSchedulerZoneAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfAlarmSystemSchedulerSetZoneAction> set
        = schedulerCommandAs<IfAlarmSystemSchedulerSetZoneAction>(command)) {
        const QAlarmSystemSchedulerSetZoneActionReq& req = set->req();
        if (!configure(req.zoneId, req.actionType, { { PersistentKey, req.persistent } }, set.get()))
            return;
        m_persistent = req.persistent;
        set->setResult(true);
    } else if (const QIfPtr<IfAlarmSystemSchedulerGetZoneAction> get
        = schedulerCommandAs<IfAlarmSystemSchedulerGetZoneAction>(command)) {
        QAlarmSystemSchedulerGetZoneActionRes& res = get->res();
        offer(res.zones, res.actions, res.zoneId, res.actionType);
        res.persistent = m_persistent;
        get->setResult(true);
    }
}

// ---- sensor action

QSchedulerSensorAction::QSchedulerSensorAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler*, const QString& itemId)
    : QSchedulerPanelItemAction(app, settings, itemId, SensorKey, QStringLiteral("sensor"),
        "Q_VERIFY(m_app->objects()->object(m_sensorId, &m_sensor))",
        { { BlockSensor, tr("Block sensor") }, { IsolateSensor, tr("Block sensor permanently") } })
{
}

QString QSchedulerSensorAction::unconfiguredText() const { return tr("Sensor action (item not configured)"); }

void QSchedulerSensorAction::start()
{
    if (!item())
        return;
    if (actionType() == BlockSensor)
        item()->block(true);
    else if (actionType() == IsolateSensor)
        item()->isolate(true);
}

void QSchedulerSensorAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfAlarmSystemSchedulerSetSensorAction> set
        = schedulerCommandAs<IfAlarmSystemSchedulerSetSensorAction>(command)) {
        if (!configure(set->req().sensorId, set->req().actionType, {}, set.get()))
            return;
        set->setResult(true);
    } else if (const QIfPtr<IfAlarmSystemSchedulerGetSensorAction> get
        = schedulerCommandAs<IfAlarmSystemSchedulerGetSensorAction>(command)) {
        QAlarmSystemSchedulerGetSensorActionRes& res = get->res();
        offer(res.sensors, res.actions, res.sensorId, res.actionType);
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
