#pragma once

#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifplugin.h"
#include "interfaces/iftask.h"

#include <QtCore/QString>

#include <atomic>
#include <memory>

class IfApp;
class IfDeviceInfo;
class QArchiveStorageController;
class QCoreTaskScheduler;
class QKolsArchiveStorageFactory;

// The engine plugin "Archive": the local archive of the workstation. Init registers the archive
// family, the device's two configuration items, the storage library binding and the record action;
// the archive thread "coreArchiveThread" runs from load to save, and the storage controller lives on
// it.
class QPluginArchive : public IfPlugin, public IfTaskSchedulerObserver, public IfArchivePlugin
{
public:
    // libraryFolder: where the storage library is loaded from; the program's folder when empty.
    explicit QPluginArchive(const QString& device, const QString& libraryFolder = QString());
    ~QPluginArchive() override;
    QPluginArchive(const QPluginArchive&) = delete;
    QPluginArchive& operator=(const QPluginArchive&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("Archive"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override;
    void save() override;
    void stop() override { }
    void exit() override;

    void started() override;
    void stopped() override;

    IfArchiveStorage* storage() override;

    QArchiveStorageController* controller() const { return m_controller.load(); }
    bool isRunning() const { return m_thread != nullptr; }

private:
    void stopThread();

    IfApp* m_app = nullptr;
    const QString m_device;
    const QString m_libraryFolder;
    IfDeviceInfo* m_deviceInfo = nullptr;
    std::unique_ptr<QKolsArchiveStorageFactory> m_factory;
    std::atomic<QArchiveStorageController*> m_controller { nullptr };
    std::unique_ptr<QCoreTaskScheduler> m_thread;
};
