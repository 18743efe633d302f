#include "app/qapp.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "archive/qcorearchive.h"
#include "interfaces/ifaudiobackmixer.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "texts/qalarmsystemeventinfo.h"
#include "app/qappmessagehandler.h"
#include "app/qappstandins.h"
#include "qassert.h"
#include "app/qcorecmdline.h"
#include "app/qcorejobtracker.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcoresettings.h"
#include "tasks/qcoretask.h"
#include "tasks/qcoretaskscheduler3.h"
#include "tasks/qthreadjoin.h"
#include "scheduler/qscheduleritemfactory.h"
#include "devices/qdevicemanager.h"
#include "texts/qeventtexts.h"
#include "app/qmazoviatextcodec.h"
#include "objects/qobjectfactories.h"
#include "app/qsystemwatchdog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString Category = QStringLiteral("Core");

// The registrations every engine root of the process shares: the first one makes them, the last
// one takes them back.
std::mutex g_sharedMutex;
int g_sharedCount = 0;
QAlarmSystemEventInfo* g_alarmEventInfo = nullptr;

void acquireShared()
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    if (g_sharedCount++ > 0)
        return;
    QMazoviaTextCodec::registerOnce();
    g_alarmEventInfo = new QAlarmSystemEventInfo;
    registerDvrEventInfo(g_alarmEventInfo);
}

void releaseShared()
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    if (--g_sharedCount > 0)
        return;
    unregisterDvrEventInfo(g_alarmEventInfo);
    delete g_alarmEventInfo;
    g_alarmEventInfo = nullptr;
}

// Runs a function on a queue's thread and lets the caller wait for it with a limit.
class QAppCallTask final : public QRefCounted<IfTask>
{
public:
    explicit QAppCallTask(std::function<void()> call)
        : m_call(std::move(call))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        m_call();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_condition.notify_all();
    }
    bool wait(int msec)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::milliseconds(msec), [this] { return m_done; });
    }

private:
    std::function<void()> m_call;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
};

} // namespace

QApp::QApp(const QString& appFolder, const QStringList& arguments, const QString& name, bool echo,
    bool crashHandling, const QAppMakers& makers)
    : m_name(name)
    , m_crashHandling(crashHandling)
    , m_log(echo)
    , m_language(appFolder)
    , m_plugins(this)
{
    m_appFolder = appFolder;
    // The engine's folders keep the lower-case program name, whatever the application calls itself
    // ("Hux" for the GUI).
    m_userFolder = QDir::homePath() + QLatin1Char('/') + QCoreApplication::applicationName().toLower();

    acquireShared();

    m_cmdLine.reset(new QCoreCmdLine(appFolder, arguments));
    m_cmdLine->read();

    m_log.applyOptions(m_cmdLine.get(), QCoreApplication::applicationName().toLower());

    // One entry per line of the banner: the log writes a text's own line breaks escaped.
    for (const char* line : { "----------------------", " Core app initialized", "----------------------" })
        warning(QString::fromLatin1(line));

    if (makers.crashHandler)
        m_crashHandler.reset(makers.crashHandler(this));
    if (m_crashHandler) {
        m_crashHandler->install(&m_log, m_cmdLine.get(), crashHandling);
    } else if (crashHandling) {
        QAppMessageHandler::install(&m_log);
        m_messageHandlerOnly = true;
    }

    m_settings.setRoot(QCoreSettingsManager::rootFromOptions(m_cmdLine.get()));
    // The network manager reads its settings when it is made.
    if (makers.network)
        m_network.reset(makers.network(this));
    if (!m_network)
        m_network.reset(new QAppNetworkStandIn(this));
    {
        QIfPtr<IfSettings> core(m_settings.coreSettings());
        m_language.init(core.get());
    }

    if (makers.frameAllocator)
        m_frameAllocator.reset(makers.frameAllocator());
    if (!m_frameAllocator)
        m_frameAllocator.reset(new QAppFrameAllocatorStandIn);
    m_objects.reset(new QCoreObjectManager);
    m_mainThread.reset(new QCoreTaskScheduler3(this));
    m_mainThread->setObjectName(QStringLiteral("mainThread"));
    m_audioThread.reset(new QCoreTaskScheduler3);
    m_audioThread->setObjectName(QStringLiteral("audioThread"));
    m_devices.reset(new QDeviceManager(m_mainThread.get(), m_objects.get(), &m_plugins));
    m_cpuPool.reset(new QCoreTrackedPoolCpu(m_cmdLine.get()));
    m_taskPool.reset(new QCoreTrackedPoolTask(m_cmdLine.get()));
    m_connections.reset(new QCoreConnectionManager(m_mainThread.get(), this));
    m_schedulerItems.reset(new QSchedulerItemFactory(this));
    m_coreSettings = QIfPtr<IfSettings>(m_settings.coreSettings());
    if (makers.codecs) {
        m_codecs.reset(makers.codecs(&m_log, m_cmdLine.get(), dynamic_cast<QSettings*>(m_coreSettings.get()),
            m_cpuPool.get(), m_frameAllocator.get()));
    }
    if (!m_codecs)
        m_codecs.reset(new QAppCodecFactoryStandIn);
    if (makers.audioBackMixers)
        m_audioBackMixers.reset(makers.audioBackMixers(this));
    m_watchdog.reset(new QSystemWatchdog(this));
    IfAppCrashHandler* crash = m_crashHandler.get();
    m_watchdog->setRestartHook([crash] {
        if (crash)
            crash->restart();
    });
    m_archive.reset(new QCoreArchive(this, QCoreArchive::ReaderCount));

    m_archive->setReaderName(QCoreArchive::RemoteReader, QCoreApplication::translate("QApp", "Remote archives"));
    m_archive->setReaderName(QCoreArchive::LocalReader, QCoreApplication::translate("QApp", "Local archives"));

    m_housekeeping.reset(new QCoreTask(static_cast<IfTaskScheduler*>(m_mainThread.get())));
    m_housekeeping->set(this, &QApp::housekeeping);

    registerGeneralMessages(&m_ioManager);
    registerCmdServerMessages(&m_ioManager);
    registerAlarmSystemMessages(&m_ioManager);

    registerObjectFactories(this);
    // A GUI object's destructor that meets a held thread ends the program; the engine stops first.
    qthreadjoin::setFinalWrites([this] { exit(); });
}

QApp::~QApp()
{
    qthreadjoin::setFinalWrites(nullptr);
    // A thread a stop left running (the watchdog's among them) uses what goes below: the program
    // ends here instead.
    endIfThreadsLeft(QStringLiteral("the engine's teardown"));
    releaseShared();

    m_watchdog.reset();
    m_housekeeping.reset();
    m_archive.reset();
    m_audioBackMixers.reset();
    m_codecs.reset();
    m_coreSettings = QIfPtr<IfSettings>();
    m_schedulerItems.reset();
    m_connections.reset();
    // A job still running was named at "> Threads stop"; give it a last moment to end.
    if (m_poolsStuck && !(m_cpuPool->tracker().waitForIdle(1000) && m_taskPool->tracker().waitForIdle(1000))) {
        // A job that never ends would make the pools' destructors wait for ever.
        m_taskPool.release();
        m_cpuPool.release();
    }
    m_taskPool.reset();
    m_cpuPool.reset();
    m_devices.reset();
    m_audioThread.reset();
    m_mainThread.reset();
    m_network.reset();
    m_objects.reset();
    m_frameAllocator.reset();
    m_cmdLine.reset();

    m_settings.barrier();

    for (const char* line : { "-----------------", " Core app exited", "-----------------" })
        warning(QString::fromLatin1(line));

    if (m_crashHandler)
        m_crashHandler->uninstall(m_crashHandling);
    else if (m_messageHandlerOnly)
        QAppMessageHandler::remove();
    m_crashHandler.reset();
}

void QApp::startCrashReportTask(const QString& folder, int delaySeconds)
{
    if (m_crashHandler)
        m_crashHandler->startReportTask(folder, delaySeconds);
}

void QApp::setReportErrors(bool enabled)
{
    QIfPtr<IfSettings> core(m_settings.coreSettings());
    if (core)
        core->setValue(QStringLiteral("reportErrors"), enabled);
}

bool QApp::reportErrors()
{
    QIfPtr<IfSettings> core(m_settings.coreSettings());
    return core && core->value(QStringLiteral("reportErrors"), false).toBool();
}

int QApp::instanceCount()
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    return g_sharedCount;
}

void QApp::init()
{
    info(QStringLiteral("> Init application"));

    Q_ASSERTL(m_audioThread);
    if (m_audioThread) {
        m_audioThread->start();
        m_audioThread->setPriority(QThread::HighPriority);
        raiseAudioPriority();
    }
    Q_ASSERTL(m_mainThread);
    if (m_mainThread)
        m_mainThread->start();
}

void QApp::exit()
{
    Q_ASSERTL(m_mainThread);
    {
        std::unique_lock<std::mutex> lock(m_exitMutex);
        if (m_exiting) {
            // The first exit's own thread, or its stop on "mainThread", whose stages end the program
            // through here when a thread is left: waiting would wait for itself.
            const QThread* current = QThread::currentThread();
            if (m_exitThread == std::this_thread::get_id() || current == m_mainThread.get()
                || current == m_audioThread.get())
                return;
            lock.unlock();
            warning(QStringLiteral("> Exit application: waits for the exit under way on another thread"));
            lock.lock();
            if (!m_exitEnded.wait_for(lock, std::chrono::milliseconds(ExitWaitMsec), [this] { return m_exited; })) {
                lock.unlock();
                warning(QStringLiteral("The exit under way did not end within %1 ms: the second exit goes on").arg(ExitWaitMsec));
            }
            return;
        }
        m_exiting = true;
        m_exitThread = std::this_thread::get_id();
    }
    warning(QStringLiteral("> Exit application"));
    if (m_mainThread)
        m_mainThread->stop(ExitWaitMsec);
    if (m_audioThread)
        m_audioThread->stop();
    endIfThreadsLeft(QStringLiteral("the engine's exit"));
    {
        std::lock_guard<std::mutex> lock(m_exitMutex);
        m_exited = true;
    }
    m_exitEnded.notify_all();
}

void QApp::exitWithoutGui()
{
    if (m_connections && m_mainThread && m_connections->isConnected()) {
        QIfPtr<QAppCallTask> save(new QAppCallTask([this] {
            if (m_connections->isConnected())
                m_connections->disconnect();
        }));
        if (!m_mainThread->queue(save.get()) || !save->wait(SaveWaitMsec))
            warning(QStringLiteral("The engine's save did not end within %1 ms: the engine exits without it").arg(SaveWaitMsec));
    }
    // Through the group, so that a write that fails is heard.
    if (m_coreSettings)
        m_coreSettings->sync();
    exit();
}

bool QApp::raiseCurrentThreadPriority(QString* error)
{
    QStringList reasons;
    sched_param param {};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    const int rr = pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    if (rr == 0)
        return true;
    reasons << QStringLiteral("SCHED_RR: %1").arg(QString::fromLocal8Bit(std::strerror(rr)));
    // On Linux a nice value set for a thread id applies to that thread only.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && current > -10 && ::setpriority(PRIO_PROCESS, tid, -10) == 0)
        return true;
    if (errno == 0 && current <= -10)
        return true;
    reasons << QStringLiteral("nice: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (error)
        *error = reasons.join(QStringLiteral(", "));
    return false;
}

void QApp::raiseAudioPriority()
{
    auto result = std::make_shared<QString>();
    auto ok = std::make_shared<bool>(false);
    QIfPtr<QAppCallTask> task(new QAppCallTask([result, ok] { *ok = raiseCurrentThreadPriority(result.get()); }));
    if (!m_audioThread->queue(task.get()) || !task->wait(10000)) {
        info(QStringLiteral("Thread priority of \"audioThread\" not raised: the thread did not answer"));
        return;
    }
    if (!*ok)
        info(QStringLiteral("Thread priority of \"audioThread\" not raised: %1").arg(*result));
}

void QApp::start()
{
    info(QStringLiteral("> Starting core app ..."));
    info(QStringLiteral("Settings path: \"%1\"").arg(m_settings.root()));

    info(QStringLiteral("> Watchdog start"));
    m_watchdog->start();
    m_watchdog->addThread(m_mainThread.get(), QStringLiteral("Main thread"), -1);

    if (!m_name.isEmpty()) {
        postSystemEvent(3, 3, QStringLiteral("System is starting up"), false, false);
        postSystemEvent(1, 11, QString(), false, true);
    }

    info(QStringLiteral("> Codecs init"));
    m_codecs->init();

    info(QStringLiteral("> Objects init"));
    m_objects->init();

    info(QStringLiteral("> Plugins init"));
    m_plugins.init(QCorePluginManager::pluginFolder(m_appFolder));

    info(QStringLiteral("> Io manager init"));
    m_ioManager.init(this);

    info(QStringLiteral("> Network start"));
    m_cmdDispatcher.reset(m_network->createDispatcher());
    m_network->start();

    info(QStringLiteral("> Plugins start"));
    m_plugins.start();

    info(QStringLiteral("> Objects start"));
    m_objects->start();

    warning(QStringLiteral("> Core app started."));
    startCrashReportTask(m_log.logPath(), 10);

    m_housekeeping->schedule(10000);
}

void QApp::housekeeping()
{
    m_frameAllocator->trim();
    m_housekeeping->schedule(10000);
    if (m_cmdLine->value(QStringLiteral("allocator.logReports"), false).toBool()) {
        info(QStringLiteral("Media frame buffer: Allocated %1 MB")
                 .arg(m_frameAllocator->allocatedBytes() / 1048576));
    }
}

void QApp::load()
{
    info(QStringLiteral("> load"));
    m_objects->load();
    m_settings.connect(m_connections->id());
    m_plugins.load();
    m_network->connectPlugins();
    m_schedulerItems->registerCommands();
}

void QApp::save()
{
    info(QStringLiteral("> save"));
    if (!m_name.isEmpty()) {
        postSystemEvent(3, 3, QStringLiteral("System is shutting down"), false, false);
        postSystemEvent(1, 11, QString(), true, false);
    }
    m_schedulerItems->unregisterCommands();
    m_network->disconnectPlugins();
    m_plugins.save();
    m_settings.disconnect();
    m_objects->save();
}

void QApp::stop()
{
    warning(QStringLiteral("> Stopping core app ..."));

    info(QStringLiteral("> Objects stop"));
    m_objects->stop();

    info(QStringLiteral("> Plugins stop"));
    m_plugins.stop();

    info(QStringLiteral("> Threads stop"));
    // A report task still in its start delay ends now instead of holding up the pools.
    if (m_crashHandler)
        m_crashHandler->stopReportTasks();
    waitForPools();
    m_housekeeping->cancel();
    m_mainThread->clear();

    info(QStringLiteral("> Network exit"));
    m_network->stop();
    m_cmdDispatcher.reset();
    // From here on the plugins' objects go: a thread a stop left running would run into them.
    endIfThreadsLeft(QStringLiteral("\"> Network exit\""));

    info(QStringLiteral("> Io manager exit"));
    m_ioManager.exit();

    info(QStringLiteral("> Plugins exit"));
    m_plugins.exit();

    info(QStringLiteral("> Objects exit"));
    m_objects->exit();

    info(QStringLiteral("> Codecs exit"));
    m_codecs->exit();

    info(QStringLiteral("> Watchdog stop"));
    m_watchdog->removeThread(m_mainThread.get());
    m_watchdog->stop();

    info(QStringLiteral("Core app stopped ..."));
}

void QApp::endIfThreadsLeft(const QString& stage)
{
    if (qthreadjoin::leftRunning().isEmpty())
        return;
    // The end skips every destructor: the engine's settings are written first.
    if (m_coreSettings)
        m_coreSettings->sync();
    qthreadjoin::endIfLeft(stage, &m_log);
}

void QApp::waitForPools()
{
    bool ok = false;
    const int limit = m_cmdLine->value(QStringLiteral("threads.stopTimeoutMsec"), ThreadsStopTimeoutMsec).toInt(&ok);
    const int msec = ok && limit >= 0 ? limit : ThreadsStopTimeoutMsec;
    QCoreJobTracker* trackers[] = { &m_cpuPool->tracker(), &m_taskPool->tracker() };
    const char* names[] = { "CPU", "task" };
    for (int i = 0; i < 2; ++i) {
        if (trackers[i]->waitForIdle(msec))
            continue;
        m_poolsStuck = true;
        const QStringList running = trackers[i]->running();
        warning(QStringLiteral("%1 pool: %2 job(s) still running after %3 ms")
                    .arg(QLatin1String(names[i]))
                    .arg(trackers[i]->count())
                    .arg(msec));
        for (const QString& kind : running)
            warning(QStringLiteral("Job still running: %1").arg(kind));
    }
}

void QApp::postSystemEvent(int severity, int type, const QString& text, bool clearFirst, bool clearSecond)
{
    QDvrEvent event;
    m_log.makeEvent(&event, severity, type, nullptr);
    event.dvrId = m_name;
    event.message = text;
    if (clearFirst)
        event.time1 = event.localTime1 = 0;
    if (clearSecond)
        event.time2 = event.localTime2 = 0;
    m_log.postEvent(event);
}

void QApp::info(const QString& text) { m_log.info(text, QString(), Category); }

void QApp::warning(const QString& text) { m_log.warning(text, QString(), Category); }

bool QApp::queryInterface(const QGuid& iid, void** out)
{
    if (out && m_audioBackMixers && iid == IfAudioBackMixerFactory::IID) {
        *out = m_audioBackMixers.get();
        return true;
    }
    return qLookupInterface<IfApp, IfUnknownInterface>(static_cast<IfApp*>(this), iid, out);
}

IfCmdLine* QApp::cmdLine() { return m_cmdLine.get(); }
IfMediaCodecFactory* QApp::codecs() { return m_codecs->factory(); }
IfArchive* QApp::archive() { return m_archive.get(); }
IfObjectManager* QApp::objects() { return m_objects.get(); }
IfTaskQueue* QApp::cpuPool() { return m_cpuPool.get(); }
IfTaskQueue* QApp::taskPool() { return m_taskPool.get(); }
IfTaskScheduler* QApp::mainThread() { return m_mainThread.get(); }
IfSchedulerItemFactory* QApp::schedulerItems() { return m_schedulerItems.get(); }
IfTaskScheduler* QApp::audioThread() { return m_audioThread.get(); }
IfFrameAllocator* QApp::frameAllocator() { return m_frameAllocator.get(); }
IfConnectionManager* QApp::connectionManager() { return m_connections.get(); }
IfDeviceManager* QApp::devices() { return m_devices.get(); }
IfNetworkCmdDispatcher* QApp::cmdDispatcher() { return m_cmdDispatcher.get(); }
IfSystemWatchdog* QApp::watchdog() { return m_watchdog.get(); }
QThread* QApp::mainThreadObject() { return m_mainThread.get(); }
QThread* QApp::audioThreadObject() { return m_audioThread.get(); }
QThread* QApp::networkThread() { return m_network->thread(); }
IfNetworkManager* QApp::network() { return m_network->manager(); }
