#pragma once

#include "interfaces/ifschedulertask.h"

#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtXml/QDomNode>

#include <functional>

class IfApp;
class IfSchedulerAction;
class IfSchedulerEvent;
class IfSettings;

// One automation rule: a named, switchable set of events, conditions and actions, kept in its settings
// group. The task owns its items. It runs on "mainThread" only and so has no lock.
class QSchedulerTask : public IfSchedulerTask
{
public:
    using Clock = std::function<QDateTime()>;

    // Takes a reference on settings and loads the task from it.
    QSchedulerTask(IfApp* app, IfSettings* settings, const QString& id);
    ~QSchedulerTask() override;
    QSchedulerTask(const QSchedulerTask&) = delete;
    QSchedulerTask& operator=(const QSchedulerTask&) = delete;

    QString id() const override;
    QString name() const override;
    QSchedulerTaskParameters parameters() const override;
    void eventFired(IfSchedulerEvent* event, const QEventParameters& parameters) override;
    void eventStateChanged(IfSchedulerEvent* event) override;

    // Refused (false, the item stays the caller's) while enabled, for null or for a known id; on true
    // the task owns the item.
    bool addEvent(IfSchedulerEvent* event);
    bool addCondition(IfSchedulerEvent* condition);
    bool addAction(IfSchedulerAction* action);
    // Refused while enabled or for an unknown id; on true the item and its settings subgroup are gone.
    bool delEvent(const QString& id);
    bool delCondition(const QString& id);
    bool delAction(const QString& id);

    IfSchedulerEvent* event(const QString& id) const;
    IfSchedulerEvent* condition(const QString& id) const;
    IfSchedulerAction* action(const QString& id) const;
    // Ascending id order.
    QStringList eventIds() const;
    QStringList conditionIds() const;
    QStringList actionIds() const;

    void setName(const QString& name);
    void setEnabled(bool enabled);
    bool enabled() const;
    // The actions have been started and not yet stopped.
    bool isActive() const;
    IfSettings* settings() const;

    // Starts (start true) or ends a test run of one action; only while disabled, one action at a time.
    bool testAction(const QString& actionId, bool start);
    QString testActionId() const;

    // Appends one "item" element per item of the kind (1 events, 2 conditions, 4 actions) to node.
    void itemsXml(int kind, QDomNode node) const;

    // The wall clock behind "Date" and "Time"; a null clock restores the system one.
    void setClock(Clock clock);

    // Writes the task to its group; whether the file took it.
    bool save();
    // Writes the task as it would be without the item id; false, with the task written back as it
    // is, when the file could not take it (a removal is refused before the item goes).
    bool saveWithout(const QString& id);

private:
    void load();
    void evaluate();
    QDateTime now() const;

    IfApp* const m_app;
    IfSettings* const m_settings;
    const QString m_id;
    QString m_name;
    bool m_enabled = false;
    bool m_active = false;
    QString m_testActionId;
    QMap<QString, IfSchedulerEvent*> m_events;
    QMap<QString, IfSchedulerEvent*> m_conditions;
    QMap<QString, IfSchedulerAction*> m_actions;
    Clock m_clock;
};
