#include "qvcaschedulerevent.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qeventparams.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qschedulerclock.h"
#include "scheduler/qscheduleractionfactory.h"
#include "scheduler/qschedulereventfactory.h"

#include <limits>

namespace {

const QString Category = QStringLiteral("Vca");
const QString VcaObject = QStringLiteral("object.vca");
const QString CountersObject = QStringLiteral("object.vca.counters");
const QString CounterType = QStringLiteral("counter-reset");
constexpr qint32 CounterReset = std::numeric_limits<qint32>::max();

const QString DeviceKey = QStringLiteral("deviceId");
const QString TypeKey = QStringLiteral("type");
const QString RuleKey = QStringLiteral("rule");
const QString ZoneKey = QStringLiteral("zone");
const QString ClassKey = QStringLiteral("class");
const QString SourceKey = QStringLiteral("source");
const QString MaxDurationKey = QStringLiteral("maxDuration");
const QString CounterKey = QStringLiteral("counterName");
const QString TriggerValueKey = QStringLiteral("triggerValue");
const QString TriggerOpKey = QStringLiteral("triggerOp");
const QString ActionKey = QStringLiteral("action");

template <class I> QIfPtr<I> messageAs(IfMsg* message)
{
    I* typed = nullptr;
    if (!message || !message->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return QIfPtr<I>();
    return QIfPtr<I>::adopt(typed);
}

qint64 nowMsec() { return QSchedulerClock::now().toMSecsSinceEpoch(); }

// a + b, held at the 64-bit range: a maxDuration near the top means "for ever", not a wrap.
qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

QIfPtr<IfObjectProxy> deviceObject(IfApp* app, const QString& object, const QString& deviceId)
{
    IfObjectManager* objects = app ? app->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (deviceId.isEmpty() || !objects || !objects->object(QConfigItemInfo(object, deviceId).name(), &proxy)
        || !proxy)
        return QIfPtr<IfObjectProxy>();
    return QIfPtr<IfObjectProxy>::adopt(proxy);
}

// The devices whose configuration items name their object of that kind, with their display names.
QList<QVcaIdName> devicesWith(IfApp* app, const QString& object)
{
    QList<QVcaIdName> list;
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    if (!devices)
        return list;
    for (const QString& id : devices->enabledDevices()) {
        IfDeviceInfo* found = nullptr;
        if (!devices->device(id, &found) || !found)
            continue;
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
        if (!device->configItemObjects().contains(QConfigItemInfo(object, id).name()))
            continue;
        QVcaIdName entry;
        entry.id = id;
        entry.name = devices->deviceText(id);
        list << entry;
    }
    return list;
}

// Completes original after asking the device's counters object for its counters; fill receives the
// names (empty when the object is missing or the answer failed or never came).
void askCounterNames(QSchedulerItemWaits& waits, IfApp* app, const QString& deviceId, IfCmdBase* original,
    qint64 timeout, std::function<void(const QStringList&)> fill)
{
    const QIfPtr<IfObjectProxy> proxy = deviceObject(app, CountersObject, deviceId);
    const QIfPtr<IfVcaGetCounterConfig> ask = proxy ? qCreateMessage<IfVcaGetCounterConfig>(app) : nullptr;
    if (!ask) {
        fill(QStringList());
        original->setResult(true);
        return;
    }
    QIfPtr<IfCmdBase> held(original);
    waits.start(proxy.get(), ask.get(), original, timeout, [held, fill](IfCmdBase* answer) {
        QStringList names;
        const QIfPtr<IfVcaGetCounterConfig> done = schedulerCommandAs<IfVcaGetCounterConfig>(answer);
        if (done && done->isSuccess())
            for (const QVcaCounterConfig& config : done->res().config)
                names << config.name;
        fill(names);
        held->setResult(true);
    });
}

} // namespace

// ---- analytics event

QVcaSchedulerEvent::QVcaSchedulerEvent(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPluginItem(app, settings, itemId)
    , m_task(task)
    , m_callbacks(scheduler)
    , m_expiry(scheduler)
    , m_waits(scheduler, app ? app->log() : nullptr)
{
    if (m_settings) {
        m_type = m_settings->value(TypeKey, QString()).toString();
        m_rule = m_settings->value(RuleKey, QString()).toString();
        m_zone = m_settings->value(ZoneKey, QString()).toString();
        m_class = m_settings->value(ClassKey, QString()).toString();
        m_source = m_settings->value(SourceKey, qint64(-1)).toLongLong();
        m_maxDuration = m_settings->value(MaxDurationKey, qint64(60000)).toLongLong();
        setDeviceId(m_settings->value(DeviceKey, QString()).toString());
    }
}

QVcaSchedulerEvent::~QVcaSchedulerEvent()
{
    m_expiry.cancel();
    m_callbacks.disconnectAll();
    m_proxy.reset();
}

void QVcaSchedulerEvent::setDeviceId(const QString& deviceId)
{
    if (!deviceId.isEmpty() && deviceId == m_deviceId)
        return;
    m_activeEvents.clear();
    updateActive();
    m_callbacks.disconnectAll();
    m_deviceId = deviceId;
    m_proxy = deviceObject(m_app, VcaObject, deviceId);
    if (m_proxy)
        m_callbacks.connect(m_proxy->messageNotify(), this, &QVcaSchedulerEvent::onVcaEvent);
}

bool QVcaSchedulerEvent::matches(const QVcaEvent& event) const
{
    return (m_source < 0 || m_source == event.source) && (m_type.isEmpty() || m_type == event.type)
        && (m_rule.isEmpty() || m_rule == event.ruleName) && (m_zone.isEmpty() || m_zone == event.zoneName)
        && (m_class.isEmpty() || m_class == event.className);
}

static QString activeKey(const QVcaEvent& event)
{
    return event.type + QLatin1Char('@') + QString::number(event.source);
}

void QVcaSchedulerEvent::onVcaEvent(IfMsg* message)
{
    const QIfPtr<IfVcaEventNotify> notify = messageAs<IfVcaEventNotify>(message);
    if (!notify)
        return;
    const QVcaEvent event = notify->data().event;
    if (!matches(event))
        return;
    if (event.time1 > 0) {
        QEventParameters parameters = eventParameters(m_app, m_deviceId, QStringLiteral("video"), event.source);
        parameters.insert(QStringLiteral("VcaRule"), event.ruleName);
        parameters.insert(QStringLiteral("VcaZone"), event.zoneName);
        parameters.insert(QStringLiteral("VcaClass"), event.className);
        parameters.insert(QStringLiteral("VcaType"), event.type);
        parameters.insert(QStringLiteral("VcaEventTime"), event.time1);
        if (m_task)
            m_task->eventFired(this, parameters);
        if (event.time2 == 0)
            addActiveEvent(event);
    } else if (event.time2 > 0) {
        removeActiveEvent(event);
    }
    updateActive();
}

void QVcaSchedulerEvent::addActiveEvent(const QVcaEvent& event)
{
    m_activeEvents.insert(activeKey(event), saturatedAdd(nowMsec(), m_maxDuration));
    updateActive();
}

void QVcaSchedulerEvent::removeActiveEvent(const QVcaEvent& event)
{
    m_activeEvents.remove(activeKey(event));
    updateActive();
}

void QVcaSchedulerEvent::updateActive()
{
    const bool active = !m_activeEvents.isEmpty();
    if (active == m_active)
        return;
    m_active = active;
    if (m_task)
        m_task->eventStateChanged(this);
    if (m_active) {
        m_expiry.set(this, &QVcaSchedulerEvent::expireActiveEvents);
        m_expiry.schedule(1);
    } else {
        m_expiry.cancel();
    }
}

void QVcaSchedulerEvent::expireActiveEvents()
{
    const qint64 now = nowMsec();
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (auto it = m_activeEvents.begin(); it != m_activeEvents.end();) {
        if (it.value() < now) {
            it = m_activeEvents.erase(it);
            continue;
        }
        earliest = std::min(earliest, it.value());
        ++it;
    }
    updateActive();
    if (m_activeEvents.isEmpty())
        return;
    m_expiry.set(this, &QVcaSchedulerEvent::expireActiveEvents);
    // Saturated: a deadline at the top of the range waits as long as a timer can.
    m_expiry.schedule(saturatedAdd(saturatedAdd(earliest, -now), 1000));
}

QString QVcaSchedulerEvent::description() const
{
    return m_deviceId.isEmpty() ? tr("VCA (item not configured)") : tr("New VCA event received");
}

QEventParameterTexts QVcaSchedulerEvent::parameters() const
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(QStringLiteral("VcaRule"), tr("VCA rule name"));
    texts.insert(QStringLiteral("VcaZone"), tr("VCA zone name"));
    texts.insert(QStringLiteral("VcaClass"), tr("VCA class name"));
    texts.insert(QStringLiteral("VcaType"), tr("VCA type name"));
    texts.insert(QStringLiteral("VcaEventId"), tr("VCA event ID"));
    return texts;
}

void QVcaSchedulerEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfVcaSetSchedulerEvent> set = schedulerCommandAs<IfVcaSetSchedulerEvent>(command)) {
        const QVcaSetSchedulerEventReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (!schedulerStore(m_settings,
                { { DeviceKey, req.deviceId }, { TypeKey, req.type }, { RuleKey, req.rule }, { ZoneKey, req.zone },
                    { ClassKey, req.classId }, { SourceKey, req.source }, { MaxDurationKey, req.maxDuration } },
                set.get()))
            return;
        m_activeEvents.clear();
        updateActive();
        m_type = req.type;
        m_rule = req.rule;
        m_zone = req.zone;
        m_class = req.classId;
        m_source = req.source;
        m_maxDuration = req.maxDuration;
        setDeviceId(req.deviceId);
        set->setResult(true);
        return;
    }
    const QIfPtr<IfVcaGetSchedulerEvent> get = schedulerCommandAs<IfVcaGetSchedulerEvent>(command);
    if (!get)
        return;
    QVcaGetSchedulerEventRes& res = get->res();
    res.maxDuration = m_maxDuration;
    res.source = m_source;
    res.type = m_type;
    res.rule = m_rule;
    res.zone = m_zone;
    res.classId = m_class;
    res.deviceId = m_deviceId;
    res.devices = devicesWith(m_app, VcaObject);
    const QString describe = get->req().deviceToDescribe;
    const QIfPtr<IfObjectProxy> proxy = deviceObject(m_app, VcaObject, describe);
    const QIfPtr<IfVcaGetInfo> ask = proxy ? qCreateMessage<IfVcaGetInfo>(m_app) : nullptr;
    if (!ask) {
        get->setResult(true);
        return;
    }
    m_waits.start(proxy.get(), ask.get(), get.get(), m_commandTimeout, [get](IfCmdBase* answer) {
        const QIfPtr<IfVcaGetInfo> done = schedulerCommandAs<IfVcaGetInfo>(answer);
        if (done && done->isSuccess()) {
            get->res().types = done->res().types;
            get->res().rules = done->res().rules;
            get->res().zones = done->res().zones;
            get->res().classes = done->res().classes;
        }
        get->setResult(true);
    });
}

// ---- counter event

QVcaCounterSchedulerEvent::QVcaCounterSchedulerEvent(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPluginItem(app, settings, itemId)
    , m_task(task)
    , m_callbacks(scheduler)
    , m_waits(scheduler, app ? app->log() : nullptr)
{
    if (m_settings) {
        setDeviceId(m_settings->value(DeviceKey, QString()).toString());
        m_counterName = m_settings->value(CounterKey, QString()).toString();
        m_triggerValue = m_settings->value(TriggerValueKey, 0).toInt();
        m_triggerOp = m_settings->value(TriggerOpKey, 0).toInt();
    }
}

QVcaCounterSchedulerEvent::~QVcaCounterSchedulerEvent()
{
    m_callbacks.disconnectAll();
    m_proxy.reset();
}

void QVcaCounterSchedulerEvent::setDeviceId(const QString& deviceId)
{
    if (!deviceId.isEmpty() && deviceId == m_deviceId)
        return;
    m_deviceId = deviceId;
    m_callbacks.disconnectAll();
    m_proxy = deviceObject(m_app, VcaObject, deviceId);
    if (m_proxy)
        m_callbacks.connect(m_proxy->messageNotify(), this, &QVcaCounterSchedulerEvent::onVcaEvent);
}

void QVcaCounterSchedulerEvent::onVcaEvent(IfMsg* message)
{
    const QIfPtr<IfVcaEventNotify> notify = messageAs<IfVcaEventNotify>(message);
    if (!notify)
        return;
    const QVcaEvent event = notify->data().event;
    if (event.type != CounterType || event.ruleName != m_counterName)
        return;
    const qint32 value = event.speed;
    bool passes = false;
    switch (m_triggerOp) {
    case 1:
        passes = value > m_triggerValue;
        break;
    case 2:
        passes = value < m_triggerValue;
        break;
    case 3:
        passes = value == m_triggerValue;
        break;
    default:
        return;
    }
    if (!passes)
        return;
    QEventParameters parameters = eventParameters(m_app, m_deviceId, QStringLiteral("video"), event.source);
    parameters.insert(QStringLiteral("VcaCounterValue"), value);
    parameters.insert(QStringLiteral("VcaCounterName"), event.ruleName);
    if (m_task)
        m_task->eventFired(this, parameters);
}

QString QVcaCounterSchedulerEvent::description() const
{
    if (!m_deviceId.isEmpty() && !m_counterName.isEmpty()) {
        switch (m_triggerOp) {
        case 1:
            return tr("Counter: \"%1\" value exceeds %2").arg(m_counterName).arg(m_triggerValue);
        case 2:
            return tr("Counter: \"%1\" value is below %2").arg(m_counterName).arg(m_triggerValue);
        case 3:
            return tr("Counter: \"%1\" value equals %2").arg(m_counterName).arg(m_triggerValue);
        default:
            break;
        }
    }
    return tr("VCA counter (item not configured)");
}

QEventParameterTexts QVcaCounterSchedulerEvent::parameters() const
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(QStringLiteral("VcaCounterValue"), tr("VCA counter value"));
    texts.insert(QStringLiteral("VcaCounterName"), tr("VCA counter name"));
    return texts;
}

void QVcaCounterSchedulerEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfVcaSetSchedulerCounter> set = schedulerCommandAs<IfVcaSetSchedulerCounter>(command)) {
        const QVcaSetSchedulerCounterReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (!schedulerStore(m_settings,
                { { DeviceKey, req.deviceId }, { CounterKey, req.counterName },
                    { TriggerValueKey, int(req.triggerValue) }, { TriggerOpKey, int(req.triggerOp) } },
                set.get()))
            return;
        setDeviceId(req.deviceId);
        m_counterName = req.counterName;
        m_triggerValue = req.triggerValue;
        m_triggerOp = req.triggerOp;
        set->setResult(true);
        return;
    }
    const QIfPtr<IfVcaGetSchedulerCounter> get = schedulerCommandAs<IfVcaGetSchedulerCounter>(command);
    if (!get)
        return;
    QVcaGetSchedulerCounterRes& res = get->res();
    res.deviceId = m_deviceId;
    res.devices = devicesWith(m_app, CountersObject);
    res.counterName = m_counterName;
    res.triggerValue = m_triggerValue;
    res.triggerOp = m_triggerOp;
    const QString describe = get->req().deviceToDescribe.isEmpty() ? m_deviceId : get->req().deviceToDescribe;
    askCounterNames(m_waits, m_app, describe, get.get(), m_commandTimeout,
        [get](const QStringList& names) { get->res().counters = names; });
}

// ---- counter action

QVcaCounterSchedulerAction::QVcaCounterSchedulerAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPluginItem(app, settings, itemId)
    , m_waits(scheduler, app ? app->log() : nullptr)
{
    if (m_settings) {
        m_deviceId = m_settings->value(DeviceKey, QString()).toString();
        m_counterName = m_settings->value(CounterKey, QString()).toString();
        m_action = m_settings->value(ActionKey, 0).toInt();
    }
    connectCounters();
}

QVcaCounterSchedulerAction::~QVcaCounterSchedulerAction()
{
    if (m_proxy)
        m_proxy->release();
}

void QVcaCounterSchedulerAction::connectCounters()
{
    if (m_proxy)
        m_proxy->release();
    m_proxy = nullptr;
    if (m_deviceId.isEmpty() || !m_app || !m_app->objects())
        return;
    const QConfigItemInfo info(CountersObject, m_deviceId);
    Q_VERIFY(m_app->objects()->object(info.name(), &m_proxy));
}

QString QVcaCounterSchedulerAction::description() const
{
    if (!m_deviceId.isEmpty() && !m_counterName.isEmpty()) {
        if (m_action == -1)
            return tr("Decrement counter: \"%1\"").arg(m_counterName);
        if (m_action == 1)
            return tr("Increment counter: \"%1\"").arg(m_counterName);
        if (m_action == CounterReset)
            return tr("Reset counter: \"%1\"").arg(m_counterName);
    }
    return tr("Change VCA counter (item not configured)");
}

void QVcaCounterSchedulerAction::execute(IfSchedulerEvent*, const QEventParameters&, bool)
{
    if (!m_proxy || m_counterName.isEmpty() || m_action == 0)
        return;
    const QIfPtr<IfVcaChangeCounter> change = qCreateMessage<IfVcaChangeCounter>(m_app);
    if (!change)
        return;
    change->req().name = m_counterName;
    change->req().action = m_action;
    // Sent and left: what the device makes of it is its own business.
    m_proxy->send(change.get());
}

void QVcaCounterSchedulerAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfVcaSetSchedulerCounterAction> set
        = schedulerCommandAs<IfVcaSetSchedulerCounterAction>(command)) {
        const QVcaSetSchedulerCounterActionReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the action left as it was.
        if (!schedulerStore(m_settings,
                { { DeviceKey, req.deviceId }, { CounterKey, req.counterName }, { ActionKey, int(req.action) } },
                set.get()))
            return;
        m_deviceId = req.deviceId;
        m_counterName = req.counterName;
        m_action = req.action;
        connectCounters();
        set->setResult(true);
        return;
    }
    const QIfPtr<IfVcaGetSchedulerCounterAction> get = schedulerCommandAs<IfVcaGetSchedulerCounterAction>(command);
    if (!get)
        return;
    QVcaGetSchedulerCounterActionRes& res = get->res();
    res.deviceId = m_deviceId;
    res.devices = devicesWith(m_app, CountersObject);
    res.counterName = m_counterName;
    res.action = m_action;
    const QString describe = get->req().deviceToDescribe.isEmpty() ? m_deviceId : get->req().deviceToDescribe;
    askCounterNames(m_waits, m_app, describe, get.get(), m_commandTimeout,
        [get](const QStringList& names) { get->res().counters = names; });
}

// ---- registration

static bool addVcaCategory(IfApp* app, IfSchedulerItemFactory** items)
{
    *items = app ? app->schedulerItems() : nullptr;
    if (!*items)
        return false;
    (*items)->addCategory(Category, QVcaSchedulerEvent::tr("VCA"));
    return true;
}

bool registerVcaSchedulerEvent(IfApp* app)
{
    IfSchedulerItemFactory* items = nullptr;
    if (!addVcaCategory(app, &items))
        return false;
    return items->addEventFactory(Category, QStringLiteral("VcaSchedulerEvent"),
        new QSchedulerEventFactory1<QVcaSchedulerEvent, IfVcaSetSchedulerEvent, IfVcaGetSchedulerEvent>(app,
            QVcaSchedulerEvent::tr("VCA event"), QStringLiteral("vca"), QStringLiteral("VcaSchedulerEventConfig"),
            SchedulerItemEvent));
}

bool registerVcaCounterSchedulerEvent(IfApp* app)
{
    IfSchedulerItemFactory* items = nullptr;
    if (!addVcaCategory(app, &items))
        return false;
    return items->addEventFactory(Category, QStringLiteral("VcaCounterSchedulerEvent"),
        new QSchedulerEventFactory1<QVcaCounterSchedulerEvent, IfVcaSetSchedulerCounter, IfVcaGetSchedulerCounter>(
            app, QVcaCounterSchedulerEvent::tr("Counter alarm"), QStringLiteral("counter"),
            QStringLiteral("VcaSchedulerCounterConfig"), SchedulerItemEvent));
}

bool registerVcaCounterSchedulerAction(IfApp* app)
{
    IfSchedulerItemFactory* items = nullptr;
    if (!addVcaCategory(app, &items))
        return false;
    return items->addActionFactory(Category, QStringLiteral("VcaCounterSchedulerAction"),
        new QSchedulerActionFactory1<IfApp, QVcaCounterSchedulerAction, IfVcaSetSchedulerCounterAction,
            IfVcaGetSchedulerCounterAction>(app, QVcaCounterSchedulerAction::tr("Change counter value"),
            QStringLiteral("counter"), QStringLiteral("VcaSchedulerCounterActionConfig")));
}
