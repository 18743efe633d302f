#pragma once

#include "ifnotify.h"

// The side of a callback proxy that its holder keeps: the notifier it is connected to and the way to
// end the connection.
class IfCallbackProxy : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{EC475C30-66A0-45BF-82E4-A7A1068A684C}")

    virtual IfNotify* source() = 0;
    // Afterwards the observer is never called again (see the proxies for what is waited for).
    virtual void disconnect() = 0;
};
