#include "qposschedulerevent.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qeventparams.h"
#include "ifiomanager.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/qschedulereventfactory.h"

#include <QtCore/QBitArray>

namespace {

const QString DeviceKey = QStringLiteral("deviceId");
const QString PosKey = QStringLiteral("posId");
const QString MinKey = QStringLiteral("minPrice");
const QString MaxKey = QStringLiteral("maxPrice");
const QString NameKey = QStringLiteral("name");
const QString TypeKey = QStringLiteral("eventType");
const QString ManagerObject = QStringLiteral("object.pos.manager");

} // namespace

QPosSchedulerEvent::QPosSchedulerEvent(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPluginItem(app, settings, itemId)
    , m_task(task)
    , m_callbacks(scheduler)
    , m_waits(scheduler, app ? app->log() : nullptr)
{
    const auto value = [this](const QString& key, const QVariant& fallback) {
        return m_settings ? m_settings->value(key, fallback) : fallback;
    };
    setDeviceId(value(DeviceKey, QString()).toString());
    m_posId = value(PosKey, qint64(-1)).toLongLong();
    m_minPrice = value(MinKey, 0).toInt();
    m_maxPrice = value(MaxKey, 0).toInt();
    m_name = value(NameKey, QString()).toString();
    m_eventType = value(TypeKey, -1).toInt();
}

QPosSchedulerEvent::~QPosSchedulerEvent()
{
    m_callbacks.disconnectAll();
    m_manager.reset();
}

QIfPtr<IfObjectProxy> QPosSchedulerEvent::manager(const QString& deviceId) const
{
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (deviceId.isEmpty() || !objects || !objects->object(QConfigItemInfo(ManagerObject, deviceId).name(), &proxy)
        || !proxy)
        return QIfPtr<IfObjectProxy>();
    return QIfPtr<IfObjectProxy>::adopt(proxy);
}

void QPosSchedulerEvent::setDeviceId(const QString& deviceId)
{
    // The same id is not looked up again, even when its manager was missing.
    if (m_deviceSet && deviceId == m_deviceId)
        return;
    m_deviceSet = true;
    m_callbacks.disconnectAll();
    m_deviceId = deviceId;
    m_manager = manager(deviceId);
    if (m_manager)
        m_callbacks.connect(m_manager->messageNotify(), this, &QPosSchedulerEvent::onMessage);
}

bool QPosSchedulerEvent::matches(const QPosEventInfo& event) const
{
    if (m_posId != -1 && m_posId != event.posId)
        return false;
    if (!m_name.isEmpty() && !event.name.contains(m_name, Qt::CaseSensitive))
        return false;
    if (m_eventType != -1 && m_eventType != event.type)
        return false;
    if (event.totalPrice == 0)
        return m_minPrice <= 0 && m_maxPrice <= 0;
    return event.totalPrice >= m_minPrice && (m_maxPrice <= 0 || event.totalPrice <= m_maxPrice);
}

void QPosSchedulerEvent::onMessage(IfMsg* message)
{
    IfPosEventNotify* notify = nullptr;
    if (!message || !message->queryInterface(IfPosEventNotify::IID, reinterpret_cast<void**>(&notify)) || !notify)
        return;
    const QIfPtr<IfPosEventNotify> held = QIfPtr<IfPosEventNotify>::adopt(notify);
    const QPosEventNotifyData data = held->data();
    if (!matches(data.event))
        return;
    QEventParameters parameters = eventParameters(m_app, m_deviceId, QStringLiteral("pos"), data.event.posId);
    parameters.insert(QStringLiteral("PosText"), data.event.textOSD);
    parameters.insert(QStringLiteral("PosCashier"), data.event.cashierName);
    parameters.insert(QStringLiteral("PosLprCam"), data.lprCamera);
    parameters.insert(QStringLiteral("PosEventTime"), data.event.time);
    if (m_task)
        m_task->eventFired(this, parameters);
}

QString QPosSchedulerEvent::description() const
{
    return m_deviceId.isEmpty() ? tr("POS (item not configured)") : tr("POS event received");
}

QEventParameterTexts QPosSchedulerEvent::parameters() const
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(QStringLiteral("PosText"), QStringLiteral("POS text"));
    texts.insert(QStringLiteral("PosCashier"), QStringLiteral("POS cashier"));
    texts.insert(QStringLiteral("PosLprCam"), QStringLiteral("POS LPR camera"));
    return texts;
}

void QPosSchedulerEvent::processCommand(IfCmdBase* command)
{
    if (schedulerCommandAs<IfPosSetSchedulerEvent>(command))
        setConfig(command);
    else if (schedulerCommandAs<IfPosGetSchedulerEvent>(command))
        getConfig(command);
}

void QPosSchedulerEvent::setConfig(IfCmdBase* command)
{
    const QIfPtr<IfPosSetSchedulerEvent> set = schedulerCommandAs<IfPosSetSchedulerEvent>(command);
    const QSetPosSchedulerEventRequest& req = set->req();
    // Stored first: one its file cannot keep is refused with the event left as it was.
    if (!schedulerStore(m_settings,
            { { DeviceKey, req.deviceId }, { PosKey, req.posId }, { MinKey, int(req.minPrice) },
                { MaxKey, int(req.maxPrice) }, { NameKey, req.name }, { TypeKey, int(req.eventType) } },
            set.get()))
        return;
    m_posId = req.posId;
    m_minPrice = req.minPrice;
    m_maxPrice = req.maxPrice;
    m_name = req.name;
    m_eventType = req.eventType;
    setDeviceId(req.deviceId);
    set->setResult(true);
}

QStringList QPosSchedulerEvent::posList(const QString& deviceId) const
{
    QStringList list;
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    IfDeviceInfo* found = nullptr;
    if (!devices || !devices->enabledDevices().contains(deviceId) || !devices->device(deviceId, &found) || !found)
        return list;
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
    const QBitArray mask = device->mask(QStringLiteral("pos"));
    for (int i = 0; i < mask.size(); ++i)
        list << (mask.testBit(i) ? QStringLiteral("POS%1: %2").arg(i + 1).arg(
                                       devices->channelName(deviceId, QStringLiteral("pos"), i))
                                 : QString());
    return list;
}

void QPosSchedulerEvent::getConfig(IfCmdBase* command)
{
    const QIfPtr<IfPosGetSchedulerEvent> get = schedulerCommandAs<IfPosGetSchedulerEvent>(command);
    QGetPosSchedulerEventResponse& res = get->res();
    res.deviceId = m_deviceId;
    res.posId = m_posId;
    res.minPrice = m_minPrice;
    res.maxPrice = m_maxPrice;
    res.name = m_name;
    res.eventType = m_eventType;
    if (IfDeviceManager* devices = m_app ? m_app->devices() : nullptr) {
        for (const QString& id : devices->enabledDevices()) {
            IfDeviceInfo* found = nullptr;
            if (!devices->device(id, &found) || !found)
                continue;
            const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
            if (device->mask(QStringLiteral("pos")).count(true) == 0)
                continue;
            res.deviceNames << device->name();
            res.deviceIds << id;
        }
    }
    const QString infoDevice = get->req().infoDevice;
    if (infoDevice.isEmpty()) {
        get->setResult(true);
        return;
    }
    res.infoPosList = posList(infoDevice);
    const QIfPtr<IfObjectProxy> proxy = manager(infoDevice);
    IfPosGetEventTypes* types = nullptr;
    if (!proxy || !m_app->ioManager() || !m_app->ioManager()->create(&types) || !types) {
        get->setResult(true);
        return;
    }
    const QIfPtr<IfPosGetEventTypes> ask = QIfPtr<IfPosGetEventTypes>::adopt(types);
    // Completed from the answer, so that the item's thread is never blocked.
    m_waits.start(proxy.get(), ask.get(), get.get(), m_commandTimeout, [get](IfCmdBase* answer) {
        IfPosGetEventTypes* done = nullptr;
        if (answer && answer->isSuccess()
            && answer->queryInterface(IfPosGetEventTypes::IID, reinterpret_cast<void**>(&done)) && done) {
            get->res().infoPosEvents = done->res().eventNames;
            done->release();
        }
        get->setResult(true);
    });
}

bool registerPosSchedulerEvent(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    items->addCategory(QStringLiteral("Pos"), QPosSchedulerEvent::tr("POS"));
    return items->addEventFactory(QStringLiteral("Pos"), QStringLiteral("PosSchedulerEvent"),
        new QSchedulerEventFactory1<QPosSchedulerEvent, IfPosSetSchedulerEvent, IfPosGetSchedulerEvent>(app,
            QPosSchedulerEvent::tr("POS event"), QStringLiteral("pos"), QStringLiteral("PosSchedulerEventConfig"),
            SchedulerItemEvent));
}
