#pragma once

#include "texts/qeventparams.h"

#include <QtCore/QHash>
#include <QtCore/QString>

class IfSchedulerEvent;

// One entry of a task's parameter list, keyed by the parameter name.
struct QSchedulerTaskParameter
{
    QString description;
    bool allEvents = false; // every event of the task supplies it
    QString info; // "\r\n" and the description of each event that does not
};
using QSchedulerTaskParameters = QHash<QString, QSchedulerTaskParameter>;

// What a scheduler item reports to, and asks of, the task that owns it. Items hold a plain pointer:
// the task outlives its items.
class IfSchedulerTask
{
public:
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    virtual QSchedulerTaskParameters parameters() const = 0;
    // The event fired with its own parameter values (empty when it has none).
    virtual void eventFired(IfSchedulerEvent* event, const QEventParameters& parameters) = 0;
    // An event or condition changed what isActive answers; the task re-evaluates its state.
    virtual void eventStateChanged(IfSchedulerEvent* event) = 0;
    virtual ~IfSchedulerTask() = default;
};
