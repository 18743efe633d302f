#pragma once

#include "ifmsg.h"
#include "interfaces/ifobjectproxy.h"

#include <QtCore/QString>

// The consumer face of a relay output. Its state changes only when the provider reports it.
class IfOutput : public IfObjectProxy
{
public:
    Q_INTERFACE_ID("{85060A05-0730-4DDB-AE02-9F35C19FD89A}")

    virtual QString channelName() const = 0;
    // Sends "SetOutput" to the provider; the command (completed with status 10 when no provider is
    // bound), null when it cannot be made.
    virtual QIfPtr<IfCmd> setOutput(bool on) = 0;
    // True while the output is on.
    virtual bool outputState() const = 0;
    // Fired (sender null, argument 0) after every change of the state.
    virtual IfNotify* outputStateNotify() = 0;
};
