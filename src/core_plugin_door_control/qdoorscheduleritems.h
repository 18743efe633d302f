#pragma once

#include "scheduler/items/qschedulerpluginitem.h"
#include "door/qdoormessages.h"
#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifschedulerevent.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "scheduler/items/qscheduleritemwaits.h"

#include <QtCore/QHash>

class IfApp;
class IfMsg;
class IfObjectProxy;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// The scheduler event "Access control event": fires for every door notification ("object.doors.events"
// of the devices that carry the door controllers) that passes its filters.
class QDoorSchedulerEvent final : public QSchedulerPluginItem<IfSchedulerEvent>
{
public:
    QDoorSchedulerEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QDoorSchedulerEvent() override;

    QString description() const override;
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

    bool matches(const QDoorEvent& event) const;
    bool isConfigured() const;
    QStringList watchedDevices() const { return m_proxies.keys(); }
    void setCommandTimeout(qint64 msec) { m_commandTimeout = msec; }

private:
    void subscribe();
    void subscribeDevice(const QString& deviceId);
    void unsubscribe();
    void onDoorEvent(IfMsg* message);
    // Asks the next device of the list for its doors and users; completes get after the last.
    void addShortInfo(const QIfPtr<IfDoorGetSchedulerEvent>& get, QStringList devices);

    IfSchedulerTask* const m_task;
    QHash<QString, IfObjectProxy*> m_proxies; // one reference each
    QCoreCallback m_callbacks;
    QString m_deviceId;
    qint32 m_doorNumber = -1;
    QString m_cardNo;
    qint64 m_userId = 0;
    qint32 m_type = -1;
    qint32 m_state = -1;
    qint32 m_direction = 0;
    qint64 m_commandTimeout = 60000;
    QSchedulerItemWaits m_waits;
};

// The scheduler action "Change door state": sets a door's mode and, unless persistent, a second mode
// after a delay.
class QSchedulerDoorAction final : public QSchedulerPluginItem<IfSchedulerAction>
{
public:
    QSchedulerDoorAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QSchedulerDoorAction() override;

    QString description() const override;
    void start() override;
    void stop() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

    bool isConfigured() const;

private:
    void setDoorMode(int mode);
    void restoreState();

    QCoreTask m_restore;
    QString m_doorName;
    QString m_doorObject;
    qint32 m_doorState = 0;
    qint32 m_doorStateAfter = 0;
    bool m_persist = false;
    qint64 m_delayTime = 0; // ms
};

bool registerDoorSchedulerEvent(IfApp* app);
bool registerSchedulerDoorAction(IfApp* app);
