#include "scheduler/qguischeduleritems.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "ifapp.h"
#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifschedulerfactory.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "qassert.h"
#include "app/qhux.h"
#include "scheduler/qschedulerguiactions.h"
#include "scheduler/qschedulerfactorybase.h"

#include <QtCore/QCoreApplication>

namespace {

const QString Category = QStringLiteral("gui");

class QGuiSchedulerActionFactoryBase : public QSchedulerFactoryBase<IfSchedulerActionFactory, QHux>
{
public:
    QGuiSchedulerActionFactoryBase(QHux* owner, const QString& title, const QString& icon, const QString& config,
        std::shared_ptr<QGuiRootGuard> guard, QGuiSchedulerActionMaker maker)
        : QSchedulerFactoryBase<IfSchedulerActionFactory, QHux>(owner, title, icon, config)
        , m_guard(std::move(guard))
        , m_maker(std::move(maker))
    {
    }

    IfSchedulerAction* createAction(IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId) override
    {
        // Tasks make their actions on the engine's thread; the guard keeps the root from going meanwhile.
        return m_guard->withRoot([&](QHux* root) -> IfSchedulerAction* {
            if (!root)
                return nullptr;
            IfSchedulerAction* action = m_maker(root, m_guard, task, settings, scheduler, itemId);
            Q_ASSERTL(action != 0);
            return action;
        });
    }

protected:
    template <class If> static bool target(IfCmdBase* command, QString* outTaskId, QString* outItemId)
    {
        If* typed = nullptr;
        if (!command->queryInterface(If::IID, reinterpret_cast<void**>(&typed)) || !typed)
            return false;
        const QIfPtr<If> hold = QIfPtr<If>::adopt(typed);
        const QString taskId = hold->req().taskId;
        const QString itemId = hold->req().actionId;
        // The ids are still passed on; the scheduler finds no task or item for an empty one.
        Q_ASSERTL(!taskId.isEmpty());
        Q_ASSERTL(!itemId.isEmpty());
        if (outTaskId)
            *outTaskId = taskId;
        if (outItemId)
            *outItemId = itemId;
        return true;
    }

private:
    std::shared_ptr<QGuiRootGuard> m_guard;
    QGuiSchedulerActionMaker m_maker;
};

template <class IfSet, class IfGet>
using QGuiSchedulerActionFactory1 = QSchedulerFactoryRoute<QGuiSchedulerActionFactoryBase, IfSet, IfGet>;

IfSchedulerActionFactory* makeFactory(QHux* root, const QGuiSchedulerActionRow& row)
{
    const QString title = QCoreApplication::translate("QHux", row.title);
    const QString icon = QString::fromLatin1(row.icon);
    const QString config = QString::fromLatin1(row.config);
    const QLatin1String name(row.name);
    const std::shared_ptr<QGuiRootGuard> guard = root->schedulerGuard();
    if (name == QLatin1String("SchedulerMessageAction"))
        return new QGuiSchedulerActionFactory1<IfSchedulerSetMessageAction, IfSchedulerGetMessageAction>(
            root, title, icon, config, guard, row.maker);
    if (name == QLatin1String("SchedulerPlaySoundAction"))
        return new QGuiSchedulerActionFactory1<IfSchedulerSetPlaySoundAction, IfSchedulerGetPlaySoundAction>(
            root, title, icon, config, guard, row.maker);
    if (name == QLatin1String("SchedulerLayoutAction"))
        return new QGuiSchedulerActionFactory1<IfSchedulerSetLayoutAction, IfSchedulerGetLayoutAction>(
            root, title, icon, config, guard, row.maker);
    if (name == QLatin1String("SchedulerCameraAction"))
        return new QGuiSchedulerActionFactory1<IfSchedulerSetCameraAction, IfSchedulerGetCameraAction>(
            root, title, icon, config, guard, row.maker);
    if (name == QLatin1String("SchedulerAudioAction"))
        return new QGuiSchedulerActionFactory1<IfSchedulerSetAudioAction, IfSchedulerGetAudioAction>(
            root, title, icon, config, guard, row.maker);
    return nullptr;
}

// The GUI root's own services and task queue; the scheduler's task and timer are not needed.
template <class Action> QGuiSchedulerActionMaker maker()
{
    return [](QHux* root, const std::shared_ptr<QGuiRootGuard>& guard, IfSchedulerTask*, IfSettings* settings,
               IfTaskScheduler*, const QString& itemId) -> IfSchedulerAction* {
        return new Action(root, guard, settings, itemId);
    };
}

IfSchedulerItemFactory* registry(QHux* root)
{
    return root && root->core() ? root->core()->schedulerItems() : nullptr;
}

} // namespace

namespace QGuiSchedulerItems {

QVector<QGuiSchedulerActionRow> table()
{
    return {
        { "SchedulerMessageAction", "SchedulerMessageActionConfig", "message", QT_TRANSLATE_NOOP("QHux", "Show message"),
            "QSchedulerShowMessageAction", "SchedulerSetMessageAction", "SchedulerGetMessageAction", true, maker<QSchedulerShowMessageAction>() },
        { "SchedulerPlaySoundAction", "SchedulerPlaySoundActionConfig", "audio", QT_TRANSLATE_NOOP("QHux", "Play sound"),
            "QSchedulerPlaySoundAction", "SchedulerSetPlaySoundAction", "SchedulerGetPlaySoundAction", true, maker<QSchedulerPlaySoundAction>() },
        { "SchedulerLayoutAction", "SchedulerLayoutActionConfig", "layout", QT_TRANSLATE_NOOP("QHux", "Show layout"),
            "QSchedulerShowLayoutAction", "SchedulerSetLayoutAction", "SchedulerGetLayoutAction", false, maker<QSchedulerShowLayoutAction>() },
        { "SchedulerCameraAction", "SchedulerCameraActionConfig", "video", QT_TRANSLATE_NOOP("QHux", "Show camera"),
            "QSchedulerShowCameraAction", "SchedulerSetCameraAction", "SchedulerGetCameraAction", false, maker<QSchedulerShowCameraAction>() },
        { "SchedulerAudioAction", "SchedulerAudioActionConfig", "audio", QT_TRANSLATE_NOOP("QHux", "Play audio channels"),
            "QSchedulerAudioAction", "SchedulerSetAudioAction", "SchedulerGetAudioAction", false, maker<QSchedulerAudioAction>() },
    };
}

bool registerRow(QHux* root, const QGuiSchedulerActionRow& row)
{
    IfSchedulerItemFactory* items = registry(root);
    if (!items || !row.maker)
        return false;
    IfSchedulerActionFactory* factory = makeFactory(root, row);
    // The registry destroys a factory it refuses.
    return factory && items->addActionFactory(Category, QString::fromLatin1(row.name), factory);
}

void addGuiSchedulerItems(QHux* root, const QVector<QGuiSchedulerActionRow>& rows)
{
    if (!Q_ASSERTL(root) || !root->core())
        return;
    // The engine registered the family already; the registry ignores a repeat.
    if (root->core()->ioManager())
        registerSchedulerMessages(root->core()->ioManager());
    if (IfSchedulerItemFactory* items = registry(root))
        items->addCategory(Category, QStringLiteral("GUI"));
    for (const QGuiSchedulerActionRow& row : rows) {
        if (row.byRoot)
            registerRow(root, row);
    }
}

void addGuiSchedulerItems(QHux* root) { addGuiSchedulerItems(root, table()); }

void addStartupGuiSchedulerItems(QHux* root, const QVector<QGuiSchedulerActionRow>& rows)
{
    for (const QGuiSchedulerActionRow& row : rows) {
        if (!row.byRoot)
            registerRow(root, row);
    }
}

void addStartupGuiSchedulerItems(QHux* root) { addStartupGuiSchedulerItems(root, table()); }

} // namespace QGuiSchedulerItems
