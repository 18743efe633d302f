#include "qdvrschedulerevent.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/qschedulereventfactory.h"
#include "texts/qeventtexts.h"

namespace {

const QString kDeviceId = QStringLiteral("deviceId");
const QString kType = QStringLiteral("type");
const QString kSource = QStringLiteral("source");
const QString kSeverity = QStringLiteral("severity");
const QString kUser = QStringLiteral("user");
const QString kDvrId = QStringLiteral("dvrId");
const QString kMessage = QStringLiteral("message");
const QString kEvents = QStringLiteral("object.events");

const QSchedulerDvrEventTexts Texts = {
    "QDvrSchedulerEvent",
    QT_TRANSLATE_NOOP("QDvrSchedulerEvent", "DVR event (item not configured)"),
    QT_TRANSLATE_NOOP("QDvrSchedulerEvent", "DVR event: %1"),
    {
        QT_TRANSLATE_NOOP("QDvrSchedulerEvent", "DVR report received"),
        QT_TRANSLATE_NOOP("QDvrSchedulerEvent", "DVR normal event received"),
        QT_TRANSLATE_NOOP("QDvrSchedulerEvent", "DVR warning received"),
        QT_TRANSLATE_NOOP("QDvrSchedulerEvent", "DVR critical event received"),
    },
    QT_TRANSLATE_NOOP("QDvrSchedulerEvent", "DVR event received"),
};

} // namespace

// The parent of a sub-device id ("subdevice.<part>.<parent>"); the id itself names no parent.
namespace QCoreUtils {
static QString parentId(const QString& id) { return isSubdevice(id) ? subdeviceParent(id) : QString(); }
} // namespace QCoreUtils

QDvrSchedulerEvent::QDvrSchedulerEvent(
    IfApp* app, IfSchedulerTask* sink, IfSettings* settings, IfTaskScheduler* queue, const QString& itemId)
    : QSchedulerDvrEventItem(
        app, sink, settings, queue, itemId, Texts, [this](const QDvrEvent& event) { onEvent(event); })
{
    load();
    m_feed.subscribe(m_deviceId);
}

QDvrSchedulerEvent::~QDvrSchedulerEvent() { m_feed.unsubscribe(); }

void QDvrSchedulerEvent::load()
{
    if (!m_settings)
        return;
    m_deviceId = m_settings->value(kDeviceId, QString()).toString();
    m_type = m_settings->value(kType, 0).toInt();
    m_source = m_settings->value(kSource, -1).toInt();
    m_severity = m_settings->value(kSeverity, -1).toInt();
    m_user = m_settings->value(kUser, QString()).toString();
    m_dvrId = m_settings->value(kDvrId, QString()).toString();
    m_message = m_settings->value(kMessage, QString()).toString();
    // Kept as stored: a broken rule is only reported.
    if (!m_deviceId.isEmpty())
        Q_ASSERTL(m_deviceId == "centralServer" || m_deviceId == m_dvrId || QCoreUtils::parentId(m_dvrId) == m_deviceId);
}

bool QDvrSchedulerEvent::store(IfCmdBase* command)
{
    return schedulerStoreInOrder(m_settings,
        { { kDeviceId, m_deviceId }, { kType, m_type }, { kSource, m_source }, { kSeverity, m_severity },
            { kUser, m_user }, { kDvrId, m_dvrId }, { kMessage, m_message } },
        command);
}

bool QDvrSchedulerEvent::matches(const QDvrEvent& event) const
{
    if (m_source >= 0 && event.source != m_source)
        return false;
    if (m_severity >= 0 && event.severity != m_severity)
        return false;
    if (m_type > 0 && event.type != m_type)
        return false;
    // The local recording server's events pass every server filter.
    if (!m_dvrId.isEmpty() && event.dvrId != m_dvrId && event.dvrId != QLatin1String("kols"))
        return false;
    if (!m_user.isEmpty() && event.user != m_user)
        return false;
    if (!m_message.isEmpty() && !event.message.contains(m_message, Qt::CaseInsensitive))
        return false;
    return true;
}

void QDvrSchedulerEvent::onEvent(const QDvrEvent& event)
{
    if (matches(event))
        fire(m_dvrId.isEmpty() ? m_deviceId : m_dvrId, event);
}

QString QDvrSchedulerEvent::description() const { return describe(m_type, m_severity); }

void QDvrSchedulerEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfDvrSetSchedulerEvent> setCmd = schedulerCommandAs<IfDvrSetSchedulerEvent>(command)) {
        m_feed.unsubscribe();
        const QDvrSetSchedulerEventReq& req = setCmd->req();
        const QString deviceBefore = m_deviceId;
        const qint32 typeBefore = m_type, severityBefore = m_severity, sourceBefore = m_source;
        const QString userBefore = m_user, dvrBefore = m_dvrId, messageBefore = m_message;
        // A registered sub-device is watched through its parent, which carries the events object.
        IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
        m_deviceId = req.deviceId;
        if (devices && isSubdevice(req.deviceId) && !devices->subdeviceId(req.deviceId).isEmpty())
            m_deviceId = subdeviceParent(req.deviceId);
        m_type = req.type;
        m_severity = req.severity;
        m_source = req.source;
        m_user = req.user;
        m_dvrId = req.dvrId;
        m_message = req.message;
        // One its file cannot keep is refused with the event as it was, on the device it watched.
        if (!store(setCmd.get())) {
            m_deviceId = deviceBefore;
            m_type = typeBefore;
            m_severity = severityBefore;
            m_source = sourceBefore;
            m_user = userBefore;
            m_dvrId = dvrBefore;
            m_message = messageBefore;
            m_feed.subscribe(m_deviceId);
            return;
        }
        m_feed.subscribe(m_deviceId);
        setCmd->setResult(true);
        return;
    }
    if (const QIfPtr<IfDvrGetSchedulerEvent> getCmd = schedulerCommandAs<IfDvrGetSchedulerEvent>(command)) {
        QDvrGetSchedulerEventRes& res = getCmd->res();
        res.dvrId = m_dvrId;
        res.dvrList = deviceChoices();
        res.severity = m_severity;
        res.source = m_source;
        res.type = m_type;
        res.user = m_user;
        res.message = m_message;
        getCmd->setResult(true);
    }
}

QList<QDvrListItem> QDvrSchedulerEvent::deviceChoices() const
{
    QList<QDvrListItem> items;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (!devices)
        return items;
    const auto item = [devices](const QString& id, const QString& name) {
        QDvrListItem entry;
        entry.id = id;
        entry.name = name.isEmpty() ? devices->deviceText(id) : name;
        return entry;
    };
    IfDvrController* controller = nullptr;
    IfPluginManager* plugins = m_app->plugins();
    if (plugins && plugins->object(QStringLiteral("DvrController"), IfDvrController::IID,
                       reinterpret_cast<void**>(&controller))
        && controller && !controller->isLocalSource()) {
        const QString source = controller->sourceId();
        items << item(source, QString());
        for (const QString& child : devices->children(source))
            items << item(child, QString());
        for (const QString& dvrId : controller->serverIds()) {
            const QDvrInfo server = controller->server(dvrId);
            if (server.type != 0)
                continue;
            items << item(dvrId, server.name);
            for (const QString& child : devices->children(dvrId))
                items << item(child, QString());
        }
        if (items.size() > 1)
            items.prepend(item(QString(), tr("All")));
        return items;
    }
    const QStringList available = devices->enabledDevices();
    const auto reportsEvents = [devices](const QString& id) {
        IfDeviceInfo* found = nullptr;
        if (!devices->isDeviceEnabled(id) || !devices->device(id, &found) || !found)
            return false;
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
        return device->configItemObjects().contains(QConfigItemInfo(kEvents, id).name());
    };
    for (const QString& id : available) {
        const bool qualifies = isSubdevice(id) ? reportsEvents(subdeviceParent(id)) : reportsEvents(id);
        if (qualifies)
            items << item(id, QString());
    }
    return items;
}

bool registerDvrSchedulerEvent(IfApp* app)
{
    IfSchedulerItemFactory* registry = app ? app->schedulerItems() : nullptr;
    if (!registry)
        return false;
    registry->addCategory(QStringLiteral("DVR"), QDvrSchedulerEvent::tr("DVR"));
    return registry->addEventFactory(QStringLiteral("DVR"), QStringLiteral("DvrSchedulerEvent"),
        new QSchedulerEventFactory1<QDvrSchedulerEvent, IfDvrSetSchedulerEvent, IfDvrGetSchedulerEvent>(
            app, QDvrSchedulerEvent::tr("DVR event"), QStringLiteral("server"),
            QStringLiteral("DvrSchedulerEventConfig"), SchedulerItemEvent));
}
