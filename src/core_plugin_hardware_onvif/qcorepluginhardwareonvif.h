#pragma once

#include "interfaces/ifplugin.h"

#include <memory>

class IfNetworkManager;
class QOnvifDeviceManager;
class QOnvifEdgeRecordingManager;

// The plugin "HardwareOnvif", entry point of the ONVIF client: its init registers the ONVIF
// message family and hands the camera registry to the network thread of "NetworkHttp", where the
// registry, the discovery, every camera and the edge recordings run. Without "HardwareManager" there
// is no registry; the edge recordings run all the same.
class QCorePluginHardwareOnvif : public IfPlugin
{
public:
    explicit QCorePluginHardwareOnvif(const QString& deviceName);
    ~QCorePluginHardwareOnvif() override;
    QCorePluginHardwareOnvif(const QCorePluginHardwareOnvif&) = delete;
    QCorePluginHardwareOnvif& operator=(const QCorePluginHardwareOnvif&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override;

    QString name() const override;
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    // Null before init, after exit and without the hardware manager.
    QOnvifDeviceManager* deviceManager() const { return m_deviceManager.get(); }
    // Null before init and after exit.
    QOnvifEdgeRecordingManager* edgeRecordingManager() const { return m_edgeRecordingManager.get(); }

private:
    IfApp* m_app = nullptr;
    QString m_deviceName;
    IfNetworkManager* m_networkManager = nullptr;
    std::unique_ptr<QOnvifDeviceManager> m_deviceManager;
    std::unique_ptr<QOnvifEdgeRecordingManager> m_edgeRecordingManager;
};
