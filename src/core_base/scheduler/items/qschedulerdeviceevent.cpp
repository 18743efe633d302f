#include "scheduler/items/qschedulerdeviceevent.h"

#include "callbacks/qcorecallbackqueued.h"
#include "scheduler/items/qscheduleractionsupport.h"

#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"

QSchedulerDeviceEvent::QSchedulerDeviceEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_id(itemId)
    , m_callback(scheduler)
    , m_timer(scheduler)
{
    if (m_settings)
        m_settings->addRef();
}

QSchedulerDeviceEvent::~QSchedulerDeviceEvent()
{
    // Derived classes stop watching before they let their object go; this is the last guard.
    stopWatching();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerDeviceEvent::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerEvent, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QVariant QSchedulerDeviceEvent::setting(const QString& key, const QVariant& defaultValue) const
{
    return m_settings ? m_settings->value(key, defaultValue) : defaultValue;
}

void QSchedulerDeviceEvent::store(const QVariantHash& values)
{
    if (!m_settings)
        return;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_settings->setValue(it.key(), it.value());
    m_settings->sync();
}

bool QSchedulerDeviceEvent::store(const QVariantHash& values, IfCmdBase* command)
{
    return schedulerStore(m_settings, values, command);
}

int QSchedulerDeviceEvent::storedSeconds(int seconds) { return schedulerMsecToSeconds(schedulerSecondsToMsec(seconds)); }

bool QSchedulerDeviceEvent::lookupObject(const QString& name, const QGuid& iid, void** out) const
{
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    return !name.isEmpty() && objects && objects->object(name, iid, out);
}

void QSchedulerDeviceEvent::subscribe(IfNotify* source)
{
    m_callback.disconnectAll();
    if (source)
        m_callback.connectEmpty(source, this, &QSchedulerDeviceEvent::sourceNotified);
}

void QSchedulerDeviceEvent::arm()
{
    // set() cancels the held task first, so a run still waiting in the scheduler does nothing.
    m_timer.set(this, &QSchedulerDeviceEvent::delayElapsed);
    m_timer.schedule(m_activationTime);
}

void QSchedulerDeviceEvent::fire(const QEventParameters& parameters)
{
    m_active = true;
    if (!m_task)
        return;
    m_task->eventStateChanged(this);
    m_task->eventFired(this, parameters);
}

void QSchedulerDeviceEvent::end()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_task)
        m_task->eventStateChanged(this);
}

void QSchedulerDeviceEvent::stopWatching()
{
    m_timer.cancel();
    m_callback.disconnectAll();
}

void QSchedulerDeviceEvent::detach()
{
    stopWatching();
    end();
}

QString QSchedulerDeviceEvent::channelTitle(const QString& objectName) const
{
    const QString title = schedulerChannelTitle(m_app, objectName);
    return title.isEmpty() ? objectName : title;
}

int QSchedulerDeviceEvent::activationSeconds() const { return schedulerMsecToSeconds(m_activationTime); }

void QSchedulerDeviceEvent::setActivationSeconds(int seconds)
{
    m_activationTime = schedulerSecondsToMsec(seconds);
}
