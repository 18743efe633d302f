#include "qbolidschedulerevent.h"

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

const QString EventsObject = QStringLiteral("object.events");
const QString CentralServer = QStringLiteral("centralServer");

const QSchedulerDvrEventTexts Texts = {
    "QBolidSchedulerEvent",
    QT_TRANSLATE_NOOP("QBolidSchedulerEvent", "BOLID event (item not configured)"),
    QT_TRANSLATE_NOOP("QBolidSchedulerEvent", "BOLID event: %1"),
    {
        QT_TRANSLATE_NOOP("QBolidSchedulerEvent", "BOLID report received"),
        QT_TRANSLATE_NOOP("QBolidSchedulerEvent", "BOLID normal event received"),
        QT_TRANSLATE_NOOP("QBolidSchedulerEvent", "BOLID warning received"),
        QT_TRANSLATE_NOOP("QBolidSchedulerEvent", "BOLID critical event received"),
    },
    QT_TRANSLATE_NOOP("QBolidSchedulerEvent", "BOLID event received"),
};

} // namespace

QBolidSchedulerEvent::QBolidSchedulerEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDvrEventItem(
        app, task, settings, scheduler, itemId, Texts, [this](const QDvrEvent& event) { onDvrEvent(event); })
{
    loadSettings();
    m_feed.subscribe(m_deviceId);
}

QBolidSchedulerEvent::~QBolidSchedulerEvent() { m_feed.unsubscribe(); }

void QBolidSchedulerEvent::loadSettings()
{
    if (!m_settings)
        return;
    const auto text = [this](const char* key) { return m_settings->value(QLatin1String(key), QString()).toString(); };
    m_deviceId = text("deviceId");
    m_filter.type = m_settings->value(QStringLiteral("type"), 0).toInt();
    m_filter.severity = m_settings->value(QStringLiteral("severity"), -1).toInt();
    m_filter.source = m_settings->value(QStringLiteral("source"), -1).toInt();
    m_filter.user = text("user");
    m_filter.dvrId = text("dvrId");
    m_filter.messageCode = text("messageCode");
    m_messageText = text("messageText");
    m_filter.addrElement = text("addrElement");
    m_filter.addrDevice = text("addrDevice");
    m_filter.addrPult = text("addrPult");
    m_filter.addrPort = text("addrPort");
    // Used as read; a broken rule is only reported.
    Q_ASSERTL(m_deviceId == "centralServer" || m_deviceId == m_dvrId);
}

bool QBolidSchedulerEvent::saveSettings(IfCmdBase* command)
{
    Q_ASSERTL(m_deviceId == "centralServer" || m_deviceId == m_dvrId);
    return schedulerStore(m_settings,
        { { QStringLiteral("deviceId"), m_deviceId }, { QStringLiteral("type"), int(m_filter.type) },
            { QStringLiteral("source"), int(m_filter.source) }, { QStringLiteral("severity"), int(m_filter.severity) },
            { QStringLiteral("user"), m_filter.user }, { QStringLiteral("dvrId"), m_filter.dvrId },
            { QStringLiteral("messageCode"), m_filter.messageCode }, { QStringLiteral("messageText"), m_messageText },
            { QStringLiteral("addrElement"), m_filter.addrElement },
            { QStringLiteral("addrDevice"), m_filter.addrDevice }, { QStringLiteral("addrPult"), m_filter.addrPult },
            { QStringLiteral("addrPort"), m_filter.addrPort } },
        command);
}

void QBolidSchedulerEvent::onDvrEvent(const QDvrEvent& event)
{
    if (bolidEventMatches(m_filter, event))
        fire(m_deviceId, event);
}

QString QBolidSchedulerEvent::description() const { return describe(m_filter.type, m_filter.severity); }

void QBolidSchedulerEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfBolidSetSchedulerEvent> set = schedulerCommandAs<IfBolidSetSchedulerEvent>(command)) {
        m_feed.unsubscribe();
        const QBolidSetSchedulerEventReq& req = set->req();
        const QString deviceBefore = m_deviceId;
        const QBolidFilter filterBefore = m_filter;
        const QString textBefore = m_messageText;
        m_deviceId = req.deviceId;
        m_filter.type = req.type;
        m_filter.severity = req.severity;
        m_filter.source = req.source;
        m_filter.user = req.user;
        m_filter.dvrId = req.dvrId;
        m_filter.messageCode = req.messageCode;
        m_messageText = req.messageText;
        m_filter.addrElement = req.addrElement;
        m_filter.addrDevice = req.addrDevice;
        m_filter.addrPult = req.addrPult;
        m_filter.addrPort = req.addrPort;
        // One its file cannot keep is refused with the event as it was, on the device it watched.
        if (!saveSettings(set.get())) {
            m_deviceId = deviceBefore;
            m_filter = filterBefore;
            m_messageText = textBefore;
            m_feed.subscribe(m_deviceId);
            return;
        }
        m_feed.subscribe(m_deviceId);
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfBolidGetSchedulerEvent> get = schedulerCommandAs<IfBolidGetSchedulerEvent>(command)) {
        QBolidGetSchedulerEventRes& res = get->res();
        res.dvrId = m_filter.dvrId;
        res.dvrList = dvrList();
        res.severity = m_filter.severity;
        res.source = m_filter.source;
        res.type = m_filter.type;
        res.user = m_filter.user;
        res.messageCode = m_filter.messageCode;
        res.messageText = m_messageText;
        res.addrElement = m_filter.addrElement;
        res.addrDevice = m_filter.addrDevice;
        res.addrPult = m_filter.addrPult;
        res.addrPort = m_filter.addrPort;
        get->setResult(true);
    }
}

QBolidDvrItem QBolidSchedulerEvent::serverEntry(const QString& deviceId) const
{
    QBolidDvrItem entry;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    IfDeviceInfo* found = nullptr;
    if (!devices || !devices->isDeviceEnabled(deviceId) || !devices->device(deviceId, &found) || !found)
        return entry;
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
    if (!device->configItemObjects().contains(QConfigItemInfo(EventsObject, deviceId).name()))
        return entry;
    entry.id = deviceId;
    entry.name = devices->deviceText(deviceId);
    return entry;
}

QList<QBolidDvrItem> QBolidSchedulerEvent::childDevices(const QString& deviceId) const
{
    QList<QBolidDvrItem> list;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (!devices)
        return list;
    for (const QString& child : devices->children(deviceId)) {
        QBolidDvrItem entry;
        entry.id = child;
        entry.name = devices->deviceText(child);
        list << entry;
    }
    return list;
}

QList<QBolidDvrItem> QBolidSchedulerEvent::dvrList() const
{
    QList<QBolidDvrItem> list;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (!devices)
        return list;
    IfDvrController* controller = nullptr;
    IfPluginManager* plugins = m_app->plugins();
    const bool found = plugins
        && plugins->object(QStringLiteral("DvrController"), IfDvrController::IID, reinterpret_cast<void**>(&controller))
        && controller;
    if (!found || controller->isLocalSource() || !controller->isConnected()) {
        for (const QString& id : devices->enabledDevices()) {
            const QBolidDvrItem entry = serverEntry(id);
            if (!entry.id.isEmpty())
                list << entry;
        }
        return list;
    }
    const QBolidDvrItem info = serverEntry(CentralServer);
    Q_ASSERTL(!info.id.isEmpty());
    list << info;
    list << childDevices(CentralServer);
    for (const QString& dvrId : controller->serverIds()) {
        const QDvrInfo server = controller->server(dvrId);
        if (server.type != 0)
            continue;
        QBolidDvrItem entry;
        entry.id = server.dvrId;
        entry.name = server.name;
        list << entry;
        list << childDevices(dvrId);
    }
    if (list.size() > 1) {
        QBolidDvrItem all;
        all.name = tr("All");
        list.prepend(all);
    }
    return list;
}

bool registerBolidSchedulerEvent(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    items->addCategory(QStringLiteral("BOLID"), QBolidSchedulerEvent::tr("BOLID"));
    return items->addEventFactory(QStringLiteral("BOLID"), QStringLiteral("BolidSchedulerEvent"),
        new QSchedulerEventFactory1<QBolidSchedulerEvent, IfBolidSetSchedulerEvent, IfBolidGetSchedulerEvent>(app,
            QBolidSchedulerEvent::tr("Bolid event"), QStringLiteral("server"),
            QStringLiteral("BolidSchedulerEventConfig"), SchedulerItemEvent));
}
