#pragma once

#include "interfaces/ifplugin.h"

#include <QtCore/QString>

#include <memory>

class IfApp;
class QTronvelDatabase;

// The engine plugin of the Tronvel monitoring-log integration: registers the family at init and
// keeps the database object while a settings connection is open (load to save).
class QCorePluginTronvel : public IfPlugin
{
public:
    explicit QCorePluginTronvel(const QString& deviceId);
    ~QCorePluginTronvel() override;
    QCorePluginTronvel(const QCorePluginTronvel&) = delete;
    QCorePluginTronvel& operator=(const QCorePluginTronvel&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override;
    QString name() const override;
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override;
    void save() override;
    void stop() override { }
    void exit() override { }

    QTronvelDatabase* database() const { return m_database.get(); }

private:
    const QString m_deviceId;
    IfApp* m_app = nullptr;
    std::unique_ptr<QTronvelDatabase> m_database;
};
