#pragma once

#include "interfaces/actionwithmenuinterface.h"
#include "qcontextdata.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QMenu>

#include <functional>
#include <memory>

class HuxInterface;
class IfAlarmSystemSensor;
class IfAlarmSystemZone;
class IfCmd;
class IfDeviceInfo;
class IfInput;
class QCoreCallback;

// Runs a panel command the operator chose: waits for it behind the wait dialog and logs its result.
using QPanelCommandRunner = std::function<bool(IfCmd* cmd)>;

// What the action of a panel's zone and of its sensor share: the item's name and device (one
// reference), the callbacks that follow both, the blink timer, the menu and the runner of the
// operator's commands. A subclass finds its item and attaches it; without one the action is disabled.
class QAlarmSystemItemAction : public QAction, public ActionWithMenuInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionWithMenuInterface)

public:
    static constexpr int BlinkInterval = 500;

    bool isBlinking() const { return m_timer.isActive(); }
    void setCommandRunner(QPanelCommandRunner runner) { m_run = std::move(runner); }

public slots:
    virtual void menuExec() = 0;
    virtual void aboutToShowMenu() = 0;
    virtual void onMenuTriggered(QAction* entry) = 0;
    // One blink step; the timer calls it, tests call it in its place.
    virtual void changeIcon() = 0;

protected:
    QAlarmSystemItemAction(HuxInterface* app, const QString& name, QObject* parent);

    // Follows the item's connection and state (and shows its connection), its device's names and the
    // menu and timer; false, with the action disabled and shown not connected, without an item.
    bool attach(IfInput* item);
    // The subclass's end: no callback more, the device's and the item's references given back.
    void detach(IfInput* item);

    virtual void updateConnection() = 0;
    virtual void updateState() = 0;
    virtual void updateText() = 0;

    HuxInterface* const m_app;
    const QString m_name;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QTimer m_timer;
    bool m_blinkPhase = false;
    QMenu m_menu;
    QPanelCommandRunner m_run;
};

// One zone of an alarm panel: the icon shows arming and the alarm state (blinking in alarm); the
// menu arms, force-arms or disarms, commits or clears an alarm and blocks the zone's alarms.
class QAlarmSystemZoneAction : public QAlarmSystemItemAction
{
    Q_OBJECT
    Q_INTERFACES(ActionWithMenuInterface)

public:
    enum Entry { Arm, ForceArm, Disarm, CommitAlarm, ClearAlarm, BlockAlarms, EntryCount };

    QAlarmSystemZoneAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QAlarmSystemZoneAction() override;

    QList<QAction*> menuActions() override;
    QAction* entry(Entry which) const { return m_entries[which]; }

public slots:
    void menuExec() override;
    void aboutToShowMenu() override;
    void onMenuTriggered(QAction* entry) override;
    void changeIcon() override;

private:
    void updateConnection() override;
    void updateState() override;
    void updateText() override;

    IfAlarmSystemZone* m_zone = nullptr;
    QAction* m_entries[EntryCount] = {};
};

// One sensor of an alarm panel: the icon shows its state (blinking in alarm, trouble or fire), the
// text a measured temperature; the menu blocks its alarms for a while or for good, or lifts that.
class QAlarmSystemSensorAction : public QAlarmSystemItemAction
{
    Q_OBJECT
    Q_INTERFACES(ActionWithMenuInterface)

public:
    enum Entry { Information, TemporaryBlock, DisableBlockade, PermanentBlock, EntryCount };

    QAlarmSystemSensorAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QAlarmSystemSensorAction() override;

    QList<QAction*> menuActions() override;
    QAction* entry(Entry which) const { return m_entries[which]; }

public slots:
    void changeIcon() override;
    void menuExec() override;
    void aboutToShowMenu() override;
    void onMenuTriggered(QAction* entry) override;
    void updateConfiguration();

private:
    void updateConnection() override;
    void updateState() override;
    void updateText() override;
    int flags() const;

    IfAlarmSystemSensor* m_sensor = nullptr;
    QAction* m_entries[EntryCount] = {};
};
