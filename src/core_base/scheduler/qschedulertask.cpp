#include "scheduler/qschedulertask.h"

#include "ifapp.h"
#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifschedulerevent.h"
#include "interfaces/ifschedulerfactory.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"

#include <QtCore/QCoreApplication>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <utility>

namespace {
const QString nameKey = QStringLiteral("name");
const QString enabledKey = QStringLiteral("enabled");
const QString eventsKey = QStringLiteral("events");
const QString conditionsKey = QStringLiteral("conditions");
const QString actionsKey = QStringLiteral("actions");

// The item's type id is the id without its last dotted section.
QString typeIdOf(const QString& itemId) { return itemId.section(QLatin1Char('.'), 0, -2); }

// Events supply these with their own texts; the list shows the engine's common ones instead.
bool isSourceParameter(const QString& name)
{
    static const QStringList names { QStringLiteral("DeviceName"), QStringLiteral("DeviceId"),
        QStringLiteral("SourceType"), QStringLiteral("SourceNumber"), QStringLiteral("SourceName") };
    return names.contains(name);
}

void mergeInto(QEventParameters& values, const QEventParameters& more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        values.insert(it.key(), it.value());
}
} // namespace

QSchedulerTask::QSchedulerTask(IfApp* app, IfSettings* settings, const QString& id)
    : m_app(app)
    , m_settings(settings)
    , m_id(id)
{
    if (m_settings)
        m_settings->addRef();
    load();
    evaluate();
}

QSchedulerTask::~QSchedulerTask()
{
    if (!m_testActionId.isEmpty()) {
        if (IfSchedulerAction* a = m_actions.value(m_testActionId))
            a->stop();
        m_testActionId.clear();
    }
    if (m_active) {
        m_active = false;
        for (const QString& id : m_actions.keys())
            if (IfSchedulerAction* a = m_actions.value(id))
                a->stop();
    }
    // Out of the maps first, so that an item going away finds no dangling siblings.
    const QMap<QString, IfSchedulerEvent*> events = std::exchange(m_events, {});
    for (IfSchedulerEvent* e : events)
        e->destroy();
    const QMap<QString, IfSchedulerEvent*> conditions = std::exchange(m_conditions, {});
    for (IfSchedulerEvent* c : conditions)
        c->destroy();
    const QMap<QString, IfSchedulerAction*> actions = std::exchange(m_actions, {});
    for (IfSchedulerAction* a : actions)
        a->destroy();
    if (m_settings)
        m_settings->release();
}

void QSchedulerTask::load()
{
    if (!m_settings)
        return;
    m_name = m_settings->value(nameKey).toString();
    m_enabled = m_settings->value(enabledKey, false).toBool();

    IfSchedulerItemFactory* registry = m_app ? m_app->schedulerItems() : nullptr;
    IfTaskScheduler* scheduler = m_app ? m_app->mainThread() : nullptr;

    // An item whose group cannot be opened is skipped: it must not run without its settings.
    for (const QString& ev : m_settings->value(eventsKey).toStringList()) {
        if (ev.isEmpty() || m_events.contains(ev))
            continue;
        IfSettings* settings = nullptr;
        if (!Q_VERIFY(m_settings->subgroup(ev, &settings)) || !settings)
            continue;
        IfSchedulerEvent* e
            = registry ? registry->createEvent(typeIdOf(ev), this, settings, scheduler, ev) : nullptr;
        settings->release();
        if (Q_ASSERTL(e != 0))
            m_events.insert(ev, e);
    }
    for (const QString& cond : m_settings->value(conditionsKey).toStringList()) {
        if (cond.isEmpty() || m_conditions.contains(cond))
            continue;
        IfSettings* settings = nullptr;
        if (!Q_VERIFY(m_settings->subgroup(cond, &settings)) || !settings)
            continue;
        IfSchedulerEvent* condition
            = registry ? registry->createEvent(typeIdOf(cond), this, settings, scheduler, cond) : nullptr;
        settings->release();
        if (Q_ASSERTL(condition != 0))
            m_conditions.insert(cond, condition);
    }
    for (const QString& ac : m_settings->value(actionsKey).toStringList()) {
        if (ac.isEmpty() || m_actions.contains(ac))
            continue;
        IfSettings* settings = nullptr;
        if (!Q_VERIFY(m_settings->subgroup(ac, &settings)) || !settings)
            continue;
        IfSchedulerAction* action
            = registry ? registry->createAction(typeIdOf(ac), this, settings, scheduler, ac) : nullptr;
        settings->release();
        if (Q_ASSERTL(action != 0))
            m_actions.insert(ac, action);
    }
}

bool QSchedulerTask::save()
{
    // Without a group nothing is kept, as before it could fail.
    if (!m_settings)
        return true;
    m_settings->setValue(nameKey, m_name);
    m_settings->setValue(enabledKey, m_enabled);
    m_settings->setValue(eventsKey, QStringList(m_events.keys()));
    m_settings->setValue(conditionsKey, QStringList(m_conditions.keys()));
    m_settings->setValue(actionsKey, QStringList(m_actions.keys()));
    return m_settings->sync();
}

bool QSchedulerTask::saveWithout(const QString& id)
{
    if (!m_settings)
        return true;
    const auto without = [&id](QStringList ids) {
        ids.removeAll(id);
        return ids;
    };
    m_settings->setValue(eventsKey, without(m_events.keys()));
    m_settings->setValue(conditionsKey, without(m_conditions.keys()));
    m_settings->setValue(actionsKey, without(m_actions.keys()));
    if (m_settings->sync())
        return true;
    save();
    return false;
}

void QSchedulerTask::evaluate()
{
    bool should = m_enabled;
    if (should) {
        for (IfSchedulerEvent* c : qAsConst(m_conditions)) {
            if (!c->isActive()) {
                should = false;
                break;
            }
        }
    }
    if (should) {
        bool anyEvent = false;
        for (IfSchedulerEvent* e : qAsConst(m_events)) {
            if (e->isActive()) {
                anyEvent = true;
                break;
            }
        }
        should = anyEvent;
    }
    if (should == m_active)
        return;
    // The flag changes before the actions are called, so that a report arriving from inside start or
    // stop finds the new state and cannot start or stop them a second time.
    m_active = should;
    for (const QString& id : m_actions.keys()) {
        IfSchedulerAction* a = m_actions.value(id);
        if (!a)
            continue;
        if (should)
            a->start();
        else
            a->stop();
    }
}

QDateTime QSchedulerTask::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

QString QSchedulerTask::id() const { return m_id; }

QString QSchedulerTask::name() const { return m_name; }

QSchedulerTaskParameters QSchedulerTask::parameters() const
{
    QSchedulerTaskParameters paramList;
    const QEventParameterTexts common = eventParameterDescriptions(false);
    for (IfSchedulerEvent* e : m_events) {
        const QEventParameterTexts params = e->parameters();
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const QString& param = it.key();
            if (!paramList.contains(param)) {
                QSchedulerTaskParameter entry;
                entry.description = isSourceParameter(param) ? common.value(param) : it.value();
                entry.allEvents = true;
                paramList.insert(param, entry);
            } else {
                Q_ASSERTL(paramList[param].description == params[param]);
            }
        }
    }
    for (auto it = paramList.begin(); it != paramList.end(); ++it) {
        for (IfSchedulerEvent* e : m_events) {
            if (!e->parameters().contains(it.key())) {
                it->allEvents = false;
                it->info += QStringLiteral("\r\n") + e->description();
            }
        }
    }
    const QEventParameterTexts params = actionParameterDescriptions();
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString& param = it.key();
        if (!paramList.contains(param)) {
            QSchedulerTaskParameter entry;
            entry.description = it.value();
            entry.allEvents = true;
            paramList.insert(param, entry);
        } else {
            Q_ASSERTL(paramList[param].description == params[param]);
        }
    }
    return paramList;
}

void QSchedulerTask::eventFired(IfSchedulerEvent* event, const QEventParameters& parameters)
{
    if (!event || !m_enabled)
        return;
    // Only this task's own event object counts: an event of another task may carry the same id.
    if (m_events.value(event->id()) != event)
        return;
    for (IfSchedulerEvent* c : qAsConst(m_conditions))
        if (!c->isActive())
            return;
    QEventParameters values = actionParameters(event, now());
    mergeInto(values, parameters);
    for (const QString& id : m_actions.keys())
        if (IfSchedulerAction* a = m_actions.value(id))
            a->execute(event, values, m_active);
}

void QSchedulerTask::eventStateChanged(IfSchedulerEvent*) { evaluate(); }

bool QSchedulerTask::addEvent(IfSchedulerEvent* event)
{
    // An empty id could not be stored: its settings subgroup cannot exist.
    if (m_enabled || !event || event->id().isEmpty() || m_events.contains(event->id()))
        return false;
    m_events.insert(event->id(), event);
    save();
    evaluate();
    return true;
}

bool QSchedulerTask::addCondition(IfSchedulerEvent* condition)
{
    if (m_enabled || !condition || condition->id().isEmpty() || m_conditions.contains(condition->id()))
        return false;
    m_conditions.insert(condition->id(), condition);
    save();
    evaluate();
    return true;
}

bool QSchedulerTask::addAction(IfSchedulerAction* action)
{
    if (m_enabled || !action || action->id().isEmpty() || m_actions.contains(action->id()))
        return false;
    m_actions.insert(action->id(), action);
    save();
    return true;
}

bool QSchedulerTask::delEvent(const QString& id)
{
    IfSchedulerEvent* e = m_events.value(id);
    if (m_enabled || !e)
        return false;
    m_events.remove(id);
    e->destroy();
    if (m_settings)
        m_settings->removeSubgroup(id);
    save();
    evaluate();
    return true;
}

bool QSchedulerTask::delCondition(const QString& id)
{
    IfSchedulerEvent* c = m_conditions.value(id);
    if (m_enabled || !c)
        return false;
    m_conditions.remove(id);
    c->destroy();
    if (m_settings)
        m_settings->removeSubgroup(id);
    save();
    evaluate();
    return true;
}

bool QSchedulerTask::delAction(const QString& id)
{
    IfSchedulerAction* a = m_actions.value(id);
    if (m_enabled || !a)
        return false;
    // Deleting the action under test ends its test, so that the task can be tested again.
    if (id == m_testActionId) {
        a->stop();
        m_testActionId.clear();
    }
    m_actions.remove(id);
    a->destroy();
    if (m_settings)
        m_settings->removeSubgroup(id);
    save();
    return true;
}

IfSchedulerEvent* QSchedulerTask::event(const QString& id) const { return m_events.value(id); }

IfSchedulerEvent* QSchedulerTask::condition(const QString& id) const { return m_conditions.value(id); }

IfSchedulerAction* QSchedulerTask::action(const QString& id) const { return m_actions.value(id); }

QStringList QSchedulerTask::eventIds() const { return m_events.keys(); }

QStringList QSchedulerTask::conditionIds() const { return m_conditions.keys(); }

QStringList QSchedulerTask::actionIds() const { return m_actions.keys(); }

void QSchedulerTask::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    save();
}

void QSchedulerTask::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    save();
    if (!m_testActionId.isEmpty()) {
        if (IfSchedulerAction* a = m_actions.value(m_testActionId))
            a->stop();
        m_testActionId.clear();
    }
    evaluate();
}

bool QSchedulerTask::enabled() const { return m_enabled; }

bool QSchedulerTask::isActive() const { return m_active; }

IfSettings* QSchedulerTask::settings() const { return m_settings; }

bool QSchedulerTask::testAction(const QString& actionId, bool start)
{
    IfSchedulerAction* a = m_actions.value(actionId);
    if (!a || m_enabled)
        return false;
    if (start) {
        if (!m_testActionId.isEmpty())
            return false;
        QEventParameters values;
        values.insert(
            QStringLiteral("EventName"), QCoreApplication::translate("QSchedulerTask", "Test event"));
        mergeInto(values, actionParameters(nullptr, now()));
        mergeInto(
            values, eventParameters(m_app, m_app ? m_app->name() : QString(), QStringLiteral("video"), 0));
        m_testActionId = actionId;
        a->start();
        a->execute(nullptr, values, true);
        return true;
    }
    if (actionId != m_testActionId)
        return false;
    m_testActionId.clear();
    a->stop();
    return true;
}

QString QSchedulerTask::testActionId() const { return m_testActionId; }

void QSchedulerTask::itemsXml(int kind, QDomNode node) const
{
    if (node.isNull())
        return;
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    IfSchedulerItemFactory* registry = m_app ? m_app->schedulerItems() : nullptr;
    auto append = [&](const QString& id, const QString& text) {
        QDomElement e = document.createElement(QStringLiteral("item"));
        e.setAttribute(QStringLiteral("text"), text);
        e.setAttribute(QStringLiteral("object"), id);
        e.setAttribute(QStringLiteral("icon"), registry ? registry->itemIcon(id, kind) : QString());
        node.appendChild(e);
    };
    if (kind == SchedulerItemEvent) {
        for (auto it = m_events.cbegin(); it != m_events.cend(); ++it)
            append(it.key(), it.value()->description());
    } else if (kind == SchedulerItemCondition) {
        for (auto it = m_conditions.cbegin(); it != m_conditions.cend(); ++it)
            append(it.key(), it.value()->description());
    } else if (kind == SchedulerItemAction) {
        for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
            append(it.key(), it.value()->description());
    }
}

void QSchedulerTask::setClock(Clock clock) { m_clock = std::move(clock); }
