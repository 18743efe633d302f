#include "devices/qlinkedviewobject.h"

#include "ifapp.h"
#include "interfaces/ifdevicesettings.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"

QString QCoreUtils::linkedViewObject(IfApp* app, const QString& name)
{
    if (name.startsWith(QLatin1String("layout.")) || name.startsWith(QLatin1String("video.")))
        return name;
    const QChannelInfo channelInfo(name);
    if (!channelInfo.isValid() || !app || !app->objects())
        return QString();

    const QConfigItemInfo settingsInfo(QStringLiteral("settings"), channelInfo.device);
    IfDeviceSettings* deviceSettings = nullptr;
    if (!Q_VERIFY(app->objects()->object(settingsInfo.name(), &deviceSettings)) || !deviceSettings)
        return QString();
    QIfPtr<IfDeviceSettings> settings = QIfPtr<IfDeviceSettings>::adopt(deviceSettings);

    IfDeviceSettingsForChannel* channelSettings = nullptr;
    if (!Q_VERIFY(deviceSettings->channelData(channelInfo.type, channelInfo.number, &channelSettings))
        || !channelSettings)
        return QString();
    QIfPtr<IfDeviceSettingsForChannel> entry = QIfPtr<IfDeviceSettingsForChannel>::adopt(channelSettings);
    const QDeviceSettingsChannelData& data = entry->data();
    return data.layout.isEmpty() ? data.camera : data.layout;
}
