#pragma once

#include "callbacks/qcorecallback.h"
#include "dvrevents/qdvreventsmessages.h"
#include "interfaces/ifschedulerevent.h"
#include "texts/qeventparams.h"

#include <functional>

class IfApp;
class IfMsg;
class IfObjectProxy;
class IfSchedulerTask;
class IfSettings;
class IfTaskQueue;
class IfTaskScheduler;

// What the scheduler events that fire on a server's event feed share (the server event and the Bolid
// event): the subscription, the task parameters of an event, their texts and the description.

// One device's "object.events", followed on the queue: each DvrEventNotify whose event has a time
// (time1 above 0) goes to the handler; other messages are passed over.
class QSchedulerDvrEventFeed
{
public:
    using Handler = std::function<void(const QDvrEvent& event)>;

    QSchedulerDvrEventFeed(IfApp* app, IfTaskQueue* queue, Handler handler);
    ~QSchedulerDvrEventFeed();
    QSchedulerDvrEventFeed(const QSchedulerDvrEventFeed&) = delete;
    QSchedulerDvrEventFeed& operator=(const QSchedulerDvrEventFeed&) = delete;

    // Nothing for an empty id or a device without the events object. Called while unsubscribed.
    void subscribe(const QString& deviceId);
    void unsubscribe();

private:
    void onMessage(IfMsg* message);

    IfApp* const m_app;
    const Handler m_handler;
    QCoreCallback m_callbacks;
    IfObjectProxy* m_proxy = nullptr; // one reference held while subscribed
};

// The task parameters of an event: the standard ones of deviceId and the event's source, the source's
// name where the event has one, and the event's severity, user, type and message (an empty message
// named by the type).
QEventParameters schedulerDvrEventParameters(IfApp* app, const QString& deviceId, const QDvrEvent& event);

// The texts of the parameters above, translated in the event's context.
QEventParameterTexts schedulerDvrEventParameterTexts(const char* context);

// One event kind's descriptions, translated in its context.
struct QSchedulerDvrEventTexts
{
    const char* context;
    const char* unconfigured; // no device
    const char* typed; // %1: the type's name
    const char* severities[4]; // report, normal, warning, critical
    const char* other;
};

// The item not configured without a device, else by the filter's type where it has a name, else by
// its severity.
QString schedulerDvrEventDescription(
    const QSchedulerDvrEventTexts& texts, const QString& deviceId, int type, int severity);

// The base of those events: the item's identity, its settings (one reference held), the feed of the
// watched device and the parameters it fires with. They only fire, so they are never active.
class QSchedulerDvrEventItem : public IfSchedulerEvent
{
public:
    ~QSchedulerDvrEventItem() override;
    QSchedulerDvrEventItem(const QSchedulerDvrEventItem&) = delete;
    QSchedulerDvrEventItem& operator=(const QSchedulerDvrEventItem&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    bool isActive() const override { return false; }
    QEventParameterTexts parameters() const override;

protected:
    // The feed hands each event to handler; texts lives as long as the program.
    QSchedulerDvrEventItem(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
        IfTaskScheduler* scheduler, const QString& itemId, const QSchedulerDvrEventTexts& texts,
        QSchedulerDvrEventFeed::Handler handler);

    // The description of the watched device's filter by its type or severity.
    QString describe(int type, int severity) const;
    // Tells the task of an event that passed the filter, with deviceId's parameters.
    void fire(const QString& deviceId, const QDvrEvent& event);

    IfApp* const m_app;
    IfSchedulerTask* const m_task;
    IfSettings* const m_settings;
    // Subclasses unsubscribe first in their destructors, while their filter still stands.
    QSchedulerDvrEventFeed m_feed;
    const QString m_id;
    QString m_deviceId;

private:
    const QSchedulerDvrEventTexts& m_texts;
};
