#pragma once

#include "interfaces/ifplugin.h"

#include <QtCore/QString>

class IfApp;
class QKolsConnectionManager;

// The engine plugin "Kols": registers the recording-server and point-of-sale message families and
// hands its connection manager to the engine's network manager, which drives it on the network
// thread. Owned by the plugin manager.
class QPluginCoreDeviceKols : public IfPlugin
{
public:
    explicit QPluginCoreDeviceKols(const QString& deviceId);
    ~QPluginCoreDeviceKols() override;
    QPluginCoreDeviceKols(const QPluginCoreDeviceKols&) = delete;
    QPluginCoreDeviceKols& operator=(const QPluginCoreDeviceKols&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return m_name; }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override;

    QKolsConnectionManager* connectionManager() const { return m_manager; }

private:
    IfApp* m_app = nullptr;
    const QString m_name;
    const QString m_deviceId;
    QKolsConnectionManager* m_manager = nullptr;
};
