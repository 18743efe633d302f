#pragma once

#include "interfaces/ifdevicesettings.h"
#include "channels/qchannelinfo.h"

class IfApp;

// One channel's entry of its device's settings. Hides the storage convention of the linked camera:
// a camera on the channel's own device is stored under the placeholder device "kols".
class QDeviceChannelSettings
{
public:
    // An archive channel name stands for the live channel of the same number.
    QDeviceChannelSettings(IfApp* app, const QString& channelName);
    ~QDeviceChannelSettings();
    QDeviceChannelSettings(const QDeviceChannelSettings&) = delete;
    QDeviceChannelSettings& operator=(const QDeviceChannelSettings&) = delete;

    // Empty without a settings object or an entry.
    QDeviceSettingsChannelData channelData() const;
    // False without a settings object or when the message cannot be made.
    bool setChannelData(const QDeviceSettingsChannelData& data);

    const QChannelInfo& channel() const { return m_channelInfo; }
    bool hasSettings() const { return m_deviceSettings != nullptr; }

    static const QString& placeholderDevice();

private:
    IfApp* const m_app;
    IfDeviceSettings* m_deviceSettings = nullptr;
    QChannelInfo m_channelInfo;
};
