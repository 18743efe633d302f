#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// The user of a message or a connection, with its rights. Reached from a message's user object by
// interface lookup.
class IfUserEx : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{4994368E-DAE9-49F1-9C7A-6D5BF2F38414}")

    // Whether the user's rights for the device make it an administrator of that device.
    virtual bool isAdmin(const QString& device) const = 0;
    // right: a right name ("ptz", "video.arch") or a channel type ("video", "input");
    // number: a channel number, or -1 for the right on the device regardless of channel.
    virtual bool hasRight(const QString& device, const QString& right, int number) const = 0;
    // "name" (the login) and "fullName"; an invalid value for other keys.
    virtual QVariant value(const QString& key) const = 0;

    // Whether the user's group may use the device at all. Added later: a user that does not answer
    // it has no access.
    virtual bool hasAccess(const QString& device) const { return false; }
    // The right names the user's group holds on the device (its default rights where it has no
    // entry for it).
    virtual QStringList rights(const QString& device) const { return QStringList(); }
};
