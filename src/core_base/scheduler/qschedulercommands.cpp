// The administration commands of QScheduler and the route of the per-item commands.

#include "scheduler/qscheduler.h"
#include "scheduler/items/qschedulerheldcommands.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifschedulerevent.h"
#include "interfaces/ifschedulerfactory.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifsettings.h"
#include "scheduler/items/qscheduleritemchoices.h"
#include "qassert.h"
#include "scheduler/qschedulertask.h"

#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <algorithm>

namespace {

const int itemKinds[] = { SchedulerItemEvent, SchedulerItemCondition, SchedulerItemAction };

#define Q_HERE __FILE__ ":" Q_ASSERTL_STR(__LINE__)

// What differs between adding an event, a condition and an action: the task's ids and items of
// that kind, the registry's create call, the task's add call, and the texts of the two checks.
template <class Item> struct NewItem
{
    QStringList (QSchedulerTask::*ids)() const;
    Item* (QSchedulerTask::*find)(const QString&) const;
    Item* (IfSchedulerItemFactory::*create)(
        const QString&, IfSchedulerTask*, IfSettings*, IfTaskScheduler*, const QString&);
    bool (QSchedulerTask::*add)(Item*);
    bool (QSchedulerTask::*del)(const QString&);
    const char* subgroupCheck;
    const char* itemCheck;
};

const NewItem<IfSchedulerEvent> newEvent { &QSchedulerTask::eventIds, &QSchedulerTask::event,
    &IfSchedulerItemFactory::createEvent, &QSchedulerTask::addEvent, &QSchedulerTask::delEvent,
    "Q_VERIFY(m_tasks[taskId]->settings()->subgroup(eventId, &settings)) failed at " Q_HERE,
    "Q_ASSERTL(e && e->id() == eventId) failed at " Q_HERE };
const NewItem<IfSchedulerEvent> newCondition { &QSchedulerTask::conditionIds, &QSchedulerTask::condition,
    &IfSchedulerItemFactory::createEvent, &QSchedulerTask::addCondition, &QSchedulerTask::delCondition,
    "Q_VERIFY(m_tasks[taskId]->settings()->subgroup(condId, &settings)) failed at " Q_HERE,
    "Q_ASSERTL(cond && cond->id() == condId) failed at " Q_HERE };
const NewItem<IfSchedulerAction> newAction { &QSchedulerTask::actionIds, &QSchedulerTask::action,
    &IfSchedulerItemFactory::createAction, &QSchedulerTask::addAction, &QSchedulerTask::delAction,
    "Q_VERIFY(m_tasks[taskId]->settings()->subgroup(actionId, &settings)) failed at " Q_HERE,
    "Q_ASSERTL(action && action->id() == actionId) failed at " Q_HERE };

// The id of the new item, accepted by the task; empty when any step fails (no such task included),
// with nothing left behind in the task. An item its file cannot keep is taken out again, and
// *refusal says why.
template <class Item>
QString addItem(
    IfApp* app, QSchedulerTask* task, const QString& factoryId, const NewItem<Item>& kind, QString* refusal)
{
    if (!task)
        return QString();
    const QString id = QScheduler::nextItemId((task->*kind.ids)(), factoryId);
    // The computed id may be taken (numbers past 999 sort before smaller ones): a new item must not
    // be created on the settings of the existing one.
    if ((task->*kind.find)(id))
        return QString();
    IfSettings* settings = nullptr;
    if (!task->settings() || !::qAssertL(task->settings()->subgroup(id, &settings), kind.subgroupCheck))
        return QString();
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(settings);
    IfSchedulerItemFactory* registry = app ? app->schedulerItems() : nullptr;
    Item* item
        = registry ? (registry->*kind.create)(factoryId, task, settings, app->mainThread(), id) : nullptr;
    if (!::qAssertL(item && item->id() == id, kind.itemCheck)) {
        // An item under another id would be listed under an id the command does not answer.
        if (item)
            item->destroy();
        return QString();
    }
    if (!(task->*kind.add)(item)) {
        item->destroy();
        return QString();
    }
    if (!task->save()) {
        *refusal = QSettingsWrites::refusal(QStringLiteral("The task"), task->settings());
        (task->*kind.del)(id);
        return QString();
    }
    return id;
}

// An add's answer: the new item, or the reason its file could not keep it, or a plain failure.
void answerAdded(IfCmdBase* command, const QString& id, const QString& refusal)
{
    if (!refusal.isEmpty())
        command->setError(IfCmdBase::Failed, refusal);
    else
        command->setResult(!id.isEmpty());
}

// A removal of an item of a disabled task; one its file cannot take is refused before the item
// goes, as it would come back at the next start.
template <class Item>
void delItem(IfCmdBase* command, QSchedulerTask* task, const QString& id,
    Item* (QSchedulerTask::*find)(const QString&) const, bool (QSchedulerTask::*del)(const QString&))
{
    if (task && !task->enabled() && (task->*find)(id) && !task->saveWithout(id)) {
        command->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The task"), task->settings()));
        return;
    }
    command->setResult(task && (task->*del)(id));
}

} // namespace

QString QScheduler::nextItemId(const QStringList& existingIds, const QString& typeId)
{
    QStringList ids = existingIds;
    std::sort(ids.begin(), ids.end());
    QString last;
    for (const QString& id : qAsConst(ids))
        if (id.contains(typeId, Qt::CaseSensitive))
            last = id;
    qint64 n = 0;
    if (!last.isEmpty()) {
        bool ok = false;
        const int number = last.section(QLatin1Char('.'), -1).toInt(&ok, 10);
        // Not a number, or one that never came from here, counts as none.
        n = ok && number > 0 ? number : 0;
    }
    // Not through a two-place arg: a type id holding "%2" would take the number's place.
    return typeId + QLatin1Char('.') + QStringLiteral("%1").arg(n + 1, 3, 10, QLatin1Char('0'));
}

void QScheduler::getTasks(int key, IfSchedulerGetTasks* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    const QMap<QString, QSchedulerTask*> tasks = m_tasks;
    QList<QSchedulerTaskInfo>& list = command->res().taskList;
    list.clear();
    for (auto it = tasks.cbegin(); it != tasks.cend(); ++it) {
        QSchedulerTaskInfo info;
        info.id = it.key();
        info.name = it.value()->name();
        info.status = it.value()->enabled();
        list.append(info);
    }
    command->setResult(true);
}

void QScheduler::getAvailableItems(int key, IfSchedulerGetFactoryList* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    IfSchedulerItemFactory* registry = m_app ? m_app->schedulerItems() : nullptr;
    QDomDocument document;
    QString texts[3];
    for (int i = 0; i < 3; ++i) {
        QDomElement element = document.createElement(QStringLiteral("item"));
        if (registry)
            registry->availableItems(element, QString(), itemKinds[i]);
        texts[i] = schedulerXmlText(element);
    }
    command->res().events = texts[0];
    command->res().conditions = texts[1];
    command->res().actions = texts[2];
    command->setResult(true);
}

void QScheduler::setTaskItem(int key, IfSchedulerSetTaskItem* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    const QSchedulerTaskInfo info = command->req().info;
    QSchedulerTask* t = task(info.id);
    const bool created = !t;
    if (!t)
        t = createTask(info.id);
    if (!t) {
        command->setResult(false);
        return;
    }
    // A task its file cannot keep (a full disk) would be otherwise at the next start: the change is
    // undone before the switch can start anything, and the command refused with the reason.
    const QString name = t->name();
    t->setName(info.name);
    if (!t->save()) {
        if (created)
            deleteTask(info.id);
        else
            t->setName(name);
        command->setError(
            IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The task"), m_settings));
        return;
    }
    t->setEnabled(info.status);
    command->setResult(true);
}

void QScheduler::delTaskItem(int key, IfSchedulerDelTaskItem* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    const QString id = command->req().id;
    // The list goes first: a task its file still lists would come back at the next start.
    if (task(id)) {
        QStringList rest = taskIds();
        rest.removeAll(id);
        if (!writeTaskList(rest)) {
            command->setError(
                IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The task"), m_settings));
            return;
        }
    }
    command->setResult(deleteTask(id));
}

void QScheduler::getTaskItem(int key, IfSchedulerGetTaskItem* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    const QSchedulerTask* t = task(command->req().id);
    if (!t) {
        command->setResult(false);
        return;
    }
    QDomDocument document;
    QString texts[3];
    for (int i = 0; i < 3; ++i) {
        QDomElement element = document.createElement(QStringLiteral("item"));
        t->itemsXml(itemKinds[i], element);
        texts[i] = schedulerXmlText(element);
    }
    QSchedulerGetTaskItemRes& res = command->res();
    res.events = texts[0];
    res.conditions = texts[1];
    res.actions = texts[2];
    res.eventCount = t->eventIds().size();

    const QSchedulerTaskParameters parameters = t->parameters();
    QStringList names = parameters.keys();
    std::sort(names.begin(), names.end());
    res.paramList.clear();
    for (const QString& name : qAsConst(names)) {
        const QSchedulerTaskParameter& entry = parameters[name];
        QSchedulerEventParam param;
        param.param = name;
        param.description = entry.description;
        param.allEvents = entry.allEvents;
        param.info = entry.info;
        res.paramList.append(param);
    }
    command->setResult(true);
}

void QScheduler::testTaskItem(int key, IfSchedulerTestTaskItem* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    QSchedulerTask* t = task(command->req().id);
    command->setResult(t && t->testAction(command->req().actionId, command->req().enabled));
}

void QScheduler::addEvent(int key, IfSchedulerAddEvent* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    QString refusal;
    command->res().eventId
        = addItem(m_app, task(command->req().taskId), command->req().factoryId, newEvent, &refusal);
    answerAdded(command, command->res().eventId, refusal);
}

void QScheduler::addCondition(int key, IfSchedulerAddCondition* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    QString refusal;
    command->res().conditionId
        = addItem(m_app, task(command->req().taskId), command->req().factoryId, newCondition, &refusal);
    answerAdded(command, command->res().conditionId, refusal);
}

void QScheduler::addAction(int key, IfSchedulerAddAction* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    QString refusal;
    command->res().actionId
        = addItem(m_app, task(command->req().taskId), command->req().factoryId, newAction, &refusal);
    answerAdded(command, command->res().actionId, refusal);
}

void QScheduler::delEvent(int key, IfSchedulerDelEvent* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    delItem(command, task(command->req().taskId), command->req().eventId, &QSchedulerTask::event,
        &QSchedulerTask::delEvent);
}

void QScheduler::delCondition(int key, IfSchedulerDelCondition* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    delItem(command, task(command->req().taskId), command->req().conditionId, &QSchedulerTask::condition,
        &QSchedulerTask::delCondition);
}

void QScheduler::delAction(int key, IfSchedulerDelAction* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    delItem(command, task(command->req().taskId), command->req().actionId, &QSchedulerTask::action,
        &QSchedulerTask::delAction);
}

void QScheduler::otherCommand(int key, IfCmdBase* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    IfSchedulerItemFactory* registry = m_app ? m_app->schedulerItems() : nullptr;
    QString taskId;
    QString itemId;
    if (!registry || !registry->commandTarget(command, &taskId, &itemId)) {
        command->setError(IfCmdBase::NotSupported);
        return;
    }
    const QSchedulerTask* t = task(taskId);
    if (!t) {
        command->setError(IfCmdBase::NoObject);
        return;
    }
    if (IfSchedulerEvent* e = t->event(itemId))
        e->processCommand(command);
    else if (IfSchedulerEvent* c = t->condition(itemId))
        c->processCommand(command);
    else if (IfSchedulerAction* a = t->action(itemId))
        a->processCommand(command);
    // An item leaves commands of other item types alone; the sender still gets an answer. A command
    // the item holds is completed by the item once the answer it waits for has come.
    if (command->isReady() && !schedulerHoldsCommand(command))
        command->setError(IfCmdBase::NotSupported);
}
