#pragma once

#include "interfaces/ifinput.h"
#include "interfaces/ifinputservice.h"

// The consumer face of an alarm panel's zone. As an input it is active while in alarm (alarm state 3
// or 4) and uncommitted in alarm and in the memory states 5 and 6. The commands are offered only
// where the panel's flags allow them (1 block, 2 arm, 4 confirm, 8 clear); otherwise they give null.
class IfAlarmSystemZone : public IfInput
{
public:
    Q_INTERFACE_ID("{42EE9705-799F-464A-9224-EC722DFE6D7A}")

    virtual QIfPtr<IfCmd> arm(bool on, bool force) = 0;
    virtual QIfPtr<IfCmd> block(bool on) = 0;
    virtual QIfPtr<IfCmd> clearAlarm() = 0;
    // The arming state: 0 disarmed, 1 armed, 2 time to enter, 3 time to exit.
    virtual int zoneState() const = 0;
    virtual int alarmState() const = 0;
    virtual QString zoneStateText() const = 0;
    virtual QString alarmStateText() const = 0;
    virtual int flags() const = 0;
};

// The provider face of a zone; setInputState maps onto the alarm state (3 active, 0 inactive).
class IfAlarmSystemZoneService : public IfInputService
{
public:
    Q_INTERFACE_ID("{988276F1-6028-4E93-BF35-FB298800EB02}")

    virtual void setZoneState(int value) = 0;
    virtual void setAlarmState(int value) = 0;
    virtual void setFlags(int value) = 0;
};
