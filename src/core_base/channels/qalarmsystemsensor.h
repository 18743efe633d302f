#pragma once

#include "interfaces/ifalarmsystemsensor.h"
#include "objects/qobjectproxybaseex.h"
#include "objects/qobjectproxycounted.h"

#include <QtCore/QHash>

#include <atomic>

class IfDeviceSettings;

// The engine object of one sensor of an alarm panel ("sensor..live..0..<device>..<number>"). It keeps
// the sensor's state, zone, flags and measured properties, publishes its own notifications only on a
// change, answers "InitObjectStateMsg" with its complete state, sends block and isolate where the
// panel allows them and keeps its additional settings in the device's settings object. The
// properties are forgotten when the provider unbinds.
class QAlarmSystemSensor final : public QObjectProxyCounted<QObjectProxyBaseEx<IfAlarmSystemSensor, IfAlarmSystemSensorService>>
{
    using Base = QObjectProxyCounted<QObjectProxyBaseEx<IfAlarmSystemSensor, IfAlarmSystemSensorService>>;

public:
    enum Flag { CanBlock = 2, CanIsolate = 4 };

    QAlarmSystemSensor(IfApp* app, const QString& name);
    ~QAlarmSystemSensor() override;

    bool queryInterface(const QGuid& iid, void** out) override;

    // IfInput
    QString channelName() const override;
    bool inputState() const override;
    IfNotify* inputStateNotify() override { return &m_stateNotify; }
    bool isCommitted() const override;
    IfNotify* committedNotify() override { return &m_committedNotify; }
    // A sensor leaves its memory states only through the panel: null.
    QIfPtr<IfCmd> commit() override;

    // IfAlarmSystemSensor
    QString zone() const override;
    bool zoneObject(IfAlarmSystemZone** out) const override;
    int sensorState() const override;
    QString sensorStateText() const override;
    double property(const QString& name) const override;
    QString propertyText(const QString& name) const override;
    QStringList propertyNames() const override;
    IfNotify* propertiesNotify() override { return &m_propertiesNotify; }
    QIfPtr<IfCmd> block(bool on) override;
    QIfPtr<IfCmd> isolate(bool on) override;
    int flags() const override;
    IfNotify* flagsNotify() override { return &m_flagsNotify; }
    void setData(IfMsg* settings) override;
    bool data(const QGuid& iid, void** out) override;
    using IfChannelSettings::data;

    // IfAlarmSystemSensorService
    // The panel reports states, not input states: nothing changes.
    bool setInputState(bool on) override;
    void setZone(const QString& zone) override;
    void setSensorState(int value) override;
    void setProperty(const QString& name, double value) override;
    void setFlags(int value) override;
    // Forgets the properties; their notifier fires once the object's lock is released.
    bool disconnect() override;

    int sensorNumber() const { return m_sensorNumber; }
    // A property value as it travels: thousandths, rounded half up, held within the int range.
    static qint32 propertyWireValue(double value);

protected:
    void onConnected() override;
    void onDisconnected() override;
    bool interceptPost(IfMsg* message) override;
    bool interceptSend(IfMsgBase* message) override;

private:
    static bool isActive(int state);
    static bool isCommittedIn(int state);
    // With the lock held.
    void publishState();
    void publishProperty(const QString& name, double value);
    QIfPtr<IfDeviceSettings> deviceSettings() const;

    QString m_zone;
    int m_state = 0;
    bool m_active = false;
    QNotify m_stateNotify;
    QNotify m_committedNotify;
    QNotify m_propertiesNotify;
    QNotify m_flagsNotify;
    const QIfPtr<QMsgFilter> m_filter;
    QHash<QString, double> m_properties;
    int m_flags = 0;
    QIfPtr<IfDeviceSettings> m_deviceSettings;
    const int m_sensorNumber;
    bool m_propertiesDropped = false;
};
