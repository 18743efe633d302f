#pragma once

#include "ifunknown.h"

class IfNotify;

// The lasting states of a channel (a PTZ camera's preset list and the like): the latest message of
// each type that the provider published, kept for late consumers.
class IfChannelState : public IfUnknownObject
{
public:
    Q_INTERFACE_ID("{EC3658DE-C1AB-4142-8FEA-D7C244638187}")

    // The kept message of that type with one reference; false when none is kept or out is null.
    virtual bool state(const QGuid& iid, void** out) = 0;
    // Fired with each state the channel takes in (the message as the sender, argument 0).
    virtual IfNotify* stateNotify() = 0;

    template <class I> bool state(I** out) { return state(I::IID, reinterpret_cast<void**>(out)); }
};
