#pragma once

#include "ifmsg.h"

// Where a message comes from decides how far it is trusted. A message created in this process has
// no user and no peer address, and passes every access check. Everything that arrives from a peer
// carries the user of its connection; the network layer stamps it only through QPeerUser, which
// cannot be empty, so "no user" can never be reached from outside.

class QPeerUser
{
public:
    // Empty result for a null user: a connection without a logged-in user has nothing to stamp.
    static bool make(IfUnknownObject* user, QPeerUser* out)
    {
        if (!user || !out)
            return false;
        *out = QPeerUser(user);
        return true;
    }
    QPeerUser() = default;
    IfUnknownObject* get() const { return m_user.get(); }
    bool isValid() const { return bool(m_user); }

private:
    explicit QPeerUser(IfUnknownObject* user) : m_user(user) {}
    QIfPtr<IfUnknownObject> m_user;
};

// The address a component puts on a command it sends to itself (the output helper's own "SetOutput"),
// so that it can tell its own commands from its users'. Peer messages never carry it: stamping a peer
// message sets the peer's address along with its user.
inline QString qInternalAddress() { return QStringLiteral("_internal"); }

// A message is local when it carries no user and no peer address (none, or the internal one).
inline bool qIsLocalMessage(const IfMsgBase* msg)
{
    if (!msg || msg->user())
        return false;
    const QString address = msg->address();
    return address.isEmpty() || address == qInternalAddress();
}

// Marks a message as received from a peer: sets the peer address and the connection's user.
// False when the user is missing or the message already belongs to another user; such a message
// must not be delivered.
inline bool qStampFromPeer(IfMsgBase* msg, const QPeerUser& user, const QString& address)
{
    if (!msg || !user.isValid())
        return false;
    msg->setAddress(address);
    msg->setUser(user.get());
    return msg->user() == user.get();
}

// Filters a notification for a remote receiver; the receiver is never null here, so the filter
// always runs when the notification has one.
inline bool qApplyFilterForPeer(IfMsg* msg, const QPeerUser& receiver, IfMsg** out)
{
    if (!msg || !receiver.isValid())
        return false;
    return msg->applyFilter(receiver.get(), nullptr, msg, out);
}
