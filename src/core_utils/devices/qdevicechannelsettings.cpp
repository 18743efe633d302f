#include "devices/qdevicechannelsettings.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"

namespace {
// The camera name with its device replaced, when it is a channel of device `from`.
QString replaceCameraDevice(const QString& camera, const QString& from, const QString& to)
{
    if (camera.isEmpty() || from.isEmpty() || to.isEmpty())
        return camera;
    QChannelInfo info;
    if (!info.parse(camera) || info.device != from)
        return camera;
    info.device = to;
    return info.name();
}
} // namespace

const QString& QDeviceChannelSettings::placeholderDevice()
{
    static const QString kols = QStringLiteral("kols");
    return kols;
}

QDeviceChannelSettings::QDeviceChannelSettings(IfApp* app, const QString& channelName)
    : m_app(app)
{
    m_channelInfo.parse(channelName);
    m_channelInfo.archive = false;
    m_channelInfo.archiveIndex = 0;
    const QConfigItemInfo settingsInfo(QStringLiteral("settings"), m_channelInfo.device);
    if (!Q_ASSERTL(m_app && m_app->objects()))
        return;
    Q_VERIFY(m_app->objects()->object(settingsInfo.name(), &m_deviceSettings));
}

QDeviceChannelSettings::~QDeviceChannelSettings()
{
    if (m_deviceSettings)
        m_deviceSettings->release();
}

QDeviceSettingsChannelData QDeviceChannelSettings::channelData() const
{
    QDeviceSettingsChannelData data;
    if (!m_deviceSettings)
        return data;
    IfDeviceSettingsForChannel* channelSettings = nullptr;
    if (!Q_VERIFY(m_deviceSettings->channelData(m_channelInfo.type, m_channelInfo.number, &channelSettings))
        || !channelSettings)
        return data;
    data = channelSettings->data();
    channelSettings->release();
    data.camera = replaceCameraDevice(data.camera, placeholderDevice(), m_channelInfo.device);
    return data;
}

bool QDeviceChannelSettings::setChannelData(const QDeviceSettingsChannelData& data)
{
    if (!m_deviceSettings)
        return false;
    IfIoManager* registry = m_app ? m_app->ioManager() : nullptr;
    IfDeviceSettingsForChannel* channelSettings = nullptr;
    if (!Q_VERIFY(registry && registry->create(&channelSettings)) || !channelSettings)
        return false;
    const QIfPtr<IfDeviceSettingsForChannel> held
        = QIfPtr<IfDeviceSettingsForChannel>::adopt(channelSettings);
    channelSettings->data() = data;
    channelSettings->data().camera
        = replaceCameraDevice(data.camera, m_channelInfo.device, placeholderDevice());
    m_deviceSettings->setChannelData(m_channelInfo.type, m_channelInfo.number, channelSettings);
    return true;
}
