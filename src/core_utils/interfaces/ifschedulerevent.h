#pragma once

#include "ifunknown.h"
#include "texts/qeventparams.h"

#include <QtCore/QString>

class IfCmdBase;

// An event or a condition of a scheduler task: which of the two it serves as depends only on the task
// map it sits in. Items are deletable, not reference-counted; the task owns them.
class IfSchedulerEvent : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{890E9BD6-59BC-4F14-B7DA-DFC975685573}")

    // The item id given at construction: the type id, a dot and a number.
    virtual QString id() const = 0;
    // One line naming the event, for the editor and the actions' "EventName" parameter; ends in
    // "(item not configured)" while the item lacks its configuration.
    virtual QString description() const = 0;
    // The lasting state; items that only fire answer false.
    virtual bool isActive() const = 0;
    // The parameters the event hands to actions when it fires, with their help texts.
    virtual QEventParameterTexts parameters() const = 0;
    // Serves the item type's Set and Get commands and completes them; leaves other commands alone.
    virtual void processCommand(IfCmdBase* command) = 0;
};
