#pragma once

#include "scheduler/items/qschedulerpluginitem.h"
#include "interfaces/ifschedulerevent.h"
#include "pos/qposmessages.h"
#include "callbacks/qcorecallback.h"
#include "scheduler/items/qscheduleritemwaits.h"

#include <QtCore/QCoreApplication>

class IfApp;
class IfMsg;
class IfObjectProxy;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// The scheduler event "POS event": fires its task once for every point-of-sale notification of one
// device's POS manager ("object.pos.manager" of the device) that passes the filters (terminal, article
// name, event type, price range). It has no lasting state and is not offered as a condition.
class QPosSchedulerEvent final : public QSchedulerPluginItem<IfSchedulerEvent>
{
    Q_DECLARE_TR_FUNCTIONS(QPosSchedulerEvent)

public:
    QPosSchedulerEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QPosSchedulerEvent() override;

    QString description() const override;
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

    // Whether an event passes the configured filters.
    bool matches(const QPosEventInfo& event) const;
    // How long a Get waits for the POS manager's event types (60000 ms).
    void setCommandTimeout(qint64 msec) { m_commandTimeout = msec; }

private:
    void setDeviceId(const QString& deviceId);
    void onMessage(IfMsg* message);
    void setConfig(IfCmdBase* command);
    void getConfig(IfCmdBase* command);
    QStringList posList(const QString& deviceId) const;
    // The POS manager of a device with one reference; null when the registry has none.
    QIfPtr<IfObjectProxy> manager(const QString& deviceId) const;

    IfSchedulerTask* const m_task;
    QIfPtr<IfObjectProxy> m_manager;
    QCoreCallback m_callbacks;
    QString m_deviceId;
    bool m_deviceSet = false;
    qint64 m_posId = -1;
    qint32 m_maxPrice = 0;
    qint32 m_minPrice = 0;
    QString m_name;
    qint32 m_eventType = -1;
    qint64 m_commandTimeout = 60000;
    QSchedulerItemWaits m_waits;
};

// Adds the category "Pos" and the event type "PosSchedulerEvent"; the result of the type's registration.
bool registerPosSchedulerEvent(IfApp* app);
