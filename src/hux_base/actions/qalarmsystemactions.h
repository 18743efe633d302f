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
class QCoreCallback;

// Runs a panel command the operator chose: waits for it behind the wait dialog and logs its result.
using QPanelCommandRunner = std::function<bool(IfCmd* cmd)>;

// One zone of an alarm panel: the icon shows arming and the alarm state (blinking in alarm); the
// menu arms, force-arms or disarms, commits or clears an alarm and blocks the zone's alarms.
class QAlarmSystemZoneAction : public QAction, public ActionWithMenuInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionWithMenuInterface)

public:
    static constexpr int BlinkInterval = 500;
    enum Entry { Arm, ForceArm, Disarm, CommitAlarm, ClearAlarm, BlockAlarms, EntryCount };

    QAlarmSystemZoneAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QAlarmSystemZoneAction() override;

    QList<QAction*> menuActions() override;
    QAction* entry(Entry which) const { return m_entries[which]; }
    bool isBlinking() const { return m_timer.isActive(); }
    void setCommandRunner(QPanelCommandRunner runner) { m_run = std::move(runner); }

public slots:
    void menuExec();
    void aboutToShowMenu();
    void onMenuTriggered(QAction* entry);
    // One blink step; the timer calls it, tests call it in its place.
    void changeIcon();

private:
    void updateConnection();
    void updateState();
    void updateText();

    HuxInterface* m_app;
    QString m_name;
    IfAlarmSystemZone* m_zone = nullptr;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QTimer m_timer;
    bool m_blinkPhase = false;
    QMenu m_menu;
    QAction* m_entries[EntryCount] = {};
    QPanelCommandRunner m_run;
};

// One sensor of an alarm panel: the icon shows its state (blinking in alarm, trouble or fire), the
// text a measured temperature; the menu blocks its alarms for a while or for good, or lifts that.
class QAlarmSystemSensorAction : public QAction, public ActionWithMenuInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionWithMenuInterface)

public:
    static constexpr int BlinkInterval = 500;
    enum Entry { Information, TemporaryBlock, DisableBlockade, PermanentBlock, EntryCount };

    QAlarmSystemSensorAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QAlarmSystemSensorAction() override;

    QList<QAction*> menuActions() override;
    QAction* entry(Entry which) const { return m_entries[which]; }
    bool isBlinking() const { return m_timer.isActive(); }
    void setCommandRunner(QPanelCommandRunner runner) { m_run = std::move(runner); }

public slots:
    void changeIcon();
    void menuExec();
    void aboutToShowMenu();
    void onMenuTriggered(QAction* entry);
    void updateConfiguration();

private:
    void updateConnection();
    void updateState();
    void updateText();
    int flags() const;

    HuxInterface* m_app;
    QString m_name;
    IfAlarmSystemSensor* m_sensor = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QAction* m_entries[EntryCount] = {};
    QMenu m_menu;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QTimer m_timer;
    bool m_blinkPhase = false;
    QPanelCommandRunner m_run;
};
