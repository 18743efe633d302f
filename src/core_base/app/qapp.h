#pragma once

#include "ifapp.h"
#include "interfaces/iftask.h"
#include "app/qappmakers.h"
#include "app/qcoreconnectionmanager.h"
#include "app/qcorelanguage.h"
#include "app/qcorelog.h"
#include "app/qcorepluginmanager.h"
#include "app/qcoresettingsmanager.h"
#include "objects/qiomanager.h"

#include <QtCore/QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QCoreArchive;
class IfAudioBackMixerFactory;
class QAppCodecFactoryStandIn;
class QAppFrameAllocatorStandIn;
class QCoreCmdLine;
class QCoreObjectManager;
class QCoreTask;
class QCoreTaskScheduler3;
class QSchedulerItemFactory;
class QDeviceManager;
class QSystemWatchdog;
template <class Pool> class QCoreTrackedPool;
class QCoreThreadPoolCpu;
class QCoreThreadPoolTask;

// The engine root: creates and owns every engine manager, and drives the engine through init, start
// (on "mainThread"), load and save around each connection, stop (on "mainThread") and exit. The
// constructor, init, exit and the destructor run on the creating thread, never on "mainThread".
class QApp final : public IfApp, public IfTaskSchedulerObserver, public QCoreConnectionManagerObserver
{
public:
    // How long "> Threads stop" waits for the pools' jobs before it names those still running and
    // goes on; "threads.stopTimeoutMsec" overrides it.
    static constexpr int ThreadsStopTimeoutMsec = 30000;
    // How long exit waits for the engine's stop on "mainThread" (its own waits, the pools' above
    // among them, fit in it); past it the program ends without the teardown (qthreadjoin).
    static constexpr int ExitWaitMsec = 120000;

    // makers make the frame allocator, the codec factory, the mixer factory and the network manager;
    // empty makers leave the stand-ins (and no mixers).
    QApp(const QString& appFolder, const QStringList& arguments, const QString& name, bool echo,
        bool crashHandling, const QAppMakers& makers = QAppMakers());
    ~QApp() override;
    QApp(const QApp&) = delete;
    QApp& operator=(const QApp&) = delete;

    // Returns once start has run on "mainThread".
    void init();
    // Returns once stop has run and both scheduler threads have ended; a stop still running after
    // ExitWaitMsec ends the program instead (qthreadjoin::endIfLeft). A second call on the thread of
    // the first or on the engine's threads (the engine's own end asks for it) returns at once; one on
    // another thread (the end's watchdog, a GUI object's end) waits for the first to end, at most
    // ExitWaitMsec, so that it does not go on to end the process while the first still writes.
    void exit();
    // The end of an engine whose GUI does not end it (the end's watchdog over a late GUI thread): what
    // the GUI's disconnection would have the engine save (the connection's state, the objects' and
    // plugins' settings, the engine's settings file) is saved first, on "mainThread" within
    // SaveWaitMsec, before the exit, which may meet a thread it leaves and end the process.
    void exitWithoutGui();
    static constexpr int SaveWaitMsec = 10000;

    bool queryInterface(const QGuid& iid, void** out) override;
    QString name() const override { return m_name; }
    IfCmdLine* cmdLine() override;
    IfAppLog* log() override { return &m_log; }
    IfAppLanguage* language() override { return &m_language; }
    IfMediaCodecFactory* codecs() override;
    IfPluginManager* plugins() override { return &m_plugins; }
    IfObjectManager* objects() override;
    IfTaskQueue* cpuPool() override;
    IfTaskQueue* taskPool() override;
    IfTaskScheduler* mainThread() override;
    IfTaskScheduler* audioThread() override;
    IfFrameAllocator* frameAllocator() override;
    IfConnectionManager* connectionManager() override;
    IfSettingsManagerEx* settings() override { return &m_settings; }
    IfIoManager* ioManager() override { return &m_ioManager; }
    IfDeviceManager* devices() override;
    // Null until the item factory registry exists.
    IfSchedulerItemFactory* schedulerItems() override;
    // Null without a network manager (the stand-in); its thread is networkThread().
    IfNetworkManager* network() override;
    IfArchive* archive() override;
    IfNetworkCmdDispatcher* cmdDispatcher() override;
    IfSystemWatchdog* watchdog() override;
    QThread* mainThreadObject() override;
    QThread* audioThreadObject() override;
    QThread* networkThread() override;

    QCorePluginManager* pluginManager() { return &m_plugins; }
    QCoreLog* coreLog() { return &m_log; }
    QCoreSettingsManager* settingsManager() { return &m_settings; }
    QCoreConnectionManager* coreConnectionManager() { return m_connections.get(); }
    QCoreObjectManager* objectManager() { return m_objects.get(); }
    QSystemWatchdog* systemWatchdog() { return m_watchdog.get(); }
    // Null without a crash handler maker.
    IfAppCrashHandler* crashHandler() { return m_crashHandler.get(); }

    // Hands a crash report sender for folder to the task pool, which runs it after delaySeconds;
    // nothing without a crash handler.
    void startCrashReportTask(const QString& folder, int delaySeconds);
    // The operator's choice to send error reports: "reportErrors" of the core settings.
    void setReportErrors(bool enabled);
    bool reportErrors();
    QString appFolder() const { return m_appFolder; }
    QString userFolder() const { return m_userFolder; }

    // The number of engine roots alive in the process (the process-wide registrations are held
    // while it is not 0).
    static int instanceCount();

    // Asks Linux for a higher priority of the calling thread: real-time round robin when permitted,
    // else a lower nice value. False with the reasons in error when both are refused.
    static bool raiseCurrentThreadPriority(QString* error);

private:
    // "mainThread"
    void started() override { start(); }
    void stopped() override { stop(); }
    void connected() override { load(); }
    void disconnecting() override { save(); }

    void start();
    void stop();
    // Ends the program when a stop left threads running (qthreadjoin), before stage frees what they use.
    void endIfThreadsLeft(const QString& stage);
    void load();
    void save();
    void housekeeping();
    void raiseAudioPriority();
    void waitForPools();
    void postSystemEvent(int severity, int type, const QString& text, bool clearFirst, bool clearSecond);
    void info(const QString& text);
    void warning(const QString& text);

    QString m_appFolder;
    QString m_userFolder;
    QString m_name;
    bool m_crashHandling = false;
    std::unique_ptr<QCoreCmdLine> m_cmdLine;
    QCoreLog m_log;
    QCoreLanguage m_language;
    QCorePluginManager m_plugins;
    std::unique_ptr<QCoreObjectManager> m_objects;
    std::unique_ptr<QCoreConnectionManager> m_connections;
    QCoreSettingsManager m_settings;
    std::unique_ptr<QCoreTaskScheduler3> m_mainThread;
    std::unique_ptr<QCoreTaskScheduler3> m_audioThread;
    std::unique_ptr<QCoreTrackedPool<QCoreThreadPoolCpu>> m_cpuPool;
    std::unique_ptr<QCoreTrackedPool<QCoreThreadPoolTask>> m_taskPool;
    std::unique_ptr<IfFrameAllocator> m_frameAllocator;
    std::unique_ptr<QSystemWatchdog> m_watchdog;
    std::unique_ptr<IfAppCodecs> m_codecs;
    std::unique_ptr<IfAudioBackMixerFactory> m_audioBackMixers;
    // The core settings group the codec factory reads; held as long as the factory lives.
    QIfPtr<IfSettings> m_coreSettings;
    QIoManager m_ioManager;
    std::unique_ptr<QDeviceManager> m_devices;
    std::unique_ptr<QSchedulerItemFactory> m_schedulerItems;
    std::unique_ptr<QCoreArchive> m_archive;
    std::unique_ptr<IfNetworkCmdDispatcher> m_cmdDispatcher;
    std::unique_ptr<QCoreTask> m_housekeeping;
    std::unique_ptr<IfAppNetwork> m_network;
    std::unique_ptr<IfAppCrashHandler> m_crashHandler;
    // Crash handling without a handler: only the message handler was installed.
    bool m_messageHandlerOnly = false;
    // Pools that still had running jobs at shut-down are left behind: deleting them would wait for ever.
    bool m_poolsStuck = false;
    // The first exit's thread, and whether it has ended.
    std::mutex m_exitMutex;
    std::condition_variable m_exitEnded;
    bool m_exiting = false;
    bool m_exited = false;
    std::thread::id m_exitThread;
};
