#include "scheduler/items/qschedulernodeviceevent.h"

#include "scheduler/items/qscheduleractionsupport.h"
#include "scheduler/items/qscheduleritemchoices.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectproxy.h"

#include <QtCore/QCoreApplication>
#include <QtXml/QDomDocument>

namespace {
const char* const Context = "QSchedulerNoDeviceEvent";
const QString TimeKey = QStringLiteral("activationTime");
const QString DeviceKey = QStringLiteral("deviceId");
// The devices offered for the event: the recording servers.
const QString DevicePrefix = QStringLiteral("kols");
}

QSchedulerNoDeviceEvent::QSchedulerNoDeviceEvent(IfApp* app, IfSchedulerTask* task, IfSettings* settings,
    IfTaskScheduler* scheduler, const QString& itemId)
    : QSchedulerDeviceEvent(app, task, settings, scheduler, itemId)
{
    setActivationSeconds(setting(TimeKey, 0).toInt());
    m_deviceId = setting(DeviceKey, QString()).toString();
    watch(lookup<IfObjectProxy>(m_deviceId));
}

QSchedulerNoDeviceEvent::~QSchedulerNoDeviceEvent() { stopWatching(); }

void QSchedulerNoDeviceEvent::watch(const QIfPtr<IfObjectProxy>& device)
{
    m_device = device;
    if (!m_device)
        return;
    subscribe(m_device->connectionNotify());
    // A device that is away from the start arms at once.
    notified();
}

QString QSchedulerNoDeviceEvent::description() const
{
    if (!m_device)
        return QCoreApplication::translate(Context, "No connection (item not configured)");
    // Asked by name only: the device manager's device() would register an unknown id.
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    QString name = devices ? devices->deviceText(m_deviceId) : QString();
    if (name.isEmpty())
        name = m_deviceId;
    return QCoreApplication::translate(Context, "%1 has not been connected for %2 sec.")
        .arg(name)
        .arg(activationSeconds());
}

QEventParameterTexts QSchedulerNoDeviceEvent::parameters() const { return eventParameterDescriptions(true); }

void QSchedulerNoDeviceEvent::notified()
{
    if (!m_device)
        return;
    if (m_device->isConnected()) {
        disarm();
        end();
    } else if (!m_active) {
        arm();
    }
}

void QSchedulerNoDeviceEvent::activated() { fire(objectEventParameters(m_app, m_deviceId, true)); }

void QSchedulerNoDeviceEvent::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetNoDeviceEvent> set
        = schedulerCommandAs<IfSchedulerSetNoDeviceEvent>(command)) {
        const QSchedulerSetNoDeviceEventReq& req = set->req();
        const QIfPtr<IfObjectProxy> device = lookup<IfObjectProxy>(req.device);
        // Stored first: one its file cannot keep is refused with the event left as it was.
        if (device
            && !store({ { TimeKey, storedSeconds(req.activationTime) }, { DeviceKey, req.device } }, set.get()))
            return;
        detach();
        m_device.reset();
        if (!device) {
            set->setError(IfCmdBase::InvalidArgument);
            return;
        }
        setActivationSeconds(req.activationTime);
        m_deviceId = req.device;
        watch(device);
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetNoDeviceEvent> get
        = schedulerCommandAs<IfSchedulerGetNoDeviceEvent>(command)) {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("item"));
        if (IfDeviceManager* devices = m_app ? m_app->devices() : nullptr)
            devices->deviceList(DevicePrefix, element);
        QSchedulerGetNoDeviceEventRes& res = get->res();
        res.devices = schedulerXmlText(element);
        res.device = m_deviceId;
        res.activationTime = activationSeconds();
        get->setResult(true);
    }
}
