#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// The user presence service (GUI plugin object "UserPresence"), which logs an inactive user off.
// A long operation the user starts and then leaves alone (a video export) blocks the inactivity
// check for its owner while it runs.
class UserPresenceInterface
{
public:
    virtual ~UserPresenceInterface() = default;
    // Suspends the inactivity check while any owner blocks it; the reason names the operation.
    virtual void block(const void* owner, const QString& reason) = 0;
    // Ends the owner's block; nothing for an owner without one.
    virtual void release(const void* owner) = 0;
};

#define UserPresenceInterface_iid "com.vesko.Hux.UserPresenceInterface/1.0"
Q_DECLARE_INTERFACE(UserPresenceInterface, UserPresenceInterface_iid)
