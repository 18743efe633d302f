#pragma once

#include <QtCore/QString>
#include <QtCore/QVector>

#include <functional>
#include <memory>
#include <mutex>

class IfSchedulerAction;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;
class QHux;

// The GUI root as the "gui" scheduler actions reach it. The engine's item registry outlives the
// root, so the root clears this at its destruction: a factory asked after that makes nothing, and
// an action holding the guard finds the root gone. Held under the lock while an action is made.
class QGuiRootGuard
{
public:
    explicit QGuiRootGuard(QHux* root)
        : m_root(root)
    {
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_root = nullptr;
    }
    // Runs f(root) under the lock; root is null once the GUI root is gone.
    template <class F> auto withRoot(F f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return f(m_root);
    }

private:
    std::mutex m_lock;
    QHux* m_root = nullptr;
};

// Makes the action object of one row: the root, its guard, then the scheduler's arguments.
using QGuiSchedulerActionMaker = std::function<IfSchedulerAction*(QHux* root, const std::shared_ptr<QGuiRootGuard>& guard,
    IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)>;

struct QGuiSchedulerActionRow
{
    const char* name;
    const char* config;
    const char* icon;
    const char* title;
    const char* actionClass;
    const char* setCommand;
    const char* getCommand;
    // Registered while the root is made (else by start-up after it).
    bool byRoot;
    QGuiSchedulerActionMaker maker;
};

namespace QGuiSchedulerItems {

// The five rows in registration order.
QVector<QGuiSchedulerActionRow> table();

// The root's part: the scheduler message family, the category "gui" ("GUI", not translated) and
// the root's rows. Start-up's part: the other rows. Rows without a maker are skipped.
void addGuiSchedulerItems(QHux* root, const QVector<QGuiSchedulerActionRow>& rows);
void addGuiSchedulerItems(QHux* root);
void addStartupGuiSchedulerItems(QHux* root, const QVector<QGuiSchedulerActionRow>& rows);
void addStartupGuiSchedulerItems(QHux* root);

// One row's registration; false when the registry refused it (name taken, no category).
bool registerRow(QHux* root, const QGuiSchedulerActionRow& row);

} // namespace QGuiSchedulerItems
