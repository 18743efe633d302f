#include "qlprscheduleritems.h"

#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "pos/qposmessages.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qeventparams.h"
#include "qlprsnapshotsmanager.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/qscheduleractionfactory.h"
#include "scheduler/qschedulereventfactory.h"

#include <QtCore/QBitArray>
#include <QtCore/QDateTime>
#include <QtCore/QMap>

#include <mutex>

namespace {

const QString Category = QStringLiteral("Lpr");

std::mutex& basePathLock()
{
    static std::mutex lock;
    return lock;
}
QString& basePath()
{
    static QString path;
    return path;
}

QString tr(const char* text) { return QCoreApplication::translate("QObject", text); }

} // namespace

// ---- event

void QLprSchedulerEvent::setSnapshotBasePath(const QString& path)
{
    std::lock_guard<std::mutex> lock(basePathLock());
    basePath() = path;
}

QString QLprSchedulerEvent::snapshotBasePath()
{
    std::lock_guard<std::mutex> lock(basePathLock());
    return basePath();
}

QLprSchedulerEvent::QLprSchedulerEvent(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPluginItem(app, settings, itemId)
    , m_task(task)
    , m_callbacks(scheduler)
{
    if (!m_settings)
        return;
    m_source = m_settings->value(QStringLiteral("source"), 0).toInt();
    m_licenceNo = m_settings->value(QStringLiteral("licenceNo"), QString()).toString();
    m_direction = m_settings->value(QStringLiteral("direction"), 0).toInt();
    m_owner = m_settings->value(QStringLiteral("owner"), qint64(0)).toLongLong();
    m_status = m_settings->value(QStringLiteral("status"), 0).toInt();
    setDeviceId(m_settings->value(QStringLiteral("deviceId"), QString()).toString());
}

QLprSchedulerEvent::~QLprSchedulerEvent()
{
    m_callbacks.disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

void QLprSchedulerEvent::setDeviceId(const QString& deviceId)
{
    if (!deviceId.isEmpty() && deviceId == m_deviceId)
        return;
    m_callbacks.disconnectAll();
    m_deviceId = deviceId;
    if (m_proxy)
        m_proxy->release();
    m_proxy = nullptr;
    if (deviceId.isEmpty() || !m_app || !m_app->objects())
        return;
    IfObjectProxy* proxy = nullptr;
    if (m_app->objects()->object(QConfigItemInfo(QStringLiteral("object.lpr"), deviceId).name(), &proxy) && proxy) {
        m_proxy = proxy;
        m_callbacks.connect(m_proxy->messageNotify(), this, &QLprSchedulerEvent::onLprEvent);
    }
}

bool QLprSchedulerEvent::matches(const QLprEvent& event) const
{
    if (m_source >= 0 && m_source != event.source)
        return false;
    if (!m_licenceNo.isEmpty() && !event.licenceNo.contains(m_licenceNo, Qt::CaseSensitive))
        return false;
    if (m_direction != 0 && m_direction != event.direction)
        return false;
    if (m_owner != 0 && m_owner != event.owner)
        return false;
    return m_status == -1 || (m_status == -2 && event.owner == 0) || m_status == event.status;
}

void QLprSchedulerEvent::onLprEvent(IfMsg* message)
{
    IfLprEventNotify* notify = nullptr;
    if (!message || !message->queryInterface(IfLprEventNotify::IID, reinterpret_cast<void**>(&notify)) || !notify)
        return;
    const QIfPtr<IfLprEventNotify> held = QIfPtr<IfLprEventNotify>::adopt(notify);
    const QLprEvent event = held->data().event;
    if (!matches(event))
        return;
    const QString base = snapshotBasePath();
    QEventParameters parameters = eventParameters(m_app, m_deviceId, QStringLiteral("video"), event.source);
    parameters.insert(QStringLiteral("LicenceNo"), event.licenceNo);
    parameters.insert(QStringLiteral("LprPlateImagePath"), base + QLprSnapshotsManager::fileName(event, -1));
    parameters.insert(QStringLiteral("LprSnapshotPath1"), base + QLprSnapshotsManager::fileName(event, 0));
    parameters.insert(QStringLiteral("LprSnapshotPath2"), base + QLprSnapshotsManager::fileName(event, 1));
    if (m_task)
        m_task->eventFired(this, parameters);
}

QString QLprSchedulerEvent::description() const
{
    if (m_deviceId.isEmpty())
        return tr("LPR event (item not configured)");
    if (!m_licenceNo.isEmpty())
        return tr("LPR: '%1' detected").arg(m_licenceNo);
    return tr("New LPR event received");
}

QEventParameterTexts QLprSchedulerEvent::parameters() const
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(QStringLiteral("LicenceNo"), QStringLiteral("LPR licence number"));
    texts.insert(QStringLiteral("LprPlateImagePath"), QStringLiteral("LPR plate image path"));
    texts.insert(QStringLiteral("LprSnapshotPath1"), QStringLiteral("LPR snapshot path"));
    texts.insert(QStringLiteral("LprSnapshotPath2"), QStringLiteral("LPR snapshot path ( additional )"));
    return texts;
}

void QLprSchedulerEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfLprSetSchedulerEvent> set = schedulerCommandAs<IfLprSetSchedulerEvent>(command)) {
        const QSetLprSchedulerEventReq& req = set->req();
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (!schedulerStore(m_settings,
                { { QStringLiteral("deviceId"), req.deviceId }, { QStringLiteral("source"), int(req.source) },
                    { QStringLiteral("licenceNo"), req.licenceNo },
                    { QStringLiteral("direction"), int(req.direction) }, { QStringLiteral("owner"), req.owner },
                    { QStringLiteral("status"), int(req.status) } },
                set.get()))
            return;
        m_source = req.source;
        m_licenceNo = req.licenceNo;
        m_direction = req.direction;
        m_owner = req.owner;
        m_status = req.status;
        setDeviceId(req.deviceId);
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfLprGetSchedulerEvent> get = schedulerCommandAs<IfLprGetSchedulerEvent>(command)) {
        QGetLprSchedulerEventRes& res = get->res();
        res.deviceId = m_deviceId;
        res.licenceNo = m_licenceNo;
        res.direction = m_direction;
        res.owner = m_owner;
        res.source = m_source;
        res.status = m_status;
        res.devicesInfo = lprDevicesInfo(m_app);
        get->setResult(true);
    }
}

QList<QLprDeviceInfo> lprDevicesInfo(IfApp* app)
{
    QList<QLprDeviceInfo> list;
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    if (!devices)
        return list;
    for (const QString& id : devices->enabledDevices()) {
        IfDeviceInfo* found = nullptr;
        if (!devices->device(id, &found) || !found)
            continue;
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
        QMap<qint32, QString> cameras;
        const int size = device->mask(QStringLiteral("video"), 1).size();
        for (int i = 0; i < size; ++i)
            if (device->hasItemProperty(QStringLiteral("video"), i, QStringLiteral("lpr")))
                cameras.insert(i, device->itemName(QStringLiteral("video"), i));
        if (cameras.isEmpty())
            continue;
        QLprDeviceInfo info;
        info.id = id;
        info.name = device->name();
        info.cameras = cameras.keys();
        info.cameraNames = cameras.values();
        list << info;
    }
    return list;
}

// ---- action

QLprSchedulerAction::QLprSchedulerAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPluginItem(app, settings, itemId)
    , m_queue(scheduler)
{
    if (m_settings) {
        m_deviceId = m_settings->value(QStringLiteral("deviceId"), QString()).toString();
        m_channel = m_settings->value(QStringLiteral("channel"), -1).toInt();
    }
    connectConfigObject();
    createLinkedEvent();
}

QLprSchedulerAction::~QLprSchedulerAction()
{
    m_linkedEvent.reset();
    if (m_proxy)
        m_proxy->release();
}

void QLprSchedulerAction::connectConfigObject()
{
    if (m_proxy)
        m_proxy->release();
    m_proxy = nullptr;
    if (m_deviceId.isEmpty() || !m_app || !m_app->objects())
        return;
    const QConfigItemInfo info(QStringLiteral("object.lpr.config"), m_deviceId);
    Q_VERIFY(m_app->objects()->object(info.name(), &m_proxy));
}

void QLprSchedulerAction::createLinkedEvent()
{
    if (m_deviceId.isEmpty() || m_linkedEvent || !m_app)
        return;
    m_linkedEvent.reset(new QLprLinkedEvent(m_app->objects(), m_app->ioManager(), m_queue, m_deviceId, this));
}

void QLprSchedulerAction::setDetectionActive(int channel, bool active)
{
    if (channel == -1 || !m_proxy || !m_app || !m_app->ioManager())
        return;
    IfLprSetEventDetectionActive* raw = nullptr;
    if (!m_app->ioManager()->create(&raw) || !raw)
        return;
    const QIfPtr<IfLprSetEventDetectionActive> cmd = QIfPtr<IfLprSetEventDetectionActive>::adopt(raw);
    cmd->req().channel = channel;
    cmd->req().active = active;
    m_proxy->send(cmd.get());
}

void QLprSchedulerAction::execute(IfSchedulerEvent*, const QEventParameters& p, bool)
{
    const QString deviceId = p.value(QStringLiteral("DeviceId")).toString();
    const QString type = p.value(QStringLiteral("SourceType")).toString();
    const int number = p.value(QStringLiteral("SourceNumber"), -1).toInt();
    QString message;
    QString requestType = QStringLiteral("undefined");
    qint64 time = 0;
    if (type == QLatin1String("pos") && deviceId == m_deviceId) {
        time = p.value(QStringLiteral("PosEventTime"), qint64(0)).toLongLong();
        message = p.value(QStringLiteral("PosText")).toString();
        requestType = QStringLiteral("pos");
    } else if (type == QLatin1String("video") && p.contains(QStringLiteral("VcaRule"))) {
        message = p.value(QStringLiteral("VcaRule")).toString();
        time = p.value(QStringLiteral("VcaEventTime"), qint64(0)).toLongLong();
        requestType = QStringLiteral("vca");
    } else {
        message = p.value(QStringLiteral("EventName")).toString();
        time = QDateTime::currentMSecsSinceEpoch();
    }
    if (m_channel == -1)
        return;
    if (!Q_ASSERTL(m_linkedEvent))
        return;
    m_linkedEvent->request(m_channel, number, requestType, time, time, message);
}

void QLprSchedulerAction::lprLinkedEventFinished(IfLprGetLinkedEvent* cmd)
{
    if (!cmd || !cmd->isSuccess() || cmd->req().requestType != QLatin1String("pos") || !m_app || !m_app->objects())
        return;
    IfObjectProxy* pos = nullptr;
    const QConfigItemInfo info(QStringLiteral("object.pos"), m_deviceId);
    if (!Q_VERIFY(m_app->objects()->object(info.name(), &pos)) || !pos)
        return;
    const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(pos);
    IfPosSetLinkedEventEvent* raw = nullptr;
    if (!m_app->ioManager() || !m_app->ioManager()->create(&raw) || !raw)
        return;
    const QIfPtr<IfPosSetLinkedEventEvent> write = QIfPtr<IfPosSetLinkedEventEvent>::adopt(raw);
    write->req().posId = cmd->req().requestChannel;
    write->req().eventTime = cmd->req().time;
    write->req().licenceNo = cmd->res().event.licenceNo;
    held->send(write.get());
}

QString QLprSchedulerAction::description() const
{
    if (m_deviceId.isEmpty())
        return tr("Activate LPR (item not configured)");
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (m_channel != -1)
        return tr("Activate LPR on the camera: %1")
            .arg(devices ? devices->channelName(m_deviceId, QStringLiteral("video"), m_channel) : QString());
    return tr("Activate LPR on device: %1").arg(devices ? devices->deviceText(m_deviceId) : QString());
}

void QLprSchedulerAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfLprSetSchedulerAction> set = schedulerCommandAs<IfLprSetSchedulerAction>(command)) {
        const QLprSetSchedulerActionReq& req = set->req();
        if (req.deviceId == m_deviceId && req.channel == m_channel) {
            set->setResult(true);
            return;
        }
        // Stored first: one its file cannot keep is refused with detection left as it was.
        if (!schedulerStore(m_settings,
                { { QStringLiteral("deviceId"), req.deviceId }, { QStringLiteral("channel"), int(req.channel) } },
                set.get()))
            return;
        setDetectionActive(m_channel, false);
        m_linkedEvent.reset();
        m_deviceId = req.deviceId;
        m_channel = req.channel;
        connectConfigObject();
        createLinkedEvent();
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfLprGetSchedulerAction> get = schedulerCommandAs<IfLprGetSchedulerAction>(command)) {
        get->res().deviceId = m_deviceId;
        get->res().channel = m_channel;
        get->res().devicesInfo = lprDevicesInfo(m_app);
        get->setResult(true);
        return;
    }
    // Any other command that reaches the action is answered, not left open.
    if (command && command->isReady())
        command->setError(IfCmdBase::NotSupported);
}

// ---- registration

bool registerLprSchedulerEvent(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    items->addCategory(Category, tr("Licence Plate Recognition"));
    return items->addEventFactory(Category, QStringLiteral("LprSchedulerEvent"),
        new QSchedulerEventFactory1<QLprSchedulerEvent, IfLprSetSchedulerEvent, IfLprGetSchedulerEvent>(app,
            tr("LPR event"), QStringLiteral("lpr"), QStringLiteral("LprSchedulerEventConfig"), SchedulerItemEvent));
}

bool registerLprSchedulerAction(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    items->addCategory(Category, tr("Licence Plate Recognition"));
    return items->addActionFactory(Category, QStringLiteral("LprSchedulerAction"),
        new QSchedulerActionFactory1<IfApp, QLprSchedulerAction, IfLprSetSchedulerAction, IfLprGetSchedulerAction>(
            app, tr("Activate LPR"), QStringLiteral("lpr"), QStringLiteral("LprSchedulerActionConfig")));
}
