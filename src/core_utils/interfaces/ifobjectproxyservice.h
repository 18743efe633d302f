#pragma once

#include "ifunknown.h"

class IfMsg;
class IfObjectProxyObserver;

// The service side of a named object's proxy: the module that implements the object binds its
// observer here. While bound, every message sent to the object is handed to the observer's
// deliver on the sender's thread, under the proxy's lock; without an observer a command sent to
// the object completes with status 10.
class IfObjectProxyService : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{797B2B58-FEE8-4B14-8B1A-83856F85290A}")

    // Binds the observer when none is bound yet; takes no reference. The change is announced
    // through the proxy's state notifier.
    virtual bool connect(IfObjectProxyObserver* observer) = 0;
    // Unbinds the observer; false when nothing was bound.
    virtual bool disconnect() = 0;

    // Added later; the defaults describe a service side that publishes nothing.
    // Publishes a notification to the consumers (the same as the consumer face's post).
    virtual bool post(IfMsg*) { return false; }
    // Asks the bound provider, on its own queue, for the object's complete state.
    virtual void initState() {}
};
