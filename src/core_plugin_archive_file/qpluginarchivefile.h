#pragma once

#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifplugin.h"
#include "interfaces/iftask.h"

#include <QtCore/QString>

#include <atomic>
#include <memory>

class IfApp;
class IfDeviceInfo;
class QArchiveStorageControllerFile;
class QCoreTaskScheduler;
class QKolsArchiveStorageFactory;

// The engine plugin "ArchiveFile" of the player: reads an archive folder the user picks at run time
// through the storage library. Init registers the archive family and loads the library; the archive
// thread "archiveFileThread" runs from load to save with the folder controller on it. It records
// nothing and keeps no settings.
class QPluginArchiveFile final : public IfPlugin, public IfTaskSchedulerObserver, public IfArchivePlugin
{
public:
    // libraryFolder: where the storage library is loaded from; the program's folder when empty.
    explicit QPluginArchiveFile(const QString& device, const QString& libraryFolder = QString());
    ~QPluginArchiveFile() override;
    QPluginArchiveFile(const QPluginArchiveFile&) = delete;
    QPluginArchiveFile& operator=(const QPluginArchiveFile&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("ArchiveFile"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override { }
    void load() override;
    void save() override;
    void stop() override { }
    void exit() override;

    void started() override;
    void stopped() override;

    IfArchiveStorage* storage() override;

    QArchiveStorageControllerFile* controller() const { return m_storageFile.load(); }
    bool isRunning() const { return m_thread != nullptr; }

private:
    void stopThread();

    IfApp* m_app = nullptr;
    const QString m_device;
    const QString m_libraryFolder;
    IfDeviceInfo* m_deviceInfo = nullptr;
    std::unique_ptr<QKolsArchiveStorageFactory> m_factory;
    std::atomic<QArchiveStorageControllerFile*> m_storageFile { nullptr };
    std::unique_ptr<QCoreTaskScheduler> m_thread;
};
