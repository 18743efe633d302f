#pragma once

#include "ifmsg.h"
#include "ifscheduleraction.h"
#include "ifschedulerfactory.h"
#include "ifscheduleritemfactory.h"
#include "qassert.h"

#include <QtCore/QString>

// The factory of one action type: Action is built with (owner, task, settings, task scheduler,
// item id); Owner is IfApp for engine actions and the GUI root for GUI actions. It routes no commands;
// QSchedulerActionFactory1 adds the type's Set and Get.
template <class Owner, class Action> class QSchedulerActionFactory : public IfSchedulerActionFactory
{
public:
    QSchedulerActionFactory(Owner* owner, const QString& title, const QString& icon, const QString& config)
        : m_owner(owner)
        , m_title(title)
        , m_icon(icon)
        , m_config(config)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfSchedulerActionFactory, IfSchedulerCmdDispatch, IfUnknownDeleteable,
            IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }

    bool commandTarget(IfCmdBase*, QString*, QString*) override { return false; }

    QString icon() const override { return m_icon; }
    QString title() const override { return m_title; }
    QString config() const override { return m_config; }
    void registerCommands(IfSchedulerItemFactoryEx*) override { }
    bool isAvailable() const override { return m_available; }
    IfSchedulerAction* createAction(IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId) override
    {
        IfSchedulerAction* action = new Action(m_owner, task, settings, scheduler, itemId);
        Q_ASSERTL(action != 0);
        return action;
    }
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

// As QSchedulerActionFactory, and routes the type's Set and Get commands (IfSet, IfGet: command
// interfaces whose requests begin with the strings taskId and actionId) to their task and item.
template <class Owner, class Action, class IfSet, class IfGet>
class QSchedulerActionFactory1 : public QSchedulerActionFactory<Owner, Action>
{
public:
    using QSchedulerActionFactory<Owner, Action>::QSchedulerActionFactory;

    bool commandTarget(IfCmdBase* command, QString* taskId, QString* itemId) override
    {
        const QGuid* iid = command ? command->interfaceId() : nullptr;
        if (!iid)
            return false;
        if (*iid == IfSet::IID)
            return target<IfSet>(command, taskId, itemId);
        if (*iid == IfGet::IID)
            return target<IfGet>(command, taskId, itemId);
        return false;
    }
    void registerCommands(IfSchedulerItemFactoryEx* registry) override
    {
        if (!registry)
            return;
        registry->registerCommand(IfSet::IID, this);
        registry->registerCommand(IfGet::IID, this);
    }

private:
    template <class If> static bool target(IfCmdBase* command, QString* outTaskId, QString* outItemId)
    {
        If* typed = nullptr;
        if (!command->queryInterface(If::IID, reinterpret_cast<void**>(&typed)) || !typed)
            return false;
        const QIfPtr<If> hold = QIfPtr<If>::adopt(typed);
        const QString taskId = hold->req().taskId;
        const QString itemId = hold->req().actionId;
        // An empty id cannot name a task or item; the scheduler will find none, so only warn here.
        Q_ASSERTL(!taskId.isEmpty());
        Q_ASSERTL(!itemId.isEmpty());
        if (outTaskId)
            *outTaskId = taskId;
        if (outItemId)
            *outItemId = itemId;
        return true;
    }
};
