#pragma once

#include "hardware/qhardwaremessages.h"
#include "ifhardwaremanager.h"
#include "ifnetworkplugin.h"
#include "onvif/qonvifmessages.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QMultiHash>
#include <QtCore/QVariant>

#include <memory>

class IfApp;
class IfSettings;
class IfTaskScheduler;
class QObjectProxyObserver;
class QOnvifCamera;
class QOnvifNetworkDiscovery;

// The ONVIF cameras of the workstation: registers the hardware type "onvifcamera", serves its
// twelve administrator commands on "object.onvif.cameras", keeps one QOnvifCamera per subgroup of
// the local group "OnvifDeviceManager" and owns the WS-Discovery object. A network plugin:
// everything runs on the Qt network thread of "NetworkHttp".
class QOnvifDeviceManager : public IfNetworkPlugin
{
public:
    QOnvifDeviceManager(IfApp* app, IfHardwareManager* hardwareManager);
    ~QOnvifDeviceManager() override;
    QOnvifDeviceManager(const QOnvifDeviceManager&) = delete;
    QOnvifDeviceManager& operator=(const QOnvifDeviceManager&) = delete;

    const char* name() const override;
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, IfNetworkServerFactory* servers) override;
    void connect() override;
    void disconnect() override;
    void exit() override;

    // The local settings file of the group (it holds logins and passwords) made the owner's only.
    static void restrictSettingsFile(IfApp* app, const QString& group);
    // Only "onvifcamera." followed by a decimal number names a camera.
    static bool isCameraId(const QString& hardwareId);
    // The stored "debugTrace" value: trace switches by camera id (and the discovery's). A value of
    // another shape (hand-edited) reads as no switch on.
    static QHash<QString, bool> decodeDebugTrace(const QVariant& stored);
    static QVariant encodeDebugTrace(const QHash<QString, bool>& trace);

    void discoveryStart(int, IfHardwareDiscoveryStart* cmd);
    void discoveryCancel(int, IfHardwareDiscoveryCancel* cmd);
    void discoveryData(int, IfHardwareDiscoveryData* cmd);
    void addCameras(int, IfOnvifAddCameras* cmd);
    void removeCamera(int, IfHardwareRemove* cmd);
    void connectHardware(int, IfHardwareConnect* cmd);
    void disconnectHardware(int, IfHardwareDisconnect* cmd);
    void getCameraData(int, IfOnvifGetCameraData* cmd);
    void changeConfiguration(int, IfOnvifChangeDeviceConfiguration* cmd);
    void reloadConfiguration(int, IfOnvifReloadDeviceConfiguration* cmd);
    void setDebugTrace(int, IfOnvifSetDebugTrace* cmd);
    void getDebugTrace(int, IfOnvifGetDebugTrace* cmd);

    // For tests and the plugin, on the network thread.
    QStringList cameraIds() const { return m_cameras.keys(); }
    QOnvifCamera* camera(const QString& hardwareId) const { return m_cameras.value(hardwareId); }
    QOnvifNetworkDiscovery* discovery() const { return m_networkDiscovery; }

private:
    QOnvifCamera* createCamera(const QString& hardwareId);
    void loadSettings();
    // Whether the file took them.
    bool saveCameras();
    bool saveDebugTrace();
    void warning(const QString& text) const;

    IfApp* const m_app;
    IfHardwareManager* const m_hardwareManager;
    IfTaskScheduler* m_scheduler = nullptr;
    QIfPtr<IfSettings> m_settings;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QOnvifNetworkDiscovery* m_networkDiscovery = nullptr;
    QHardwareType m_hardwareType;
    // Ordered by id, so that cameras are created and saved in one order.
    QMap<QString, QOnvifCamera*> m_cameras;
    QHash<QString, bool> m_debugTrace;
    QMultiHash<QString, QString> m_addresses;
};
