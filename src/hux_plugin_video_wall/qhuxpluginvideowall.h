#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class QVideoWallCmdServer;
class ViewFactoryInterface;
class QVideoWallSettingsManager;

// The video wall ("VideoWall"): every workstation is a monitor through its video-wall command server
// (an engine network plugin, off until its settings switch it on) and a controller through the
// monitor list of its settings manager. Test configurations may shorten the windows' 3000 ms poll
// ("debug.videoWall.pollIntervalMs").
class QHuxPluginVideoWall : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginVideoWall(const QString& deviceId = QStringLiteral("hux"), QObject* parent = nullptr);
    ~QHuxPluginVideoWall() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    QVideoWallCmdServer* server() const { return m_server.get(); }
    QVideoWallSettingsManager* settingsManager() const { return m_settings.get(); }

private:
    QString m_deviceId;
    HuxInterface* m_app = nullptr;
    std::unique_ptr<QVideoWallCmdServer> m_server;
    std::unique_ptr<QVideoWallSettingsManager> m_settings;
    std::unique_ptr<ViewFactoryInterface> m_factory;
    bool m_factoryAdded = false;
};
