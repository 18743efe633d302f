#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

class IfPlugin;

// Offered by the device-settings factory plugin, found through the plugin manager. Makes the
// per-device settings plugin of devices that have no plugin of their own (one per recording server).
class IfDeviceSettingsPluginFactory : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{0B5A796B-D18F-40D7-8931-AA43153F09FE}")

    // A new settings plugin for the device, without an engine root. The caller owns it: it runs
    // init (with its engine root and a text), start and load, and at the end stop, exit and destroy.
    virtual IfPlugin* create(const QString& deviceId) = 0;
};
