#pragma once

#include "interfaces/ifscheduleraction.h"
#include "qassert.h"
#include "scheduler/qschedulerfactorybase.h"

// The factory of one action type: Action is built with (owner, task, settings, task scheduler,
// item id); Owner is IfApp for engine actions and the GUI root for GUI actions. It routes no commands;
// QSchedulerActionFactory1 adds the type's Set and Get.
template <class Owner, class Action>
class QSchedulerActionFactory : public QSchedulerFactoryBase<IfSchedulerActionFactory, Owner>
{
    using Base = QSchedulerFactoryBase<IfSchedulerActionFactory, Owner>;

public:
    using Base::Base;

    IfSchedulerAction* createAction(IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId) override
    {
        IfSchedulerAction* action = new Action(this->m_owner, task, settings, scheduler, itemId);
        Q_ASSERTL(action != 0);
        return action;
    }

protected:
    // The task and action a command of type If addresses (its request's taskId and actionId).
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

// As QSchedulerActionFactory, and routes the type's Set and Get commands (requests beginning with the
// strings taskId and actionId) to their task and item.
template <class Owner, class Action, class IfSet, class IfGet>
class QSchedulerActionFactory1
    : public QSchedulerFactoryRoute<QSchedulerActionFactory<Owner, Action>, IfSet, IfGet>
{
public:
    using QSchedulerFactoryRoute<QSchedulerActionFactory<Owner, Action>, IfSet,
        IfGet>::QSchedulerFactoryRoute;
};
