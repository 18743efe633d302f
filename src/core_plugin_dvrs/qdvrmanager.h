#pragma once

#include "interfaces/ifplugin.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

#include <memory>

class IfApp;
class IfDeviceInfo;
class QDvrStorageSettings;

// The engine plugin "DvrManager": registers the two server-list families, publishes "object.dvrs"
// and the right "DvrConfirmAlarm" on its device, and brings up the storage that serves the list:
// the settings storage, or the database storage of a "Database" host plugin.
class QDvrManager final : public IfPlugin
{
    Q_DECLARE_TR_FUNCTIONS(QDvrManager)

public:
    // deviceId: the local device ("hux"); settingsStorage: true for the settings storage.
    QDvrManager(const QString& deviceId, bool settingsStorage);
    ~QDvrManager() override;
    QDvrManager(const QDvrManager&) = delete;
    QDvrManager& operator=(const QDvrManager&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("DvrManager"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override;

    QDvrStorageSettings* settingsStorage() const { return m_storage.get(); }

private:
    IfApp* m_app = nullptr;
    const QString m_deviceId;
    std::unique_ptr<QDvrStorageSettings> m_storage;
    IfDeviceInfo* m_device = nullptr; // one reference held from init on
    const bool m_settingsStorage;
};
