#pragma once

#include "ifmsg.h"
#include "interfaces/ifobjectproxy.h"

#include <QtCore/QString>

// The consumer face of an input. Alarm-system sensors and zones offer it too, so any consumer of
// inputs handles them as well.
class IfInput : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{80901AB9-00CD-4D00-A5D7-AE01DBC9E9A9}")

    // The channel's name in its device's schema; empty when unknown.
    virtual QString channelName() const = 0;
    // True while the input is active.
    virtual bool inputState() const = 0;
    // Fired (sender null, argument 0) after every change of the state.
    virtual IfNotify* inputStateNotify() = 0;
    // The operator's acknowledgement: an input that becomes active is uncommitted until committed.
    virtual bool isCommitted() const = 0;
    virtual IfNotify* committedNotify() = 0;
    // Acknowledges the input; the command that does it where the provider must act, else null.
    virtual QIfPtr<IfCmd> commit() = 0;
};
