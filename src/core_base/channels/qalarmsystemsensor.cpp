#include "channels/qalarmsystemsensor.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "channels/qchannelobjecthelpers.h"
#include "general/qchannelstatemessages.h"
#include "interfaces/ifalarmsystemzone.h"
#include "texts/qstatetexts.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <limits>
#include <utility>

namespace {
const QString sensorItemType() { return QStringLiteral("sensor"); }
const int alarmMemory = 7;
const int tamperAlarmMemory = 8;
} // namespace

QAlarmSystemSensor::QAlarmSystemSensor(IfApp* app, const QString& name)
    : Base(app, name)
    , m_filter(new QMsgFilter(name, QString()))
    , m_sensorNumber(QChannelInfo(name).number)
{
}

QAlarmSystemSensor::~QAlarmSystemSensor() = default;

bool QAlarmSystemSensor::queryInterface(const QGuid& iid, void** out)
{
    return qAnswerAsInput<IfAlarmSystemSensor, IfAlarmSystemSensorService>(this, iid, out)
        || Base::queryInterface(iid, out);
}

bool QAlarmSystemSensor::isActive(int state) { return state == 5 || state == 6 || state == 9 || state == 11; }

bool QAlarmSystemSensor::isCommittedIn(int state)
{
    return state != alarmMemory && state != tamperAlarmMemory;
}

qint32 QAlarmSystemSensor::propertyWireValue(double value)
{
    const double scaled = std::floor(value * 1000.0 + 0.5);
    if (std::isnan(scaled))
        return 0;
    if (scaled >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (scaled <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(scaled);
}

QString QAlarmSystemSensor::channelName() const { return qChannelDisplayName(m_app, m_objectName); }

bool QAlarmSystemSensor::inputState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_active;
}

bool QAlarmSystemSensor::isCommitted() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return isCommittedIn(m_state);
}

QIfPtr<IfCmd> QAlarmSystemSensor::commit() { return QIfPtr<IfCmd>(); }

QString QAlarmSystemSensor::zone() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_zone;
}

bool QAlarmSystemSensor::zoneObject(IfAlarmSystemZone** out) const
{
    if (!out)
        return false;
    *out = nullptr;
    const QString name = zone();
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    return !name.isEmpty() && objects && objects->object(name, out) && *out;
}

int QAlarmSystemSensor::sensorState() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_state;
}

QString QAlarmSystemSensor::sensorStateText() const { return alarmSensorStateText(sensorState()); }

double QAlarmSystemSensor::property(const QString& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_properties.value(name, 0.0);
}

QString QAlarmSystemSensor::propertyText(const QString& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto found = m_properties.constFind(name);
    if (found == m_properties.constEnd())
        return QString();
    const QString value = QString::number(found.value());
    if (name == QLatin1String("temperature"))
        return QCoreApplication::translate("QObject", "Temperature: %1").arg(value)
            + QStringLiteral("\u00B0C");
    return QStringLiteral("%1: %2").arg(name, value);
}

QStringList QAlarmSystemSensor::propertyNames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_properties.keys();
}

int QAlarmSystemSensor::flags() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_flags;
}

QIfPtr<IfCmd> QAlarmSystemSensor::block(bool on)
{
    return qSendChannelCommand<IfAlarmSystemBlockSensor>(
        m_app, this, flags() & CanBlock, [&](QAlarmSystemBlockSensorReq& request) { request.block = on; });
}

QIfPtr<IfCmd> QAlarmSystemSensor::isolate(bool on)
{
    return qSendChannelCommand<IfAlarmSystemIsolateSensor>(m_app, this, flags() & CanIsolate,
        [&](QAlarmSystemIsolateSensorReq& request) { request.isolate = on; });
}

QIfPtr<IfDeviceSettings> QAlarmSystemSensor::deviceSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_deviceSettings;
}

void QAlarmSystemSensor::setData(IfMsg* settings)
{
    if (const QIfPtr<IfDeviceSettings> target = deviceSettings())
        target->setChannelData(sensorItemType(), m_sensorNumber, settings);
}

bool QAlarmSystemSensor::data(const QGuid& iid, void** out)
{
    const QIfPtr<IfDeviceSettings> source = deviceSettings();
    return source && source->channelData(sensorItemType(), m_sensorNumber, iid, out);
}

bool QAlarmSystemSensor::setInputState(bool) { return false; }

void QAlarmSystemSensor::publishState()
{
    qPublishChannelMessage<IfAlarmSystemSensorNotify>(
        m_app, m_filter.get(), &m_messages, [this](QAlarmSystemSensorNotifyData& data) {
            data.state = m_state;
            data.zone = m_zone;
            data.flags = m_flags;
        });
}

void QAlarmSystemSensor::publishProperty(const QString& name, double value)
{
    if (name.isEmpty())
        return;
    qPublishChannelMessage<IfAlarmSystemSensorPropertyNotify>(
        m_app, m_filter.get(), &m_messages, [&](auto& data) {
            data.property.name = name;
            data.property.value = propertyWireValue(value);
        });
}

void QAlarmSystemSensor::setSensorState(int value)
{
    bool committedChanged = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (value == m_state)
            return;
        committedChanged = isCommittedIn(m_state) != isCommittedIn(value);
        m_state = value;
        m_active = isActive(value);
        publishState();
    }
    m_stateNotify.notify(nullptr, 0);
    if (committedChanged)
        m_committedNotify.notify(nullptr, 0);
}

void QAlarmSystemSensor::setZone(const QString& zone)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (zone == m_zone)
        return;
    m_zone = zone;
    publishState();
}

void QAlarmSystemSensor::setFlags(int value)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (value == m_flags)
            return;
        m_flags = value;
        publishState();
    }
    m_flagsNotify.notify(nullptr, 0);
}

void QAlarmSystemSensor::setProperty(const QString& name, double value)
{
    if (name.isEmpty())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const auto found = m_properties.constFind(name);
        // A NaN on either side compares unequal, so it is always taken.
        if (found != m_properties.constEnd() && found.value() == value)
            return;
        m_properties.insert(name, value);
        publishProperty(name, value);
    }
    m_propertiesNotify.notify(nullptr, 0);
}

void QAlarmSystemSensor::onConnected()
{
    const QIfPtr<IfDeviceSettings> found = qFindDeviceSettings(m_app, m_objectName);
    Q_CHECK_TEXT(found, "Q_VERIFY(m_app->objects()->object(deviceSettingsInfo.name(), &m_deviceSettings))");
    m_deviceSettings = found;
}

void QAlarmSystemSensor::onDisconnected()
{
    m_propertiesDropped = !m_properties.isEmpty();
    m_properties.clear();
    m_deviceSettings.reset();
    Base::onDisconnected();
}

bool QAlarmSystemSensor::disconnect()
{
    if (!Base::disconnect())
        return false;
    bool dropped = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        dropped = std::exchange(m_propertiesDropped, false);
    }
    if (dropped)
        m_propertiesNotify.notify(nullptr, 0);
    return true;
}

bool QAlarmSystemSensor::interceptPost(IfMsg* message)
{
    const QGuid* iid = message->interfaceId();
    if (!iid)
        return false;
    if (*iid == IfAlarmSystemSensorNotify::IID) {
        const QIfPtr<IfAlarmSystemSensorNotify> notify
            = qChannelMessageAs<IfAlarmSystemSensorNotify>(message);
        // A message posing as the sensor's notification whose data cannot be read is dropped.
        if (!Q_CHECK_TEXT(notify, "Q_VERIFY(msg->query(&notify))"))
            return true;
        const QAlarmSystemSensorNotifyData data = notify->data();
        setSensorState(data.state);
        // The panel names zones on its own terms; the zone object lives on the sensor's device.
        QChannelInfo zoneInfo(data.zone);
        zoneInfo.device = QChannelInfo(m_objectName).device;
        setZone(zoneInfo.name());
        setFlags(data.flags);
        return true;
    }
    if (*iid == IfAlarmSystemSensorPropertyNotify::IID) {
        const QIfPtr<IfAlarmSystemSensorPropertyNotify> notify
            = qChannelMessageAs<IfAlarmSystemSensorPropertyNotify>(message);
        if (!Q_CHECK_TEXT(notify, "Q_VERIFY(msg->query(&notify))"))
            return true;
        const QAlarmSystemSensorProperty property = notify->data().property;
        setProperty(property.name, property.value / 1000.0);
        return true;
    }
    return false;
}

bool QAlarmSystemSensor::interceptSend(IfMsgBase* message)
{
    if (!qChannelMessageAs<IfInitObjectStateMsg>(message))
        return false;
    publishState();
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it)
        publishProperty(it.key(), it.value());
    return true;
}
