#pragma once

#include "ifnetworkplugin.h"
#include "interfaces/ifplugin.h"

#include <memory>

class IfApp;
class QNetworkManagerQt;

// The engine plugin "NetworkHttp": owns the Qt network thread. Other engine plugins find it by name
// and add their network plugins to it during their own init. TLS material comes from the settings
// group "NetworkHttp".
class QCorePluginNetworkHttp : public IfPlugin, public IfNetworkManager
{
public:
    static const char* const SettingsGroup;

    QCorePluginNetworkHttp();
    ~QCorePluginNetworkHttp() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    // IfPlugin
    QString name() const override { return QStringLiteral("NetworkHttp"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    // IfNetworkManager
    void addPlugin(IfNetworkPlugin* plugin) override;
    void removePlugin(IfNetworkPlugin* plugin) override;

    QNetworkManagerQt* manager() const { return m_manager.get(); }
    // The results of the last load and save.
    bool loaded() const { return m_loaded; }
    bool saved() const { return m_saved; }

private:
    IfApp* m_app = nullptr;
    std::unique_ptr<QNetworkManagerQt> m_manager;
    bool m_loaded = false;
    bool m_saved = false;
};
