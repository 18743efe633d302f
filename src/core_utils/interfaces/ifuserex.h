#pragma once

#include "ifunknown.h"
#include "interfaces/ifusergroup.h"
#include "users/quserrecords.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// The user of a message or a connection: its login, details, group and rights. Reached from a
// message's user object by interface lookup. Read-only once shared.
class IfUserEx : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{4994368E-DAE9-49F1-9C7A-6D5BF2F38414}")

    virtual QString login() const = 0;
    // Never null; no reference is added (the user keeps its group alive).
    virtual const IfUserGroup* group() const = 0;
    // The display name: the data item "name", else the login.
    virtual QString name() const = 0;
    virtual QString fullName() const = 0;
    virtual QString phone() const = 0;
    virtual QString email() const = 0;
    virtual QString address() const = 0;
    virtual QString organization() const = 0;
    virtual QString description() const = 0;
    // A data item; empty when missing.
    virtual QString value(const QString& key) const = 0;
    // Whether the user's group may use the device at all.
    virtual bool hasAccess(const QString& deviceId) const = 0;
    virtual bool isAdmin(const QString& deviceId) const = 0;
    // typeIndex 0 to 5: "video", "audio", "input", "output", "ptz", "pos"; channel -1 for the device.
    virtual bool hasRightByIndex(const QString& deviceId, int typeIndex, int channel) const = 0;
    // rightName: a right name ("ptz", "video.arch") or a channel type ("video", "input");
    // channel: a channel number, or -1 for the right on the device regardless of channel.
    virtual bool hasRight(const QString& deviceId, const QString& rightName, int channel) const = 0;
    // True when the user may log in from the dotted IPv4 address (an empty one always may).
    virtual bool isAddressAllowed(const QString& address) const = 0;
    // Whether the current quarter hour of the week is allowed.
    virtual bool isTimeAllowed() const = 0;
    // The user record without the password digest.
    virtual QUserData userInfo() const = 0;

    // The right names the user's group holds on the device. An administrator holds every right and
    // has no list: asking for one is a caller's fault.
    QStringList rights(const QString& deviceId) const { return group()->device(deviceId)->rights(); }
};
