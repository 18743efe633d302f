#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// The user presence service (GUI plugin object "UserPresence"), which disconnects an inactive
// user. The general configuration switches the check and sets its time; a long operation the user
// starts and then leaves alone (a video export) blocks the check for its owner while it runs.
class UserPresenceInterface
{
public:
    virtual ~UserPresenceInterface() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Seconds of no input before the warning; at least 1 is stored.
    virtual void setTimeout(int seconds) = 0;
    virtual int timeout() const = 0;
    // Suspends the check while any owner (the blocking object's address) blocks it; the name says
    // what blocks it.
    virtual void blockInactivity(quint64 owner, const QString& name) = 0;
    // Ends the owner's block; nothing for an owner without one.
    virtual void releaseInactivity(quint64 owner) = 0;
};

#define UserPresenceInterface_iid "com.vesko.Hux.UserPresenceInterface/1.0"
Q_DECLARE_INTERFACE(UserPresenceInterface, UserPresenceInterface_iid)
