#pragma once

#include "ifunknown.h"

class IfMsg;
class IfMsgBase;
class IfNotify;

// The consumer side of a named engine object. Consumers send it commands and notifications, watch
// whether a provider is bound and subscribe to what the provider publishes; both sides are faces of
// the same reference-counted object.
class IfObjectProxy : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{05C9881E-EE64-4896-9FD1-E4084225135E}")

    // A provider is bound to the object.
    virtual bool isConnected() const = 0;
    // Fired after every bind and unbind of the provider (sender null).
    virtual IfNotify* connectionNotify() = 0;
    // Hands a command or a notification to the bound provider, which completes a command with its
    // status; without a provider a command completes at once with status 10 and a notification is
    // dropped.
    virtual void send(IfMsgBase* message) = 0;
    // Every published notification, as the sender (argument 0).
    virtual IfNotify* messageNotify() = 0;
    // Publishes a notification to the subscribers of messageNotify; false for a null message.
    virtual bool post(IfMsg* message) = 0;
    // Asks the bound provider, on its own queue, to publish the object's current state; nothing
    // when no provider is bound.
    virtual void initState() = 0;
};
