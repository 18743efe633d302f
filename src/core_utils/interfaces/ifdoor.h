#pragma once

#include "interfaces/ifchannelsettings.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifobjectproxyservice.h"

#include <QtCore/QSet>
#include <QtCore/QString>

// The consumer face of an access-control door. State values: mode 0 to 7, alarm state 10 to 12,
// physical state 20 to 23, last access state 40 to 47 (47: no access request); the door keeps
// whatever its provider reports.
class IfDoor : public IfObjectProxy, public IfChannelSettings
{
public:
    Q_INTERFACE_ID("{DE0843C2-31A0-4D64-8567-9E2572F2B1C8}")

    virtual QString channelName() const = 0;
    virtual int alarmState() const = 0;
    virtual int physicalState() const = 0;
    virtual int lastAccessState() const = 0;
    virtual int mode() const = 0;
    // The mode value is one the door can be asked to take.
    virtual bool isActionSupported(int action) const = 0;
    // Each fired (sender null, argument 0) after a change of its field.
    virtual IfNotify* alarmStateNotify() = 0;
    virtual IfNotify* physicalStateNotify() = 0;
    virtual IfNotify* modeNotify() = 0;
    // Also fired when the layout changes.
    virtual IfNotify* supportedActionsNotify() = 0;
    virtual IfNotify* lastAccessStateNotify() = 0;
};

// The provider face of a door: the access-control integration reports the door's fields here (or
// posts "DoorChangedNotify").
class IfDoorService : public IfObjectProxyService
{
public:
    Q_INTERFACE_ID("{607D74E4-EC2E-4277-A2C2-758569EC0AD5}")

    virtual void setAlarmState(int value) = 0;
    // Any value but 47 returns to 47 five seconds after its last change.
    virtual void setLastAccessState(int value) = 0;
    virtual void setPhysicalState(int value) = 0;
    virtual void setMode(int value) = 0;
    virtual void setSupportedActions(const QSet<int>& actions) = 0;
};
