#pragma once

#include "ifmsg.h"
#include "interfaces/ifschedulerfactory.h"
#include "interfaces/ifscheduleritemfactory.h"

#include <QtCore/QString>

// What the event and action factory templates share: the type's texts for the editor, whether it is
// offered there, and no command routing of their own. Interface is IfSchedulerEventFactory or
// IfSchedulerActionFactory; Owner is what the items are built with.
template <class Interface, class Owner> class QSchedulerFactoryBase : public Interface
{
public:
    QSchedulerFactoryBase(Owner* owner, const QString& title, const QString& icon, const QString& config)
        : m_owner(owner)
        , m_title(title)
        , m_icon(icon)
        , m_config(config)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<Interface, IfSchedulerCmdDispatch, IfUnknownDeleteable, IfUnknownInterface>(
            this, iid, out);
    }
    void destroy() override { delete this; }

    bool commandTarget(IfCmdBase*, QString*, QString*) override { return false; }

    QString icon() const override { return m_icon; }
    QString title() const override { return m_title; }
    QString config() const override { return m_config; }
    void registerCommands(IfSchedulerItemFactoryEx*) override { }
    bool isAvailable() const override { return m_available; }
    void unregisterCommands(IfSchedulerItemFactoryEx*) override { }

    // A type whose prerequisites are missing stays creatable but is not offered in the editor.
    void setAvailable(bool available) { m_available = available; }

protected:
    bool m_available = true;
    Owner* const m_owner;
    const QString m_title;
    const QString m_icon;
    const QString m_config;
};

// Adds to Factory the routing of one Set/Get pair (IfSet, IfGet: command interfaces whose requests
// begin with the task's and the item's id) to their task and item. Factory::target<If> reads the
// two ids of a command of type If.
template <class Factory, class IfSet, class IfGet> class QSchedulerFactoryRoute : public Factory
{
public:
    using Factory::Factory;

    bool commandTarget(IfCmdBase* command, QString* taskId, QString* itemId) override
    {
        const QGuid* iid = command ? command->interfaceId() : nullptr;
        if (!iid)
            return false;
        if (*iid == IfSet::IID)
            return Factory::template target<IfSet>(command, taskId, itemId);
        if (*iid == IfGet::IID)
            return Factory::template target<IfGet>(command, taskId, itemId);
        return false;
    }
    void registerCommands(IfSchedulerItemFactoryEx* registry) override
    {
        if (!registry)
            return;
        registry->registerCommand(IfSet::IID, this);
        registry->registerCommand(IfGet::IID, this);
    }
};
