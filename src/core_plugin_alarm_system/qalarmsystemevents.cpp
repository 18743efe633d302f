#include "qalarmsystemevents.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifschedulertask.h"
#include "qassert.h"
#include "texts/qeventparams.h"
#include "texts/qstatetexts.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"
#include "scheduler/qschedulereventfactory.h"

#include <QtXml/QDomDocument>

namespace {

const QString Category = QStringLiteral("AlarmSystem");
const QString ZoneKey = QStringLiteral("zoneId");
const QString SensorKey = QStringLiteral("sensorId");
const QString TimeKey = QStringLiteral("activationTime");
const QString AlarmKey = QStringLiteral("alarmState");
const QString ZoneStateKey = QStringLiteral("zoneState");
const QString SensorStateKey = QStringLiteral("sensorState");
const QString UpperKey = QStringLiteral("upperBound");
const QString LowerKey = QStringLiteral("lowerBound");
const QString Temperature = QStringLiteral("temperature");

bool addCategory(IfApp* app, IfSchedulerItemFactory** items)
{
    *items = app ? app->schedulerItems() : nullptr;
    if (!*items)
        return false;
    (*items)->addCategory(Category, QCoreApplication::translate("QSchedulerZoneAction", "Alarm System"));
    return true;
}

// The sensors whose schema entry carries the attribute "temperature", as the editor's XML.
QString temperatureSensorChoices(IfApp* app)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("item"));
    if (app && app->devices()) {
        QDeviceTreeOptions options;
        options.streamKinds = 3;
        options.property = Temperature;
        app->devices()->tree(QString(), QStringLiteral("sensor"), element, options);
    }
    return schedulerXmlText(element);
}

QString forAtLeast(const char* context, const char* text, qint64 msec)
{
    return msec > 0 ? QCoreApplication::translate(context, text).arg(schedulerMsecToSeconds(msec)) : QString();
}

} // namespace

// ---- zone event

QSchedulerZoneEvent::QSchedulerZoneEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDeviceEvent(app, task, settings, scheduler, itemId)
{
    m_zoneId = setting(ZoneKey, QString()).toString();
    setActivationSeconds(setting(TimeKey, 0).toInt());
    m_alarmState = setting(AlarmKey, -1).toInt();
    m_zoneState = setting(ZoneStateKey, -1).toInt();
    connectZone();
}

QSchedulerZoneEvent::~QSchedulerZoneEvent() { stopWatching(); }

void QSchedulerZoneEvent::connectZone()
{
    subscribe(nullptr);
    m_zone = lookup<IfAlarmSystemZone>(m_zoneId);
    // The present state does not count: only the zone's next change is looked at.
    if (m_zone)
        subscribe(m_zone->inputStateNotify());
}

bool QSchedulerZoneEvent::matches() const
{
    if (!m_zone || (m_alarmState == -1 && m_zoneState == -1))
        return false;
    return (m_alarmState == -1 || m_alarmState == m_zone->alarmState())
        && (m_zoneState == -1 || m_zoneState == m_zone->zoneState());
}

void QSchedulerZoneEvent::notified()
{
    if (matches()) {
        arm(); // every matching change restarts the delay
        return;
    }
    // A pending activation is cancelled whether or not the event is active, so that a match that has
    // since ended cannot mark the event active later.
    disarm();
    end();
}

void QSchedulerZoneEvent::activated()
{
    if (!Q_ASSERTL(m_zone))
        return;
    if (m_active)
        return;
    QEventParameters parameters = objectEventParameters(m_app, m_zoneId, false);
    parameters.insert(QStringLiteral("AlarmSystemZoneAlarmState"), m_zone->alarmState());
    parameters.insert(QStringLiteral("AlarmSystemZoneArmState"), m_zone->zoneState());
    fire(parameters);
}

QString QSchedulerZoneEvent::description() const
{
    if (!m_zone || (m_alarmState == -1 && m_zoneState == -1))
        return tr("Zone (item not configured)");
    QString states;
    if (m_zoneState != -1)
        states = alarmZoneArmStateText(m_zoneState);
    if (m_alarmState != -1) {
        if (!states.isEmpty())
            states += QStringLiteral(", ");
        states += alarmZoneAlarmStateText(m_alarmState);
    }
    return QStringLiteral("%1: %2").arg(m_zone->channelName(), states)
        + forAtLeast("QSchedulerZoneEvent", " for at least %1 sec.", m_activationTime);
}

QEventParameterTexts QSchedulerZoneEvent::parameters() const
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(QStringLiteral("AlarmSystemZoneAlarmState"), QStringLiteral("Zone alarm state"));
    texts.insert(QStringLiteral("AlarmSystemZoneArmState"), QStringLiteral("Zone arming state"));
    return texts;
}

void QSchedulerZoneEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfAlarmSystemSetSchedulerZoneEvent> set
        = schedulerCommandAs<IfAlarmSystemSetSchedulerZoneEvent>(command)) {
        const QAlarmSystemSetSchedulerZoneEventReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (!store({ { ZoneKey, req.zoneId }, { TimeKey, storedSeconds(req.activationTime) },
                       { AlarmKey, int(req.alarmState) }, { ZoneStateKey, int(req.zoneState) } },
                set.get()))
            return;
        m_zoneId = req.zoneId;
        setActivationSeconds(req.activationTime);
        m_zoneState = req.zoneState;
        m_alarmState = req.alarmState;
        // The active state and a pending activation stay as they are.
        connectZone();
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfAlarmSystemGetSchedulerZoneEvent> get
        = schedulerCommandAs<IfAlarmSystemGetSchedulerZoneEvent>(command)) {
        QAlarmSystemGetSchedulerZoneEventRes& res = get->res();
        res.zones = schedulerItemChoices(m_app, QStringLiteral("zone"));
        res.zoneId = m_zoneId;
        res.activationTime = activationSeconds();
        res.zoneState = m_zoneState;
        res.alarmState = m_alarmState;
        get->setResult(true);
    }
}

// ---- sensor event

QSchedulerSensorEvent::QSchedulerSensorEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDeviceEvent(app, task, settings, scheduler, itemId)
{
    m_sensorId = setting(SensorKey, QString()).toString();
    setActivationSeconds(setting(TimeKey, 0).toInt());
    m_sensorState = setting(SensorStateKey, 5).toInt();
    connectSensor();
}

QSchedulerSensorEvent::~QSchedulerSensorEvent() { stopWatching(); }

void QSchedulerSensorEvent::connectSensor()
{
    subscribe(nullptr);
    m_sensor = lookup<IfAlarmSystemSensor>(m_sensorId);
    if (m_sensor)
        subscribe(m_sensor->inputStateNotify());
}

void QSchedulerSensorEvent::notified()
{
    if (!Q_ASSERTL(m_sensor))
        return;
    if (m_sensor->sensorState() == m_sensorState) {
        arm();
        return;
    }
    disarm();
    end();
}

void QSchedulerSensorEvent::activated()
{
    if (!Q_ASSERTL(m_sensor))
        return;
    if (m_active)
        return;
    QEventParameters parameters = objectEventParameters(m_app, m_sensorId, false);
    parameters.insert(QStringLiteral("AlarmSystemSensorState"), m_sensor->sensorStateText());
    fire(parameters);
}

QString QSchedulerSensorEvent::description() const
{
    if (!m_sensor)
        return tr("Sensor (item not configured)");
    return QStringLiteral("%1: \"%2\"").arg(m_sensor->channelName(), alarmSensorStateText(m_sensorState))
        + forAtLeast("QSchedulerSensorEvent", " for at least %1 sec.", m_activationTime);
}

QEventParameterTexts QSchedulerSensorEvent::parameters() const
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(QStringLiteral("AlarmSystemSensorState"), QStringLiteral("Sensor state"));
    return texts;
}

void QSchedulerSensorEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfAlarmSystemSetSchedulerSensorEvent> set
        = schedulerCommandAs<IfAlarmSystemSetSchedulerSensorEvent>(command)) {
        const QAlarmSystemSetSchedulerSensorEventReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (!store({ { SensorKey, req.sensorId }, { TimeKey, storedSeconds(req.activationTime) },
                       { SensorStateKey, int(req.sensorState) } },
                set.get()))
            return;
        m_sensorId = req.sensorId;
        setActivationSeconds(req.activationTime);
        m_sensorState = req.sensorState;
        connectSensor();
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfAlarmSystemGetSchedulerSensorEvent> get
        = schedulerCommandAs<IfAlarmSystemGetSchedulerSensorEvent>(command)) {
        QAlarmSystemGetSchedulerSensorEventRes& res = get->res();
        res.sensors = schedulerItemChoices(m_app, QStringLiteral("sensor"));
        res.sensorId = m_sensorId;
        res.activationTime = activationSeconds();
        res.sensorState = m_sensorState;
        get->setResult(true);
    }
}

// ---- temperature event

QSchedulerSensorTemperatureEvent::QSchedulerSensorTemperatureEvent(IfApp* app, IfSchedulerTask* task,
    IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDeviceEvent(app, task, settings, scheduler, itemId)
    , m_activation(scheduler)
{
    m_activation.set(this, &QSchedulerSensorTemperatureEvent::activate);
    m_sensorId = setting(SensorKey, QString()).toString();
    setActivationSeconds(setting(TimeKey, 0).toInt());
    setBounds(setting(UpperKey, QAlarmSystemNoUpperBound).toLongLong(),
        setting(LowerKey, QAlarmSystemNoLowerBound).toLongLong());
    connectSensor();
}

QSchedulerSensorTemperatureEvent::~QSchedulerSensorTemperatureEvent()
{
    m_activation.cancel();
    stopWatching();
}

void QSchedulerSensorTemperatureEvent::setBounds(qint64 upper, qint64 lower)
{
    m_upperBound = upper;
    m_lowerBound = lower;
    m_upperDegrees = upper / 10000.0;
    m_lowerDegrees = lower / 10000.0;
}

void QSchedulerSensorTemperatureEvent::connectSensor()
{
    subscribe(nullptr);
    m_sensor = lookup<IfAlarmSystemSensor>(m_sensorId);
    if (!m_sensor)
        return;
    subscribe(m_sensor->propertiesNotify());
    // Unlike the zone and sensor states, the temperature counts as soon as it is known.
    notified();
}

bool QSchedulerSensorTemperatureEvent::inRange() const
{
    const double t = m_sensor->property(Temperature);
    return m_lowerDegrees < t && t < m_upperDegrees;
}

void QSchedulerSensorTemperatureEvent::notified()
{
    if (!Q_ASSERTL(m_sensor))
        return;
    if (!m_sensor->propertyNames().contains(Temperature))
        return;
    const bool in = inRange();
    if (!m_active && in)
        m_activation.schedule(m_activationTime); // an activation already waiting stays
    else if (m_active && !in)
        end();
}

void QSchedulerSensorTemperatureEvent::activated() { activate(); }

void QSchedulerSensorTemperatureEvent::activate()
{
    if (!Q_ASSERTL(m_sensor))
        return;
    if (m_active || !inRange())
        return;
    QEventParameters parameters = objectEventParameters(m_app, m_sensorId, false);
    parameters.insert(QStringLiteral("AlarmSystemSensorTemperature"), m_sensor->propertyText(Temperature));
    fire(parameters);
}

QString QSchedulerSensorTemperatureEvent::description() const
{
    if (!m_sensor)
        return tr("Temperature (item not configured)");
    const bool upper = m_upperBound != QAlarmSystemNoUpperBound;
    const bool lower = m_lowerBound != QAlarmSystemNoLowerBound;
    const QString up = QString::number(m_upperDegrees, 'g');
    const QString low = QString::number(m_lowerDegrees, 'g');
    QString text = m_sensor->channelName() + QStringLiteral(": ");
    if (upper && lower)
        text += tr("the temperature is between %2 and %3 degrees ").arg(low, up);
    else if (lower)
        text += tr("the temperature is above %1 degrees ").arg(low);
    else if (upper)
        text += tr("the temperature is below %1 degrees ").arg(up);
    return text + forAtLeast("QSchedulerSensorTemperatureEvent", "for at least %1 sec.", m_activationTime);
}

QEventParameterTexts QSchedulerSensorTemperatureEvent::parameters() const
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(QStringLiteral("AlarmSystemSensorTemperature"), QStringLiteral("Sensor temperature"));
    return texts;
}

void QSchedulerSensorTemperatureEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfAlarmSystemSetSchedulerSensorTemperatureEvent> set
        = schedulerCommandAs<IfAlarmSystemSetSchedulerSensorTemperatureEvent>(command)) {
        const QAlarmSystemSetSensorTemperatureEventReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (!store({ { SensorKey, req.sensorId }, { TimeKey, storedSeconds(req.activationTime) },
                       { UpperKey, qint64(req.upperBound) }, { LowerKey, qint64(req.lowerBound) } },
                set.get()))
            return;
        m_sensorId = req.sensorId;
        setActivationSeconds(req.activationTime);
        setBounds(req.upperBound, req.lowerBound);
        connectSensor();
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfAlarmSystemGetSchedulerSensorTemperatureEvent> get
        = schedulerCommandAs<IfAlarmSystemGetSchedulerSensorTemperatureEvent>(command)) {
        QAlarmSystemGetSensorTemperatureEventRes& res = get->res();
        res.sensors = temperatureSensorChoices(m_app);
        res.sensorId = m_sensorId;
        res.activationTime = activationSeconds();
        res.upperBound = m_upperBound;
        res.lowerBound = m_lowerBound;
        get->setResult(true);
    }
}

// ---- registration

namespace {

template <class Event, class Set, class Get>
bool registerPair(IfApp* app, const QString& eventType, const QString& conditionType, const QString& eventTitle,
    const QString& conditionTitle, const QString& icon, const QString& view, bool conditionOnlyAfterEvent)
{
    IfSchedulerItemFactory* items = nullptr;
    if (!addCategory(app, &items))
        return false;
    const bool event = items->addEventFactory(Category, eventType,
        new QSchedulerEventFactory1<Event, Set, Get>(app, eventTitle, icon, view, SchedulerItemEvent));
    if (conditionOnlyAfterEvent && !event)
        return false;
    const bool condition = items->addEventFactory(Category, conditionType,
        new QSchedulerEventFactory1<Event, Set, Get>(app, conditionTitle, icon, view, SchedulerItemCondition));
    return conditionOnlyAfterEvent ? condition : event && condition;
}

} // namespace

bool registerSchedulerZoneEvent(IfApp* app)
{
    const QString title = QSchedulerZoneEvent::tr("Zone state changed");
    return registerPair<QSchedulerZoneEvent, IfAlarmSystemSetSchedulerZoneEvent, IfAlarmSystemGetSchedulerZoneEvent>(
        app, QStringLiteral("SchedulerZoneEvent"), QStringLiteral("SchedulerZoneCondition"), title, title,
        QStringLiteral("zone"), QStringLiteral("SchedulerZoneEventConfigView"), false);
}

bool registerSchedulerSensorEvent(IfApp* app)
{
    const QString title = QSchedulerSensorEvent::tr("Sensor state changed");
    return registerPair<QSchedulerSensorEvent, IfAlarmSystemSetSchedulerSensorEvent,
        IfAlarmSystemGetSchedulerSensorEvent>(app, QStringLiteral("SchedulerSensorEvent"),
        QStringLiteral("SchedulerSensorCondition"), title, title, QStringLiteral("sensor"),
        QStringLiteral("SchedulerSensorEventConfigView"), false);
}

bool registerSchedulerSensorTemperatureEvent(IfApp* app)
{
    return registerPair<QSchedulerSensorTemperatureEvent, IfAlarmSystemSetSchedulerSensorTemperatureEvent,
        IfAlarmSystemGetSchedulerSensorTemperatureEvent>(app, QStringLiteral("SchedulerSensorTemperatureEvent"),
        QStringLiteral("SchedulerSensorTemperatureCondition"),
        QSchedulerSensorTemperatureEvent::tr("Temperature has changed"),
        QSchedulerSensorTemperatureEvent::tr("Temperature is in the range"), QStringLiteral("input_thermometer"),
        QStringLiteral("SchedulerSensorTemperatureEventConfigView"), true);
}
