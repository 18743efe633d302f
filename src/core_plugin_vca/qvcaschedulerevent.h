#pragma once

#include "scheduler/items/qschedulerpluginitem.h"
#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifschedulerevent.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "scheduler/items/qscheduleritemwaits.h"
#include "vca/qvcamessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>

class IfApp;
class IfMsg;
class IfObjectProxy;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// The scheduler event "VCA event": fires for every matching analytics event of one device ("object.vca"
// of the device) that starts, and stays active while one of them is in progress, for at most
// maxDuration ms after its last start. Events in progress are keyed "type@source".
class QVcaSchedulerEvent final : public QSchedulerPluginItem<IfSchedulerEvent>
{
    Q_DECLARE_TR_FUNCTIONS(QVcaSchedulerEvent)

public:
    QVcaSchedulerEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QVcaSchedulerEvent() override;

    QString description() const override;
    bool isActive() const override { return m_active; }
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

    bool matches(const QVcaEvent& event) const;
    // The events in progress and their deadlines (ms since the epoch).
    QHash<QString, qint64> activeEvents() const { return m_activeEvents; }
    void setCommandTimeout(qint64 msec) { m_commandTimeout = msec; }

private:
    void setDeviceId(const QString& deviceId);
    void onVcaEvent(IfMsg* message);
    void addActiveEvent(const QVcaEvent& event);
    void removeActiveEvent(const QVcaEvent& event);
    void updateActive();
    void expireActiveEvents();

    IfSchedulerTask* const m_task;
    QIfPtr<IfObjectProxy> m_proxy;
    QCoreCallback m_callbacks;
    QCoreTask m_expiry;
    QString m_deviceId;
    QString m_type;
    QString m_rule;
    QString m_zone;
    QString m_class;
    qint64 m_source = -1;
    qint64 m_maxDuration = 60000;
    bool m_active = false;
    QHash<QString, qint64> m_activeEvents;
    qint64 m_commandTimeout = 60000;
    QSchedulerItemWaits m_waits;
};

// The scheduler event "Counter alarm": fires for every counter report of one device whose value
// passes the test (1 above, 2 below, 3 equal to the trigger value). It has no lasting state.
class QVcaCounterSchedulerEvent final : public QSchedulerPluginItem<IfSchedulerEvent>
{
    Q_DECLARE_TR_FUNCTIONS(QVcaCounterSchedulerEvent)

public:
    QVcaCounterSchedulerEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QVcaCounterSchedulerEvent() override;

    QString description() const override;
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;
    void setCommandTimeout(qint64 msec) { m_commandTimeout = msec; }

private:
    void setDeviceId(const QString& deviceId);
    void onVcaEvent(IfMsg* message);

    IfSchedulerTask* const m_task;
    QIfPtr<IfObjectProxy> m_proxy;
    QCoreCallback m_callbacks;
    QString m_deviceId;
    QString m_counterName;
    qint32 m_triggerValue = 0;
    qint32 m_triggerOp = 0;
    qint64 m_commandTimeout = 60000;
    QSchedulerItemWaits m_waits;
};

// The scheduler action "Change counter value": increments (1), decrements (-1) or resets (2147483647)
// one counter of a device ("object.vca.counters") each time its task runs for a fired event.
class QVcaCounterSchedulerAction final : public QSchedulerPluginItem<IfSchedulerAction>
{
    Q_DECLARE_TR_FUNCTIONS(QVcaCounterSchedulerAction)

public:
    QVcaCounterSchedulerAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId);
    ~QVcaCounterSchedulerAction() override;

    QString description() const override;
    void start() override { }
    void stop() override { }
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;
    void setCommandTimeout(qint64 msec) { m_commandTimeout = msec; }

private:
    void connectCounters();

    IfObjectProxy* m_proxy = nullptr; // one reference held while found
    QString m_deviceId;
    QString m_counterName;
    qint32 m_action = 0;
    qint64 m_commandTimeout = 60000;
    QSchedulerItemWaits m_waits;
};

// Each adds the category "Vca" (once) and its type; the result of the type's registration.
bool registerVcaSchedulerEvent(IfApp* app);
bool registerVcaCounterSchedulerEvent(IfApp* app);
bool registerVcaCounterSchedulerAction(IfApp* app);
