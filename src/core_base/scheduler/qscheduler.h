#pragma once

#include "interfaces/ifplugin.h"
#include "core_messages/scheduler/qschedulermessages.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class IfApp;
class IfDeviceInfo;
class IfSettings;
class QObjectProxyObserver;
class QSchedulerTask;

// The engine plugin "scheduler.<device>" of the task scheduler: keeps the device's tasks in the
// settings of the current connection and serves the scheduler commands sent to the object
// "scheduler..<device>". Every stage and every handler runs on "mainThread", so nothing here is locked.
class QScheduler : public IfPlugin
{
public:
    explicit QScheduler(const QString& deviceId);
    ~QScheduler() override;
    QScheduler(const QScheduler&) = delete;
    QScheduler& operator=(const QScheduler&) = delete;

    // IfUnknownInterface and IfPlugin; adds no reference.
    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override;

    QString name() const override;
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    // "scheduler" and the device id without its dots.
    QString settingsGroupName() const;
    QString deviceId() const;

    // Null when the id is taken, not usable as a settings section, or no settings are loaded.
    QSchedulerTask* createTask(const QString& id);
    bool deleteTask(const QString& id);
    // Writes the "tasks" key (the task ids in ascending order) and syncs it to disk.
    void saveTaskList();
    // Writes the "tasks" key as ids; false, with the key set back to the tasks held, when the file
    // could not take it.
    bool writeTaskList(const QStringList& ids);
    // Never inserts; null when unknown.
    QSchedulerTask* task(const QString& id) const;
    QStringList taskIds() const;

    // A task id names a settings section below the scheduler's group, so it must not contain the
    // section separator "." nor a path separator: such an id would reach the groups of other tasks.
    static bool isValidTaskId(const QString& id);
    // The id a new item of the type gets among the existing ids of its kind: the number after the
    // last dot of the last id (string order) containing the type id, plus one, at least three digits.
    static QString nextItemId(const QStringList& existingIds, const QString& typeId);

    // The administration commands; each completes its command before it returns.
    void getTasks(int key, IfSchedulerGetTasks* command);
    void getAvailableItems(int key, IfSchedulerGetFactoryList* command);
    void setTaskItem(int key, IfSchedulerSetTaskItem* command);
    void delTaskItem(int key, IfSchedulerDelTaskItem* command);
    void getTaskItem(int key, IfSchedulerGetTaskItem* command);
    void testTaskItem(int key, IfSchedulerTestTaskItem* command);
    void addEvent(int key, IfSchedulerAddEvent* command);
    void delEvent(int key, IfSchedulerDelEvent* command);
    void addCondition(int key, IfSchedulerAddCondition* command);
    void delCondition(int key, IfSchedulerDelCondition* command);
    void addAction(int key, IfSchedulerAddAction* command);
    void delAction(int key, IfSchedulerDelAction* command);
    // Every other command: routed to the task item it names.
    void otherCommand(int key, IfCmdBase* command);

private:
    void destroyTasks();

    IfApp* m_app = nullptr;
    const QString m_deviceId;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QObjectProxyObserver> m_observer;
    IfSettings* m_settings = nullptr;
    QMap<QString, QSchedulerTask*> m_tasks;
};
