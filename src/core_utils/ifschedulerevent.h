#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// A scheduler event item (an event or a condition of a scheduler task). Events are deletable, not
// reference-counted. Only the operation the action parameters need is declared so far.
class IfSchedulerEvent : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{890E9BD6-59BC-4F14-B7DA-DFC975685573}")

    // One line naming the event; actions receive it as their "EventName" parameter.
    virtual QString description() const = 0;
};
