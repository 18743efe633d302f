#pragma once

#include "ifunknown.h"

class IfMsg;

// Per-channel settings that the channel's device settings object keeps for it (under
// "<type>.<number>"). Reached as a base of a channel's consumer face; no reference count of its own.
class IfChannelSettings
{
public:
    virtual ~IfChannelSettings() = default;

    // Stores the settings message; nothing without a device settings object.
    virtual void setData(IfMsg* settings) = 0;
    // The kept settings of that message type (or a default one) with one reference; false without a
    // device settings object.
    virtual bool data(const QGuid& iid, void** out) = 0;

    template <class I> bool data(I** out) { return data(I::IID, reinterpret_cast<void**>(out)); }
};
