#pragma once

#include "interfaces/ifschedulerevent.h"
#include "qassert.h"
#include "scheduler/qschedulerfactorybase.h"

class IfApp;

// The factory of one event (or condition) type: Event is built with (owner, task, settings, task
// scheduler, item id). It routes no commands; QSchedulerEventFactory1 adds the type's Set and Get.
template <class Event>
class QSchedulerEventFactory : public QSchedulerFactoryBase<IfSchedulerEventFactory, IfApp>
{
    using Base = QSchedulerFactoryBase<IfSchedulerEventFactory, IfApp>;

public:
    QSchedulerEventFactory(
        IfApp* owner, const QString& title, const QString& icon, const QString& config, int kinds)
        : Base(owner, title, icon, config)
        , m_kinds(kinds)
    {
    }

    int itemKinds() const override { return m_kinds; }
    IfSchedulerEvent* createEvent(IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId) override
    {
        IfSchedulerEvent* e = new Event(this->m_owner, task, settings, scheduler, itemId);
        Q_ASSERTL(e != 0);
        return e;
    }

protected:
    // The task and event a command of type If addresses (its request's taskId and eventId).
    template <class If> static bool target(IfCmdBase* command, QString* taskId, QString* itemId)
    {
        If* typed = nullptr;
        if (!command->queryInterface(If::IID, reinterpret_cast<void**>(&typed)) || !typed)
            return false;
        const QIfPtr<If> hold = QIfPtr<If>::adopt(typed);
        if (taskId)
            *taskId = hold->req().taskId;
        if (itemId)
            *itemId = hold->req().eventId;
        return true;
    }

    const int m_kinds;
};

// As QSchedulerEventFactory, and routes the type's Set and Get commands (requests beginning with the
// strings taskId and eventId) to their task and item.
template <class Event, class IfSet, class IfGet>
class QSchedulerEventFactory1 : public QSchedulerFactoryRoute<QSchedulerEventFactory<Event>, IfSet, IfGet>
{
public:
    using QSchedulerFactoryRoute<QSchedulerEventFactory<Event>, IfSet, IfGet>::QSchedulerFactoryRoute;
};
