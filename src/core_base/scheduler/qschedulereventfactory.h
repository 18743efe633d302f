#pragma once

#include "ifmsg.h"
#include "ifschedulerevent.h"
#include "ifschedulerfactory.h"
#include "ifscheduleritemfactory.h"
#include "qassert.h"

#include <QtCore/QString>

class IfApp;

// The factory of one event (or condition) type: Event is built with (owner, task, settings, task
// scheduler, item id). It routes no commands; QSchedulerEventFactory1 adds the type's Set and Get.
template <class Event> class QSchedulerEventFactory : public IfSchedulerEventFactory
{
public:
    QSchedulerEventFactory(
        IfApp* owner, const QString& title, const QString& icon, const QString& config, int kinds)
        : m_owner(owner)
        , m_title(title)
        , m_icon(icon)
        , m_config(config)
        , m_kinds(kinds)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfSchedulerEventFactory, IfSchedulerCmdDispatch, IfUnknownDeleteable,
            IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }

    bool commandTarget(IfCmdBase*, QString*, QString*) override { return false; }

    QString icon() const override { return m_icon; }
    QString title() const override { return m_title; }
    QString config() const override { return m_config; }
    int itemKinds() const override { return m_kinds; }
    void registerCommands(IfSchedulerItemFactoryEx*) override { }
    bool isAvailable() const override { return m_available; }
    IfSchedulerEvent* createEvent(IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId) override
    {
        IfSchedulerEvent* e = new Event(m_owner, task, settings, scheduler, itemId);
        Q_ASSERTL(e != 0);
        return e;
    }
    void unregisterCommands(IfSchedulerItemFactoryEx*) override { }

    // A type whose prerequisites are missing stays creatable but is not offered in the editor.
    void setAvailable(bool available) { m_available = available; }

protected:
    bool m_available = true;
    IfApp* const m_owner;
    const QString m_title;
    const QString m_icon;
    const QString m_config;
    const int m_kinds;
};

// As QSchedulerEventFactory, and routes the type's Set and Get commands (IfSet, IfGet: command
// interfaces whose requests begin with the strings taskId and eventId) to their task and item.
template <class Event, class IfSet, class IfGet>
class QSchedulerEventFactory1 : public QSchedulerEventFactory<Event>
{
public:
    using QSchedulerEventFactory<Event>::QSchedulerEventFactory;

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
};
