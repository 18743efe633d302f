#pragma once

#include "interfaces/ifdevicesettingspluginfactory.h"
#include "interfaces/ifplugin.h"
#include "callbacks/qcorecallback.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

class IfApp;
class IfDeviceInfo;
class IfSettings;
class QDeviceSettingsObject;

// The plugin "PluginDeviceSettings": between load and save, the stored additional information of one
// device and of each of its child devices (one QDeviceSettingsObject each). The local device keeps
// its entries at the top of the settings group "DeviceSettings"; a plugin made by the factory (for
// a recording server) keeps them in the subgroup named after its device id, and child devices sit in
// the subgroup of their id below that (dots in ids become "_").
class QCorePluginDeviceSettings : public IfPlugin
{
public:
    // With app (the local device's plugin): registers the object factory "settings" and the
    // family's messages. The factory's plugins are made without one.
    explicit QCorePluginDeviceSettings(const QString& deviceId, IfApp* app = nullptr);
    ~QCorePluginDeviceSettings() override;
    QCorePluginDeviceSettings(const QCorePluginDeviceSettings&) = delete;
    QCorePluginDeviceSettings& operator=(const QCorePluginDeviceSettings&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override;
    QString name() const override;
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override;
    void save() override;
    void stop() override { }
    void exit() override { }

    // Between load and save, null otherwise; on "mainThread" (children change there).
    QDeviceSettingsObject* deviceObject() const { return m_deviceObject.get(); }
    QDeviceSettingsObject* childObject(const QString& childId) const;
    int childCount() const { return m_objects.size(); }

private:
    void createObjects();
    void deleteObjects();
    void deviceChanged(IfDeviceInfo* device, int flags);

    const QString m_deviceId;
    const bool m_ownGroup; // made by the factory: its entries sit in a subgroup of their own
    IfApp* m_app = nullptr;
    IfDeviceInfo* m_device = nullptr; // one reference between load and save
    std::unique_ptr<QCoreCallback> m_callback;
    IfSettings* m_settings = nullptr; // one reference between load and save
    std::unique_ptr<QDeviceSettingsObject> m_deviceObject;
    QHash<QString, QDeviceSettingsObject*> m_objects;
};

// The plugin "PluginDeviceSettingsFactory": makes the settings plugins of devices that have no
// plugin of their own (IfDeviceSettingsPluginFactory).
class QCorePluginDeviceSettingsFactory : public IfPlugin, public IfDeviceSettingsPluginFactory
{
public:
    explicit QCorePluginDeviceSettingsFactory(IfApp* app = nullptr);
    ~QCorePluginDeviceSettingsFactory() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override;
    QString name() const override;
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override { }

    IfPlugin* create(const QString& deviceId) override;

private:
    IfApp* m_app = nullptr;
};
