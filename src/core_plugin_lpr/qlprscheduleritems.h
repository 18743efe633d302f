#pragma once

#include "scheduler/items/qschedulerpluginitem.h"
#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifschedulerevent.h"
#include "lpr/qlprmessages.h"
#include "callbacks/qcorecallback.h"
#include "devices/qlprlinkedevent.h"

#include <QtCore/QCoreApplication>

#include <memory>

class IfApp;
class IfMsg;
class IfObjectProxy;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// The scheduler event "LPR event": fires for every recognised plate of one device ("object.lpr" of
// the device) that passes the filters, with the plate and the relative names of its images.
class QLprSchedulerEvent final : public QSchedulerPluginItem<IfSchedulerEvent>
{
public:
    QLprSchedulerEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QLprSchedulerEvent() override;

    QString description() const override;
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override;
    void processCommand(IfCmdBase* command) override;

    bool matches(const QLprEvent& event) const;

    // The folder the image parameters are relative to (process-wide, empty by default).
    static void setSnapshotBasePath(const QString& path);
    static QString snapshotBasePath();

private:
    void setDeviceId(const QString& deviceId);
    void onLprEvent(IfMsg* message);

    IfSchedulerTask* const m_task;
    IfObjectProxy* m_proxy = nullptr; // one reference held while subscribed
    QCoreCallback m_callbacks;
    QString m_deviceId;
    qint32 m_source = 0;
    QString m_licenceNo;
    qint32 m_direction = 0;
    qint64 m_owner = 0;
    qint32 m_status = 0;
};

// The scheduler action "Activate LPR": plate detection of one camera is on while the task's actions
// run; when an event fires it asks the plate engine to link that event to the next vehicle, and
// writes the plate back into a point-of-sale transaction that asked for it.
class QLprSchedulerAction final : public QSchedulerPluginItem<IfSchedulerAction>, public QLprLinkedEvent::Handler
{
public:
    QLprSchedulerAction(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);
    ~QLprSchedulerAction() override;

    QString description() const override;
    void start() override { setDetectionActive(m_channel, true); }
    void stop() override { setDetectionActive(m_channel, false); }
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

    void lprLinkedEventFinished(IfLprGetLinkedEvent* cmd) override;

private:
    void connectConfigObject();
    void createLinkedEvent();
    void setDetectionActive(int channel, bool active);

    IfTaskScheduler* const m_queue;
    IfObjectProxy* m_proxy = nullptr; // the device's "object.lpr.config"
    QString m_deviceId;
    qint32 m_channel = -1;
    std::unique_ptr<QLprLinkedEvent> m_linkedEvent;
};

// The cameras with plate recognition ("lpr" property of a video item), per device.
QList<QLprDeviceInfo> lprDevicesInfo(IfApp* app);

bool registerLprSchedulerEvent(IfApp* app);
bool registerLprSchedulerAction(IfApp* app);
