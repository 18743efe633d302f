#pragma once

#include "interfaces/ifchannelsettings.h"
#include "interfaces/ifinput.h"
#include "interfaces/ifinputservice.h"

#include <QtCore/QStringList>

class IfAlarmSystemZone;

// The consumer face of an alarm panel's sensor. As an input it is active in the states 5, 6, 9 and
// 11 and uncommitted only in the memory states 7 and 8, which it leaves through the panel alone.
// Block and isolate are offered only where the panel's flags allow them (2 block, 4 isolate).
class IfAlarmSystemSensor : public IfInput, public IfChannelSettings
{
public:
    Q_INTERFACE_ID("{2A3805EE-C4F7-4D61-BCEB-3977DFDBBE96}")

    // The channel name of the sensor's zone, on the sensor's own device; empty without one.
    virtual QString zone() const = 0;
    // The zone object with one reference; false for no zone or one the registry cannot resolve.
    virtual bool zoneObject(IfAlarmSystemZone** out) const = 0;
    virtual int sensorState() const = 0;
    virtual QString sensorStateText() const = 0;
    // 0 for a property the sensor does not have.
    virtual double property(const QString& name) const = 0;
    // "Temperature: 21.5°C" for the temperature, "<name>: <value>" otherwise; empty when unknown.
    virtual QString propertyText(const QString& name) const = 0;
    virtual QStringList propertyNames() const = 0;
    virtual IfNotify* propertiesNotify() = 0;
    virtual QIfPtr<IfCmd> block(bool on) = 0;
    virtual QIfPtr<IfCmd> isolate(bool on) = 0;
    virtual int flags() const = 0;
    virtual IfNotify* flagsNotify() = 0;
};

// The provider face of a sensor; its setInputState changes nothing (the panel reports states).
class IfAlarmSystemSensorService : public IfInputService
{
public:
    Q_INTERFACE_ID("{745C16A6-0EE6-4E63-A049-3BD2E9386671}")

    virtual void setZone(const QString& zone) = 0;
    virtual void setSensorState(int value) = 0;
    virtual void setProperty(const QString& name, double value) = 0;
    virtual void setFlags(int value) = 0;
};
