#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

class IfCmdBase;
class IfSchedulerAction;
class IfSchedulerEvent;
class IfSchedulerItemFactoryEx;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// Scheduler item kinds, as bits: an event factory may serve as events, conditions or both.
enum QSchedulerItemKind : int {
    SchedulerItemEvent = 1,
    SchedulerItemCondition = 2,
    SchedulerItemAction = 4,
};

// Tells which task and item a per-item command addresses.
class IfSchedulerCmdDispatch : public IfUnknownDeleteable
{
public:
    Q_INTERFACE_ID("{7FC0AD25-FAE3-4645-9121-0D9F008F32BE}")

    // True when the command is one this factory's item type serves; the ids are then the first two
    // strings of its request.
    virtual bool commandTarget(IfCmdBase* command, QString* taskId, QString* itemId) = 0;
};

// Makes the events (and conditions) of one item type. Not reference-counted: the registry owns it.
class IfSchedulerEventFactory : public IfSchedulerCmdDispatch
{
public:
    Q_INTERFACE_ID("{570EECD7-B7DD-4395-BB19-771AE9ACE984}")

    virtual QString icon() const = 0;
    virtual QString title() const = 0;
    // The name of the GUI view that edits the item's settings.
    virtual QString config() const = 0;
    // SchedulerItemEvent and/or SchedulerItemCondition.
    virtual int itemKinds() const = 0;
    virtual void registerCommands(IfSchedulerItemFactoryEx* registry) = 0;
    // Only available types are listed for the editor; all can be created.
    virtual bool isAvailable() const = 0;
    // The caller owns the new item; settings is the item's own group, scheduler "mainThread".
    virtual IfSchedulerEvent* createEvent(
        IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
        = 0;
    virtual void unregisterCommands(IfSchedulerItemFactoryEx* registry) = 0;
};

// Makes the actions of one item type. Not reference-counted: the registry owns it.
class IfSchedulerActionFactory : public IfSchedulerCmdDispatch
{
public:
    Q_INTERFACE_ID("{B97B274A-B487-4596-BE85-68867C3847C6}")

    virtual QString icon() const = 0;
    virtual QString title() const = 0;
    virtual QString config() const = 0;
    virtual void registerCommands(IfSchedulerItemFactoryEx* registry) = 0;
    virtual bool isAvailable() const = 0;
    virtual IfSchedulerAction* createAction(
        IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
        = 0;
    virtual void unregisterCommands(IfSchedulerItemFactoryEx* registry) = 0;
};
