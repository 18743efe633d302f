#pragma once

// The engine plugin "KolsBackup": video backup from recording servers into folders on disk. Init
// registers the backup family, creates the backup manager and hands it to the network manager, and
// registers the scheduler action "KolsBackupAction". Its IfKolsBackup part holds the connection to
// the local device's own backup service.

#include "ifkolsbackup.h"
#include "interfaces/ifplugin.h"
#include "qkolsbackupmasterdeviceconnection.h"

#include <QtCore/QString>

#include <memory>

class IfApp;
class QKolsBackupManager;

class QPluginKolsBackup : public IfPlugin, public IfKolsBackup
{
public:
    explicit QPluginKolsBackup(const QString& device);
    ~QPluginKolsBackup() override;
    QPluginKolsBackup(const QPluginKolsBackup&) = delete;
    QPluginKolsBackup& operator=(const QPluginKolsBackup&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("KolsBackup"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override { }
    void save() override { }
    void stop() override { }
    void exit() override;

    void setMasterDeviceConnection(const QKolsBackupConnection& connection) override { m_master.set(connection); }
    QKolsBackupConnection masterDeviceConnection() override { return m_master.get(); }

    QKolsBackupManager* manager() const { return m_manager.get(); }

private:
    IfApp* m_app = nullptr;
    const QString m_device;
    std::unique_ptr<QKolsBackupManager> m_manager;
    QKolsBackupMasterDeviceConnection m_master;
};
