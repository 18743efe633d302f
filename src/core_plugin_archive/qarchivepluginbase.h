#pragma once

#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifplugin.h"
#include "interfaces/iftask.h"

#include <QtCore/QString>

#include <atomic>
#include <memory>

class IfApp;
class IfArchiveStorageObserver;
class IfDeviceInfo;
class QCoreTaskScheduler;
class QKolsArchiveStorageFactory;

// What the engine's archive plugins share: the interfaces they answer, the storage library binding
// made at init, and the archive thread that runs from load to save with the plugin's storage
// controller on it (made by the plugin's started(), deleted when the thread stops). The thread always
// goes before the controller, so a controller is never deleted while its thread may use it.
class QArchivePluginBase : public IfPlugin, public IfTaskSchedulerObserver, public IfArchivePlugin
{
public:
    ~QArchivePluginBase() override;
    QArchivePluginBase(const QArchivePluginBase&) = delete;
    QArchivePluginBase& operator=(const QArchivePluginBase&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    void start() override { }
    void load() override;
    void save() override;
    void stop() override { }
    void exit() override;

    void stopped() override;

    bool isRunning() const { return m_thread != nullptr; }
    // How long the archive thread's stop waits: its end closes the storages, writing their last data.
    static constexpr int StopWaitMsec = 120000;

protected:
    // threadName: the archive thread's object name; libraryFolder: where the storage library is
    // loaded from, the program's folder when empty.
    QArchivePluginBase(const QString& device, const QString& libraryFolder, const QString& threadName);

    // Makes the storage library binding and loads the library; false, with no binding, when it fails.
    bool loadFactory();
    void setController(IfArchiveStorageObserver* controller) { m_controller = controller; }
    IfArchiveStorageObserver* controllerObject() const { return m_controller.load(); }

    IfApp* m_app = nullptr;
    const QString m_device;
    const QString m_libraryFolder;
    IfDeviceInfo* m_deviceInfo = nullptr;
    std::unique_ptr<QKolsArchiveStorageFactory> m_factory;
    std::unique_ptr<QCoreTaskScheduler> m_thread;

private:
    void stopThread();

    const QString m_threadName;
    std::atomic<IfArchiveStorageObserver*> m_controller { nullptr };
    // A thread its stop left: it keeps the controller and the storage library to the process's end.
    bool m_threadLeft = false;
};
