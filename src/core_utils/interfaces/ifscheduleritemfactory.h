#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtXml/QDomNode>

class IfCmdBase;
class IfSchedulerAction;
class IfSchedulerActionFactory;
class IfSchedulerCmdDispatch;
class IfSchedulerEvent;
class IfSchedulerEventFactory;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// The engine-wide registry of scheduler item types, grouped in categories for the editor. It owns the
// factories handed to it, also those it refuses (they are destroyed at once).
class IfSchedulerItemFactory : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{76CAFA2F-8349-4500-BBDE-9976B5112607}")

    // False when the category exists.
    virtual bool addCategory(const QString& category, const QString& text) = 0;
    // False (and the factory destroyed) for a known type id or an unknown, non-empty category. A
    // type without a category can be created but is never listed.
    virtual bool addEventFactory(
        const QString& category, const QString& typeId, IfSchedulerEventFactory* factory)
        = 0;
    virtual bool addActionFactory(
        const QString& category, const QString& typeId, IfSchedulerActionFactory* factory)
        = 0;
    // Appends under parent one copy of each category (filter empty: all) holding the available types of
    // the kind (1 events, 2 conditions, 4 actions); false only for a null parent.
    virtual bool availableItems(QDomNode parent, const QString& category, int kind) = 0;
    // The icon of the type of an item id (the id without its last dotted section).
    virtual QString itemIcon(const QString& itemId, int kind) const = 0;
    virtual IfSchedulerAction* createAction(const QString& typeId, IfSchedulerTask* task,
        IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
        = 0;
    virtual IfSchedulerEvent* createEvent(const QString& typeId, IfSchedulerTask* task,
        IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
        = 0;
    // The task and item a per-item command addresses; false when no factory claims its type.
    virtual bool commandTarget(IfCmdBase* command, QString* taskId, QString* itemId) = 0;
};

// The side of the registry that factories register their per-item commands with.
class IfSchedulerItemFactoryEx : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{9897DA09-83E2-4A10-A85E-11F97A00777A}")

    // False when the interface id has a dispatcher already (the first stays).
    virtual bool registerCommand(const QGuid& iid, IfSchedulerCmdDispatch* dispatcher) = 0;
};
