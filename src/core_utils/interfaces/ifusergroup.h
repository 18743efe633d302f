#pragma once

#include "ifunknown.h"
#include "users/quserrecords.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// The rights of a user's group on one device. Owned by its group; a group never hands out null (a
// device without an entry gets the group's fallback device).
class IfUserDevice
{
public:
    virtual bool hasAccess() const = 0; // the group may use the device at all
    virtual bool isAdmin() const = 0;
    virtual bool usesDefaultRights() const = 0;
    // typeIndex 0 to 5: "video", "audio", "input", "output", "ptz", "pos"; channel -1 for the device.
    virtual bool hasRightByIndex(int typeIndex, int channel) const = 0;
    virtual bool hasRight(const QString& rightName, int channel) const = 0;
    // The right names held on the device, in name order.
    virtual QStringList rights() const = 0;
    // The entry as received (its flags are the entry's, not the computed ones).
    virtual QUserDeviceData deviceData() const = 0;
    virtual ~IfUserDevice() = default;
};

// A user's group: its rights per device.
class IfUserGroup : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{76BF1CD0-807B-4FAD-8915-73F6159D7878}")

    virtual QString name() const = 0;
    virtual QString description() const = 0;
    virtual bool domainAuth() const = 0;
    virtual QString domainGroupSid() const = 0;
    virtual qint32 domainGroupMatchPriority() const = 0;
    virtual bool hasAccess(const QString& deviceId) const = 0;
    // The entry of the device, else the fallback device; never null, owned by the group.
    virtual const IfUserDevice* device(const QString& deviceId) const = 0;
    // Minutes back to which archive playback may reach; 0 unlimited.
    virtual qint32 archiveLimitMin() const = 0;
    virtual QUserGroupData groupInfo() const = 0;
};
