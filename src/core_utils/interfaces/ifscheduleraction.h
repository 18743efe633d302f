#pragma once

#include "ifunknown.h"
#include "texts/qeventparams.h"

#include <QtCore/QString>

class IfCmdBase;
class IfSchedulerEvent;

// An action of a scheduler task. Deletable, not reference-counted; the task owns it.
class IfSchedulerAction : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{57D7E0AC-4830-4D90-A826-80B1379E03B4}")

    virtual QString id() const = 0;
    virtual QString description() const = 0;
    // The task became active, or a test run starts.
    virtual void start() = 0;
    // The task became inactive, a test run ends, or the task goes away during a test.
    virtual void stop() = 0;
    // An event of the task fired (event null in a test run); taskActive is the task's active flag.
    virtual void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) = 0;
    // Serves the item type's Set and Get commands and completes them; leaves other commands alone.
    virtual void processCommand(IfCmdBase* command) = 0;
};
