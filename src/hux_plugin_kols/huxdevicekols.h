#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The built-in GUI plugin of the Kols recorders' configuration ("Kols"): the connection manager's
// server list ("KolsManagerConfig"), a camera's transmission and video channel settings
// ("KolsCameraConfig1", "KolsCameraConfig2") and a channel's preset editor ("PtzPresetListEditView").
class HuxDeviceKols : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit HuxDeviceKols(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};
