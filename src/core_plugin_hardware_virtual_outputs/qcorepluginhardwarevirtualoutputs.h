#pragma once

#include "interfaces/ifplugin.h"

#include <memory>

class QVirtualOutputsManager;

// The plugin "VirtualOutputs": from start to stop it holds the virtual outputs of the local device
// (QVirtualOutputsManager), which the hardware manager publishes as the device's outputs.
class QCorePluginHardwareVirtualOutputs : public IfPlugin
{
public:
    explicit QCorePluginHardwareVirtualOutputs(const QString& deviceId);
    ~QCorePluginHardwareVirtualOutputs() override;
    QCorePluginHardwareVirtualOutputs(const QCorePluginHardwareVirtualOutputs&) = delete;
    QCorePluginHardwareVirtualOutputs& operator=(const QCorePluginHardwareVirtualOutputs&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override;

    QString name() const override;
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    // Null before start, after stop and when there is no hardware manager.
    QVirtualOutputsManager* manager() const { return m_manager.get(); }

private:
    IfApp* m_app = nullptr;
    const QString m_deviceId;
    std::unique_ptr<QVirtualOutputsManager> m_manager;
};
