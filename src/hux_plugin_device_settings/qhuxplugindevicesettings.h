#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The device settings plugin ("HuxPluginDeviceSettings"): the device settings family and the views
// of the additional information of a device ("DeviceSettingsGeneralConfigView.settings..<device>")
// and of a channel ("DeviceChannelConfigView.<channel>"), the channel information window
// ("DeviceChannelInfoView.<object>") and its action "ShowChannelInfo.<object>" ("Show information").
class QHuxPluginDeviceSettings : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginDeviceSettings(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    HuxInterface* app() const { return m_app; }

private:
    HuxInterface* m_app = nullptr;
};
