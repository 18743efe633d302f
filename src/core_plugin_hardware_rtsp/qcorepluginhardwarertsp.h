#pragma once

#include "interfaces/ifplugin.h"

#include <memory>

class QRtspDeviceManager;

// The plugin "HardwareRtsp": generic RTSP cameras as the hardware type "rtspcamera". Its init
// registers the camera family and hands the device manager to the network thread of "NetworkHttp",
// where the manager and every camera run.
class QCorePluginHardwareRtsp : public IfPlugin
{
public:
    QCorePluginHardwareRtsp();
    ~QCorePluginHardwareRtsp() override;
    QCorePluginHardwareRtsp(const QCorePluginHardwareRtsp&) = delete;
    QCorePluginHardwareRtsp& operator=(const QCorePluginHardwareRtsp&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override;

    QString name() const override;
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    // Null before init, after exit and when init failed.
    QRtspDeviceManager* manager() const { return m_manager.get(); }

private:
    IfApp* m_app = nullptr;
    class IfNetworkManager* m_networkManager = nullptr;
    std::unique_ptr<QRtspDeviceManager> m_manager;
};
