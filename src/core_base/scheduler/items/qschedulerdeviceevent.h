#pragma once

#include "interfaces/ifschedulerevent.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

class IfApp;
class IfNotify;
class IfSchedulerTask;
class IfSettings;
class IfTaskScheduler;

// What the events that watch one engine object (an output, an input, a video channel, a device)
// share: the item's own settings group, the subscription to the object's notifications queued on the
// item's scheduler, the delayed activation held in one task, and the reports to the task. Everything
// runs on that one scheduler, so there is no lock.
class QSchedulerDeviceEvent : public IfSchedulerEvent
{
public:
    ~QSchedulerDeviceEvent() override;
    QSchedulerDeviceEvent(const QSchedulerDeviceEvent&) = delete;
    QSchedulerDeviceEvent& operator=(const QSchedulerDeviceEvent&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString id() const override { return m_id; }
    bool isActive() const override { return m_active; }

protected:
    QSchedulerDeviceEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler,
        const QString& itemId);

    // Runs when the armed delay has passed.
    virtual void activated() = 0;
    // Runs, on the item's scheduler, for every notification of the subscribed source.
    virtual void notified() = 0;

    QVariant setting(const QString& key, const QVariant& defaultValue) const;
    // Writes the keys to the item's group and syncs it.
    // Stores the values before the event takes them (schedulerStore): false, the command refused.
    bool store(const QVariantHash& values, IfCmdBase* command);
    // Writes the values after the event took them; a failed write is only reported.
    void store(const QVariantHash& values);
    // The seconds an activation time is kept as.
    static int storedSeconds(int seconds);

    // The named object as interface I with one reference; null for an empty name or when no object of
    // that name offers I.
    template <class I> QIfPtr<I> lookup(const QString& name) const
    {
        I* found = nullptr;
        if (!lookupObject(name, I::IID, reinterpret_cast<void**>(&found)) || !found)
            return QIfPtr<I>();
        return QIfPtr<I>::adopt(found);
    }

    // Replaces the subscription by one to source; a missing source leaves the item without one.
    void subscribe(IfNotify* source);

    // Cancels a pending activation and schedules a new one after the activation time.
    void arm();
    void disarm() { m_timer.cancel(); }
    // Becomes active and tells the task: first the state, then the firing with its values.
    void fire(const QEventParameters& parameters);
    // Leaves the active state at once and tells the task; nothing when not active.
    void end();
    // No pending activation and no subscription; what the destructors do before they let their object
    // go (the task is not told: it may be the one destroying the item).
    void stopWatching();
    // What every Set does first: stopWatching, and an active state ended with the task told, so that
    // the task never stays active on an item that can no longer end it.
    void detach();

    // The display name of a channel object; the object name where the device manager does not know it.
    QString channelTitle(const QString& objectName) const;
    int activationSeconds() const;
    void setActivationSeconds(int seconds);

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    qint64 m_activationTime = 0; // milliseconds
    bool m_active = false;
    const QString m_id;

private:
    bool lookupObject(const QString& name, const QGuid& iid, void** out) const;
    void delayElapsed() { activated(); }
    void sourceNotified() { notified(); }

    QCoreCallback m_callback;
    QCoreTask m_timer;
};
