#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// What the scheduler editor sees of every item dialog, whatever the item's kind.
class SchedulerItemConfigInterface
{
public:
    virtual ~SchedulerItemConfigInterface() = default;
    // Reads the item's settings from the scheduler into the dialog.
    virtual void load() = 0;
    virtual void setTaskId(const QString& taskId) = 0;
    virtual void setItemId(const QString& itemId) = 0;
    // The scheduler's object name ("object..device"); looks up its proxy.
    virtual void setSchedulerName(const QString& name) = 0;
};

#define SchedulerItemConfigInterface_iid "com.vesko.Hux.SchedulerItemConfigInterface/1.0"
Q_DECLARE_INTERFACE(SchedulerItemConfigInterface, SchedulerItemConfigInterface_iid)
