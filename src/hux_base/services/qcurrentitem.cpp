#include "services/qcurrentitem.h"

#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"

#include <utility>

namespace {

const QString SettingsGroup = QStringLiteral("CurrentItem");
const QString DeviceKey = QStringLiteral("device");

// The device registry's report flags: the online flag, a removal, a document loaded (with its data).
constexpr int OnlineChanged = 0x01;
constexpr int DeviceRemoved = 0x04;
constexpr int DocumentLoaded = 0x100;

IfDeviceManager* devicesOf(HuxInterface* app)
{
    return app && app->core() ? app->core()->devices() : nullptr;
}

} // namespace

QCurrentItem::QCurrentItem(HuxInterface* app, QObject* connectionManager, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    if (connectionManager)
        connect(connectionManager, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
    m_documentWait.setSingleShot(true);
    m_documentWait.setInterval(DefaultDocumentWaitMs);
    connect(&m_documentWait, &QTimer::timeout, this, &QCurrentItem::documentWaitEnded);
    // From the start: a document may load before the connection is reported up.
    if (IfDeviceManager* devices = devicesOf(m_app)) {
        m_devicesCallback.reset(new QCoreCallback(m_app->guiThread()));
        m_devicesCallback->connect(devices->notifier(), this, &QCurrentItem::onDevicesChanged);
    }
}

QCurrentItem::~QCurrentItem() { m_devicesCallback.reset(); }

QString QCurrentItem::deviceOfChannel(const QString& name)
{
    QChannelInfo info;
    if (name.isEmpty() || !info.parse(name))
        return QString();
    QString device = info.device;
    while (isSubdevice(device))
        device = subdeviceParent(device);
    return device;
}

void QCurrentItem::setDevice(const QString& name) { changeDevice(name, true); }

void QCurrentItem::changeDevice(const QString& name, bool chosen)
{
    if (chosen) {
        m_pendingDevice.clear();
        m_documentWait.stop();
        storeDevice(name);
    }
    if (name == m_device)
        return;
    m_device = name;
    emit deviceChanged();
}

void QCurrentItem::storeDevice(const QString& name)
{
    // The operator's choice outlives the program; the forgetting at a connection change does not.
    // Without a connection there is no group to keep it in.
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    if (!m_connected || !settings)
        return;
    const std::unique_ptr<GlobalSettingsInterface> group(settings->globalSettings(SettingsGroup));
    if (!group || group->value(DeviceKey).toString() == name)
        return;
    group->setValid();
    bool stored = group->lockForWrite();
    if (stored) {
        group->setValue(DeviceKey, name);
        stored = group->commit();
    }
    // Not a box: nobody asked for this save; but a lost choice is said, so a restart's other
    // device is explained.
    if (!stored && m_app->log())
        m_app->log()->write(QStringLiteral("The current device %1 could not be kept in the settings group \"%2\"")
                                .arg(name, SettingsGroup));
}

QString QCurrentItem::storedDevice() const
{
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    const std::unique_ptr<GlobalSettingsInterface> group(
        settings ? settings->globalSettings(SettingsGroup) : nullptr);
    return group ? group->value(DeviceKey).toString() : QString();
}

void QCurrentItem::setVideoChannel(const QString& name)
{
    if (name == m_videoChannel)
        return;
    m_videoChannel = name;
    emit videoChannelChanged();
    const QString device = deviceOfChannel(name);
    if (!device.isEmpty())
        setDevice(device);
}

void QCurrentItem::setBackChannel(const QString& name)
{
    if (name == m_backChannel)
        return;
    m_backChannel = name;
    emit backChannelChanged();
}

void QCurrentItem::setAlarmChannel(const QString& name)
{
    if (name == m_alarmChannel)
        return;
    m_alarmChannel = name;
    emit alarmChannelChanged();
}

void QCurrentItem::onConnectionStateChanged(bool connected)
{
    m_connected = connected;
    setVideoChannel(QString());
    changeDevice(QString(), false);
    m_pendingDevice = connected ? storedDevice() : QString();
    m_documentWait.stop();
    restoreDevice();
}

void QCurrentItem::onDevicesChanged(IfDeviceInfo* device, int flags)
{
    if (!device)
        return;
    const QString id = device->id();
    // Coming online or going away, a device's document is still to come (and its wait begins anew).
    if (flags & (OnlineChanged | DeviceRemoved)) {
        m_loaded.remove(id);
        if (id == m_pendingDevice)
            m_documentWait.stop();
    }
    if ((flags & DocumentLoaded) && device->isOnline())
        m_loaded.insert(id);
    if (id == m_pendingDevice)
        restoreDevice();
}

bool QCurrentItem::isOnline(const QString& id) const
{
    IfDeviceManager* devices = devicesOf(m_app);
    return devices && devices->enabledDevices().contains(id);
}

bool QCurrentItem::isReady(const QString& id) const
{
    IfDeviceManager* devices = devicesOf(m_app);
    if (!devices || !isOnline(id))
        return false;
    if (m_loaded.contains(id))
        return true;
    // A device mirrored from a peer (its alias is the peer's name) has its objects once its document
    // is in; this engine's own devices (the workstation) have no document to wait for.
    IfDeviceInfo* raw = nullptr;
    if (!devices->device(id, &raw) || !raw)
        return false;
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    return device->alias() == device->id();
}

void QCurrentItem::restoreDevice()
{
    if (m_pendingDevice.isEmpty()) {
        m_documentWait.stop();
        return;
    }
    if (!m_device.isEmpty()) {
        m_pendingDevice.clear();
        m_documentWait.stop();
        return;
    }
    if (!isReady(m_pendingDevice)) {
        // Online without its document: it is waited for a while, not for ever.
        if (isOnline(m_pendingDevice) && !m_documentWait.isActive())
            m_documentWait.start();
        return;
    }
    m_documentWait.stop();
    changeDevice(std::exchange(m_pendingDevice, QString()), false);
}

void QCurrentItem::documentWaitEnded()
{
    if (m_pendingDevice.isEmpty() || !m_device.isEmpty() || !isOnline(m_pendingDevice))
        return;
    changeDevice(std::exchange(m_pendingDevice, QString()), false);
}
