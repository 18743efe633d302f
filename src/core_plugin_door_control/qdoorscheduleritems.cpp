#include "qdoorscheduleritems.h"

#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "texts/qeventparams.h"
#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"
#include "scheduler/qscheduleractionfactory.h"
#include "scheduler/qschedulereventfactory.h"

#include <QtCore/QCoreApplication>

namespace {

const QString Category = QStringLiteral("Door");

QString tr(const char* text) { return QCoreApplication::translate("QObject", text); }

// The device that carries a door controller: the part after the second dot of a "subdevice." id,
// empty for any other id.
QString carrier(const QString& deviceId) { return isSubdevice(deviceId) ? subdeviceParent(deviceId) : QString(); }

QIfPtr<IfObjectProxy> deviceObject(IfApp* app, const QString& object, const QString& deviceId)
{
    IfObjectManager* objects = app ? app->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (!objects || !objects->object(QConfigItemInfo(object, deviceId).name(), &proxy) || !proxy)
        return QIfPtr<IfObjectProxy>();
    return QIfPtr<IfObjectProxy>::adopt(proxy);
}

QStringList plainDevices(IfApp* app)
{
    QStringList ids;
    if (IfDeviceManager* devices = app ? app->devices() : nullptr)
        for (const QString& id : devices->enabledDevices())
            if (!isSubdevice(id))
                ids << id;
    return ids;
}

} // namespace

// ---- event

QDoorSchedulerEvent::QDoorSchedulerEvent(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPluginItem(app, settings, itemId)
    , m_task(task)
    , m_callbacks(scheduler)
    , m_waits(scheduler, app ? app->log() : nullptr)
{
    if (m_settings) {
        m_deviceId = m_settings->value(QStringLiteral("deviceId"), QString()).toString();
        m_doorNumber = m_deviceId.isEmpty() ? -1 : m_settings->value(QStringLiteral("doorNumber"), -1).toInt();
        m_cardNo = m_settings->value(QStringLiteral("cardNo"), QString()).toString();
        m_userId = m_settings->value(QStringLiteral("userId"), qint64(0)).toLongLong();
        m_type = m_settings->value(QStringLiteral("type"), -1).toInt();
        m_state = m_settings->value(QStringLiteral("state"), -1).toInt();
        m_direction = m_settings->value(QStringLiteral("direction"), 0).toInt();
    }
    subscribe();
}

QDoorSchedulerEvent::~QDoorSchedulerEvent()
{
    unsubscribe();
}

bool QDoorSchedulerEvent::isConfigured() const
{
    return !(m_deviceId.isEmpty() && m_doorNumber == -1 && m_cardNo.isEmpty() && m_userId == 0 && m_type == -1
        && m_state == -1 && m_direction == 0);
}

void QDoorSchedulerEvent::unsubscribe()
{
    m_callbacks.disconnectAll();
    for (IfObjectProxy* proxy : qAsConst(m_proxies))
        proxy->release();
    m_proxies.clear();
}

void QDoorSchedulerEvent::subscribe()
{
    unsubscribe();
    if (!isConfigured())
        return;
    if (!m_deviceId.isEmpty()) {
        subscribeDevice(carrier(m_deviceId));
        return;
    }
    for (const QString& id : plainDevices(m_app))
        subscribeDevice(id);
}

void QDoorSchedulerEvent::subscribeDevice(const QString& deviceId)
{
    if (m_proxies.contains(deviceId))
        return;
    const QIfPtr<IfObjectProxy> proxy = deviceObject(m_app, QStringLiteral("object.doors.events"), deviceId);
    if (!proxy)
        return;
    proxy->addRef();
    m_proxies.insert(deviceId, proxy.get());
    m_callbacks.connect(proxy->messageNotify(), this, &QDoorSchedulerEvent::onDoorEvent);
}

bool QDoorSchedulerEvent::matches(const QDoorEvent& event) const
{
    return (m_deviceId.isEmpty() || m_deviceId == event.deviceId)
        && (m_doorNumber == -1 || m_doorNumber == event.doorNumber)
        && (m_cardNo.isEmpty() || event.cardNo.contains(m_cardNo, Qt::CaseSensitive))
        && (m_userId == 0 || m_userId == event.personId) && (m_type == -1 || m_type == event.type)
        && (m_state == -1 || m_state == event.state) && (m_direction == 0 || m_direction == event.direction);
}

void QDoorSchedulerEvent::onDoorEvent(IfMsg* message)
{
    if (!isConfigured())
        return;
    IfDoorEventNotify* notify = nullptr;
    if (!message || !message->queryInterface(IfDoorEventNotify::IID, reinterpret_cast<void**>(&notify)) || !notify)
        return;
    const QIfPtr<IfDoorEventNotify> held = QIfPtr<IfDoorEventNotify>::adopt(notify);
    const QDoorEvent event = held->data().event;
    if (!matches(event))
        return;
    QEventParameters parameters = eventParameters(m_app, event.deviceId, QStringLiteral("door"), event.doorNumber);
    parameters.insert(QStringLiteral("CardNo"), event.cardNo);
    parameters.insert(QStringLiteral("UserId"), event.personId);
    if (m_task)
        m_task->eventFired(this, parameters);
}

QString QDoorSchedulerEvent::description() const
{
    return isConfigured() ? tr("New access control event received") : tr("Access control (item not configured)");
}

QEventParameterTexts QDoorSchedulerEvent::parameters() const
{
    QEventParameterTexts texts = eventParameterDescriptions(false);
    texts.insert(QStringLiteral("CardNo"), QStringLiteral("ACCESS CONTROL Card number"));
    texts.insert(QStringLiteral("UserId"), QStringLiteral("ACCESS CONTROL User id"));
    return texts;
}

void QDoorSchedulerEvent::addShortInfo(const QIfPtr<IfDoorGetSchedulerEvent>& get, QStringList devices)
{
    while (!devices.isEmpty()) {
        const QString deviceId = devices.takeFirst();
        const QIfPtr<IfObjectProxy> proxy = deviceObject(m_app, QStringLiteral("object.doors.manager"), deviceId);
        IfDoorGetShortInfo* raw = nullptr;
        if (!proxy || !m_app->ioManager() || !m_app->ioManager()->create(&raw) || !raw)
            continue;
        const QIfPtr<IfDoorGetShortInfo> ask = QIfPtr<IfDoorGetShortInfo>::adopt(raw);
        // One device after the other, each from the answer of the one before.
        m_waits.start(proxy.get(), ask.get(), get.get(), m_commandTimeout, [this, get, devices](IfCmdBase* answer) {
            const QIfPtr<IfDoorGetShortInfo> done = schedulerCommandAs<IfDoorGetShortInfo>(answer);
            if (done && done->isSuccess()) {
                get->res().doors << done->res().doors;
                get->res().users << done->res().users;
            }
            addShortInfo(get, devices);
        });
        return;
    }
    get->setResult(true);
}

void QDoorSchedulerEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfDoorSetSchedulerEvent> set = schedulerCommandAs<IfDoorSetSchedulerEvent>(command)) {
        const QDoorSetSchedulerEventReq& req = set->req();
        const int doorNumber = req.deviceId.isEmpty() ? -1 : int(req.doorNumber);
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (!schedulerStore(m_settings,
                { { QStringLiteral("deviceId"), req.deviceId }, { QStringLiteral("doorNumber"), doorNumber },
                    { QStringLiteral("cardNo"), req.cardNo }, { QStringLiteral("userId"), req.userId },
                    { QStringLiteral("type"), int(req.type) }, { QStringLiteral("state"), int(req.state) },
                    { QStringLiteral("direction"), int(req.direction) } },
                set.get()))
            return;
        m_deviceId = req.deviceId;
        m_doorNumber = doorNumber;
        m_cardNo = req.cardNo;
        m_userId = req.userId;
        m_type = req.type;
        m_state = req.state;
        m_direction = req.direction;
        subscribe();
        set->setResult(true);
        return;
    }
    const QIfPtr<IfDoorGetSchedulerEvent> get = schedulerCommandAs<IfDoorGetSchedulerEvent>(command);
    if (!get)
        return;
    QDoorGetSchedulerEventRes& res = get->res();
    res.deviceId = m_deviceId;
    res.doorNumber = m_doorNumber;
    res.cardNo = m_cardNo;
    res.userId = m_userId;
    res.type = m_type;
    res.state = m_state;
    res.direction = m_direction;
    addShortInfo(get, m_deviceId.isEmpty() ? plainDevices(m_app) : QStringList { carrier(m_deviceId) });
}

// ---- action

QSchedulerDoorAction::QSchedulerDoorAction(
    IfApp* app, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerPluginItem(app, settings, itemId)
    , m_restore(scheduler)
{
    if (m_settings) {
        m_doorObject = m_settings->value(QStringLiteral("doorObject"), QString()).toString();
        m_doorState = m_settings->value(QStringLiteral("doorState"), 0).toInt();
        m_doorStateAfter = m_settings->value(QStringLiteral("doorStateAfter"), 0).toInt();
        m_persist = m_settings->value(QStringLiteral("persist"), false).toBool();
        m_delayTime = m_settings->value(QStringLiteral("delayTime"), qint64(0)).toLongLong();
    }
    m_doorName = m_app && m_app->devices() ? m_app->devices()->channelName(m_doorObject) : QString();
}

QSchedulerDoorAction::~QSchedulerDoorAction()
{
    m_restore.cancel();
}

bool QSchedulerDoorAction::isConfigured() const
{
    return !m_doorObject.isEmpty() && quint32(m_doorStateAfter) - 1 < 7;
}

void QSchedulerDoorAction::setDoorMode(int mode)
{
    const QIfPtr<IfObjectProxy> door = [this]() {
        IfObjectProxy* proxy = nullptr;
        if (m_doorObject.isEmpty() || !m_app || !m_app->objects() || !m_app->objects()->object(m_doorObject, &proxy)
            || !proxy)
            return QIfPtr<IfObjectProxy>();
        return QIfPtr<IfObjectProxy>::adopt(proxy);
    }();
    IfDoorSetMode* raw = nullptr;
    if (!door || !m_app->ioManager() || !m_app->ioManager()->create(&raw) || !raw)
        return;
    const QIfPtr<IfDoorSetMode> cmd = QIfPtr<IfDoorSetMode>::adopt(raw);
    cmd->req().index = QChannelInfo(m_doorObject).number;
    cmd->req().newMode = mode;
    door->send(cmd.get());
}

void QSchedulerDoorAction::restoreState()
{
    if (isConfigured())
        setDoorMode(m_doorStateAfter);
}

void QSchedulerDoorAction::start()
{
    if (!isConfigured())
        return;
    m_restore.cancel();
    setDoorMode(m_doorState);
}

void QSchedulerDoorAction::stop()
{
    if (m_persist)
        return;
    m_restore.set(this, &QSchedulerDoorAction::restoreState);
    m_restore.schedule(m_delayTime);
}

void QSchedulerDoorAction::execute(IfSchedulerEvent*, const QEventParameters&, bool taskActive)
{
    if (taskActive || m_delayTime == 0)
        return;
    start();
    stop();
}

QString QSchedulerDoorAction::description() const
{
    if (!isConfigured())
        return tr("(item not configured)");
    if (m_persist)
        return tr("Change %1 state").arg(m_doorName);
    return tr("Change %1 state for at least %2 sec.").arg(m_doorName).arg(m_delayTime / 1000);
}

void QSchedulerDoorAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfDoorSetSchedulerAction> set = schedulerCommandAs<IfDoorSetSchedulerAction>(command)) {
        const QDoorSetSchedulerActionReq& req = set->req();
        const qint64 delayTime = schedulerSecondsToMsec(req.delayTime);
        // Stored first: one its file cannot keep is refused with the action left as it was.
        if (!schedulerStore(m_settings,
                { { QStringLiteral("doorObject"), req.doorObject }, { QStringLiteral("doorState"), int(req.newState) },
                    { QStringLiteral("doorStateAfter"), int(req.afterState) },
                    { QStringLiteral("persist"), req.persistent }, { QStringLiteral("delayTime"), delayTime } },
                set.get()))
            return;
        m_delayTime = delayTime;
        m_persist = req.persistent;
        m_doorObject = req.doorObject;
        m_doorName = m_app && m_app->devices() ? m_app->devices()->channelName(m_doorObject) : QString();
        m_doorState = req.newState;
        m_doorStateAfter = req.afterState;
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfDoorGetSchedulerAction> get = schedulerCommandAs<IfDoorGetSchedulerAction>(command)) {
        QDoorGetSchedulerActionRes& res = get->res();
        res.doors = schedulerItemChoices(m_app, QStringLiteral("door"));
        res.doorObject = m_doorObject;
        res.newState = m_doorState;
        res.afterState = m_doorStateAfter;
        res.delayTime = schedulerMsecToSeconds(m_delayTime);
        res.persistent = m_persist;
        get->setResult(true);
    }
}

// ---- registration

bool registerDoorSchedulerEvent(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    items->addCategory(Category, tr("Access Control"));
    return items->addEventFactory(Category, QStringLiteral("DoorSchedulerEvent"),
        new QSchedulerEventFactory1<QDoorSchedulerEvent, IfDoorSetSchedulerEvent, IfDoorGetSchedulerEvent>(app,
            tr("Access control event"), QStringLiteral("door"), QStringLiteral("DoorSchedulerEventConfig"),
            SchedulerItemEvent));
}

bool registerSchedulerDoorAction(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    items->addCategory(Category, tr("Access Control"));
    return items->addActionFactory(Category, QStringLiteral("SchedulerDoorAction"),
        new QSchedulerActionFactory1<IfApp, QSchedulerDoorAction, IfDoorSetSchedulerAction, IfDoorGetSchedulerAction>(
            app, tr("Change door state"), QStringLiteral("door"), QStringLiteral("SchedulerDoorActionConfig")));
}
