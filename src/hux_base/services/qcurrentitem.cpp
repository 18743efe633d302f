#include "services/qcurrentitem.h"

#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"

namespace {

const QString SettingsGroup = QStringLiteral("CurrentItem");
const QString DeviceKey = QStringLiteral("device");

// Flags of the device registry's notifications.
constexpr int OnlineChanged = 0x01;
constexpr int DeviceAdded = 0x04;

IfDeviceManager* devicesOf(HuxInterface* app) { return app && app->core() ? app->core()->devices() : nullptr; }

} // namespace

QCurrentItem::QCurrentItem(HuxInterface* app, QObject* connectionManager, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    if (connectionManager)
        connect(connectionManager, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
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
        // The operator's choice outlives the program; the forgetting at a connection change does not.
        SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
        const std::unique_ptr<LocalSettingsInterface> group(settings ? settings->localSettings(SettingsGroup) : nullptr);
        if (group && group->value(DeviceKey).toString() != name)
            group->setValue(DeviceKey, name);
    }
    if (name == m_device)
        return;
    m_device = name;
    emit deviceChanged();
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

QString QCurrentItem::storedDevice() const
{
    SettingsManagerInterface* settings = m_app ? m_app->settings() : nullptr;
    const std::unique_ptr<LocalSettingsInterface> group(settings ? settings->localSettings(SettingsGroup) : nullptr);
    return group ? group->value(DeviceKey).toString() : QString();
}

void QCurrentItem::onConnectionStateChanged(bool connected)
{
    setVideoChannel(QString());
    changeDevice(QString(), false);
    m_pendingDevice = connected ? storedDevice() : QString();
    if (connected && !m_pendingDevice.isEmpty() && !m_devicesCallback) {
        // The stored device may come online later than the connection: its registry tells.
        if (IfDeviceManager* devices = devicesOf(m_app)) {
            m_devicesCallback.reset(new QCoreCallback(m_app->guiThread()));
            m_devicesCallback->connect(devices->notifier(), this, &QCurrentItem::onDevicesChanged);
        }
    }
    restoreDevice();
}

void QCurrentItem::onDevicesChanged(IfDeviceInfo*, int flags)
{
    if (flags & (OnlineChanged | DeviceAdded))
        restoreDevice();
}

void QCurrentItem::restoreDevice()
{
    if (m_pendingDevice.isEmpty())
        return;
    if (!m_device.isEmpty()) {
        m_pendingDevice.clear();
        return;
    }
    IfDeviceManager* devices = devicesOf(m_app);
    if (!devices || !devices->enabledDevices().contains(m_pendingDevice))
        return;
    changeDevice(m_pendingDevice, false);
    m_pendingDevice.clear();
}
