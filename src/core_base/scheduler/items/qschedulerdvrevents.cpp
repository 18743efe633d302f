#include "scheduler/items/qschedulerdvrevents.h"

#include "callbacks/qcorecallbackqueued.h"
#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "interfaces/iftask.h"
#include "texts/qeventtexts.h"

#include <QtCore/QCoreApplication>

QSchedulerDvrEventFeed::QSchedulerDvrEventFeed(IfApp* app, IfTaskQueue* queue, Handler handler)
    : m_app(app)
    , m_handler(std::move(handler))
    , m_callbacks(queue)
{
}

QSchedulerDvrEventFeed::~QSchedulerDvrEventFeed() { unsubscribe(); }

void QSchedulerDvrEventFeed::subscribe(const QString& deviceId)
{
    if (deviceId.isEmpty() || !m_app || !m_app->objects())
        return;
    IfObjectProxy* proxy = nullptr;
    if (!m_app->objects()->object(QConfigItemInfo(QStringLiteral("object.events"), deviceId).name(), &proxy)
        || !proxy)
        return;
    m_proxy = proxy;
    m_callbacks.connect(m_proxy->messageNotify(), this, &QSchedulerDvrEventFeed::onMessage);
}

void QSchedulerDvrEventFeed::unsubscribe()
{
    m_callbacks.disconnectAll();
    if (m_proxy)
        m_proxy->release();
    m_proxy = nullptr;
}

void QSchedulerDvrEventFeed::onMessage(IfMsg* message)
{
    IfDvrEventNotify* notify = nullptr;
    if (!message || !message->queryInterface(IfDvrEventNotify::IID, reinterpret_cast<void**>(&notify))
        || !notify)
        return;
    const QIfPtr<IfDvrEventNotify> held = QIfPtr<IfDvrEventNotify>::adopt(notify);
    const QDvrEvent event = held->data().event;
    if (event.time1 > 0 && m_handler)
        m_handler(event);
}

QEventParameters schedulerDvrEventParameters(IfApp* app, const QString& deviceId, const QDvrEvent& event)
{
    QEventParameters parameters = eventParameters(app, deviceId, event.sourceType, event.source);
    if (!event.sourceName.isEmpty())
        parameters.insert(QStringLiteral("SourceName"), event.sourceName);
    parameters.insert(QStringLiteral("DvrEventSeverity"), dvrEventSeverityName(event.severity));
    parameters.insert(QStringLiteral("DvrEventUser"), event.user);
    parameters.insert(QStringLiteral("DvrEventType"), dvrEventTypeName(event.type));
    parameters.insert(QStringLiteral("DvrEventMessage"),
        event.message.isEmpty() ? dvrEventTypeName(event.type) : event.message);
    return parameters;
}

QEventParameterTexts schedulerDvrEventParameterTexts(const char* context)
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(
        QStringLiteral("DvrEventMessage"), QCoreApplication::translate(context, "DVR event message"));
    texts.insert(
        QStringLiteral("DvrEventSeverity"), QCoreApplication::translate(context, "DVR event severity"));
    texts.insert(QStringLiteral("DvrEventUser"), QCoreApplication::translate(context, "DVR event user"));
    texts.insert(QStringLiteral("DvrEventType"), QCoreApplication::translate(context, "DVR event type"));
    return texts;
}

QString schedulerDvrEventDescription(
    const QSchedulerDvrEventTexts& texts, const QString& deviceId, int type, int severity)
{
    if (deviceId.isEmpty())
        return QCoreApplication::translate(texts.context, texts.unconfigured);
    const QString typeName = dvrEventTypeName(type);
    if (!typeName.isEmpty())
        return QCoreApplication::translate(texts.context, texts.typed).arg(typeName);
    if (severity >= 0 && severity < 4)
        return QCoreApplication::translate(texts.context, texts.severities[severity]);
    return QCoreApplication::translate(texts.context, texts.other);
}

QSchedulerDvrEventItem::QSchedulerDvrEventItem(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId, const QSchedulerDvrEventTexts& texts,
    QSchedulerDvrEventFeed::Handler handler)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_feed(app, scheduler, std::move(handler))
    , m_id(itemId)
    , m_texts(texts)
{
    if (m_settings)
        m_settings->addRef();
}

QSchedulerDvrEventItem::~QSchedulerDvrEventItem()
{
    m_feed.unsubscribe();
    if (m_settings)
        m_settings->release();
}

bool QSchedulerDvrEventItem::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerEvent, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QEventParameterTexts QSchedulerDvrEventItem::parameters() const
{
    return schedulerDvrEventParameterTexts(m_texts.context);
}

QString QSchedulerDvrEventItem::describe(int type, int severity) const
{
    return schedulerDvrEventDescription(m_texts, m_deviceId, type, severity);
}

void QSchedulerDvrEventItem::fire(const QString& deviceId, const QDvrEvent& event)
{
    if (m_task)
        m_task->eventFired(this, schedulerDvrEventParameters(m_app, deviceId, event));
}
