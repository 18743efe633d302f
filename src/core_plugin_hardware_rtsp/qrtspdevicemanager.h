#pragma once

#include "hardware/qhardwaremessages.h"
#include "ifhardwaremanager.h"
#include "ifnetworkplugin.h"
#include "rtspcamera/qrtspcameramessages.h"

#include <QtCore/QMap>

#include <memory>

class IfApp;
class IfSettings;
class IfTaskScheduler;
class QObjectProxyObserver;
class QRtspCamera;

// The cameras of the hardware type "rtspcamera": registers the type, answers its commands on
// "object.rtsp.camera" and keeps one QRtspCamera per subgroup of the local group
// "rtspHardwareManager". A network plugin: everything runs on the network thread of "NetworkHttp".
class QRtspDeviceManager : public IfNetworkPlugin
{
public:
    QRtspDeviceManager(IfApp* app, IfHardwareManager* hardwareManager);
    ~QRtspDeviceManager() override;
    QRtspDeviceManager(const QRtspDeviceManager&) = delete;
    QRtspDeviceManager& operator=(const QRtspDeviceManager&) = delete;

    const char* name() const override;
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets,
        IfNetworkServerFactory* servers) override;
    void connect() override;
    void disconnect() override;
    void exit() override;

    // Only "rtspcamera." followed by a decimal number names a camera: a hand-edited subgroup must
    // not register a device of another plugin.
    static bool isCameraId(const QString& hardwareId);

    void addCamera(int, IfRtspAddCamera* cmd);
    void removeCamera(int, IfHardwareRemove* cmd);
    void connectHardware(int, IfHardwareConnect* cmd);
    void disconnectHardware(int, IfHardwareDisconnect* cmd);

    // For tests, on the network thread.
    QStringList cameraIds() const { return m_cameras.keys(); }
    QRtspCamera* camera(const QString& hardwareId) const;

private:
    void deleteCameras();

    IfApp* const m_app;
    IfHardwareManager* const m_hardwareManager;
    IfTaskScheduler* m_queue = nullptr;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QHardwareType m_hardwareType;
    // Ordered by id, so that the cameras are created and written in one order.
    QMap<QString, QRtspCamera*> m_cameras;
    QIfPtr<IfSettings> m_settings;
};
