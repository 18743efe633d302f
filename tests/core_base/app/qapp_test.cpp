#include "interfaces/ifframeallocator.h"
#include "core_utils/qnullmediacodecfactory.h"
#include "interfaces/ifplugin.h"
#include "fakeaudiobackmixer.h"
#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifaudiobackchannel.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifplaybackchannel.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifarchivemap.h"
#include "interfaces/ifalarmsystemzone.h"
#include "interfaces/ifdoor.h"
#include "interfaces/ifinput.h"
#include "interfaces/ifoutput.h"
#include "interfaces/ifposchannel.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifsettings.h"
#include "app/qapp.h"
#include "qassert.h"
#include "ifmsg.h"
#include "app/qcoreconnectionmanager.h"
#include "objects/qcoreobjectmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Records each stage it is driven through with the name of the thread it ran on.
class RecordingPlugin final : public IfPlugin
{
public:
    RecordingPlugin(QString name, bool initResult, QStringList* stages, QApp** app = nullptr)
        : m_name(std::move(name))
        , m_initResult(initResult)
        , m_stages(stages)
        , m_app(app)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPlugin, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString name() const override { return m_name; }
    bool init(IfApp*, const QString&) override
    {
        record("init");
        return m_initResult;
    }
    void start() override { record("start"); }
    void load() override
    {
        record("load");
        if (m_app && (*m_app)->settingsManager()->isConnected())
            record("connected");
    }
    void save() override
    {
        if (m_app && (*m_app)->settingsManager()->isConnected())
            record("connected");
        record("save");
    }
    void stop() override
    {
        record("stop");
        if (duringStop)
            duringStop();
    }
    void exit() override { record("exit"); }
    // Runs on "mainThread" in the plugin's stop.
    std::function<void()> duringStop;

private:
    void record(const char* stage)
    {
        *m_stages << QStringLiteral("%1 %2 %3").arg(m_name, QLatin1String(stage), QThread::currentThread()->objectName());
    }
    QString m_name;
    bool m_initResult;
    QStringList* m_stages;
    QApp** m_app;
};

// A pool job that runs until the test lets it go.
class BlockingJob final : public QRefCounted<IfTask>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_running = true;
        m_condition.notify_all();
        m_condition.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
    }
    bool waitRunning()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(10), [this] { return m_running; });
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_running = false;
    bool m_released = false;
};

// A frame allocator that only tells the test when it is deleted.
class MarkedAllocator final : public IfFrameAllocator
{
public:
    explicit MarkedAllocator(bool* deleted)
        : m_deleted(deleted)
    {
    }
    ~MarkedAllocator() override { *m_deleted = true; }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfFrameAllocator, IfUnknownInterface>(this, iid, out);
    }
    bool createMeta(int, IfMsg**) override { return false; }

private:
    bool* m_deleted;
};

// A codec factory that records its init and exit among the plugin stages, and its deletion.
class RecordingCodecs final : public IfAppCodecs, public QNullMediaCodecFactory
{
public:
    RecordingCodecs(QStringList* stages, bool* deleted)
        : m_stages(stages)
        , m_deleted(deleted)
    {
    }
    ~RecordingCodecs() override { *m_deleted = true; }
    IfMediaCodecFactory* factory() override { return this; }
    void init() override { *m_stages << "codecs init " + QThread::currentThread()->objectName(); }
    void exit() override { *m_stages << "codecs exit " + QThread::currentThread()->objectName(); }

private:
    QStringList* m_stages;
    bool* m_deleted;
};

class QAppTest : public ::testing::Test
{
protected:
    QStringList arguments(const QStringList& extra = {}) const
    {
        return QStringList { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                   QStringLiteral("-log_path"), m_dir.path() + "/logs" }
            + extra;
    }
    // The texts of the "log" set, one entry per line.
    QStringList logTexts(const QString& set = QStringLiteral("log")) const
    {
        QFile file(m_dir.path() + "/logs/" + set + "1.txt");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        for (const QString& line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            texts << line.section(QStringLiteral(" | "), 3);
        return texts;
    }

    QTemporaryDir m_dir;
};

TEST_F(QAppTest, StartAndStopLogTheFullSequenceOnTheirThreads)
{
    QStringList stages;
    QThread::currentThread()->setObjectName(QStringLiteral("creator"));
    {
        QApp app(m_dir.path(), arguments(), QStringLiteral("hux"), false, true);
        EXPECT_EQ(QApp::instanceCount(), 1);
        ASSERT_TRUE(app.pluginManager()->addObject(new RecordingPlugin(QStringLiteral("rec"), true, &stages)));
        EXPECT_EQ(app.cmdDispatcher(), nullptr);
        app.init();
        EXPECT_NE(app.cmdDispatcher(), nullptr);
        EXPECT_TRUE(app.networkThread()->isRunning());
        EXPECT_TRUE(app.mainThreadObject()->isRunning());
        EXPECT_TRUE(app.audioThreadObject()->isRunning());
        app.exit();
        EXPECT_EQ(app.cmdDispatcher(), nullptr);
        EXPECT_FALSE(app.mainThreadObject()->isRunning());
        EXPECT_FALSE(app.audioThreadObject()->isRunning());
        EXPECT_FALSE(app.networkThread()->isRunning());
    }
    EXPECT_EQ(QApp::instanceCount(), 0);

    QStringList texts = logTexts();
    for (int i = texts.size() - 1; i >= 0; --i) {
        if (texts[i].startsWith(QStringLiteral("Thread priority of \"audioThread\" not raised")))
            texts.removeAt(i);
    }
    const QStringList expected {
        "----------------------",
        " Core app initialized",
        "----------------------",
        "> Init application",
        "> Starting core app ...",
        "Settings path: \"" + m_dir.path() + "/settings\"",
        "> Watchdog start",
        "System is starting up",
        "> Codecs init",
        "> Objects init",
        "> Plugins init",
        "Plugin was successfully loaded",
        "> Io manager init",
        "> Network start",
        "> Plugins start",
        "> Objects start",
        "> Core app started.",
        "> Exit application",
        "> Stopping core app ...",
        "> Objects stop",
        "> Plugins stop",
        "> Threads stop",
        "> Network exit",
        "> Io manager exit",
        "> Plugins exit",
        "Plugin exiting",
        "Plugin exited",
        "Deleting plugin",
        "> Objects exit",
        "> Codecs exit",
        "> Watchdog stop",
        "Core app stopped ...",
        "-----------------",
        " Core app exited",
        "-----------------",
    };
    EXPECT_EQ(texts.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(stages, (QStringList { "rec init mainThread", "rec start mainThread", "rec stop mainThread",
                          "rec exit mainThread" }));

    // The banners and the start and stop lines are warnings.
    const QStringList errors = logTexts(QStringLiteral("errors"));
    for (const char* line : { " Core app initialized", "> Core app started.", "> Exit application",
             "> Stopping core app ...", " Core app exited" })
        EXPECT_TRUE(errors.contains(QLatin1String(line))) << line;
    EXPECT_FALSE(errors.contains(QStringLiteral("> Plugins init")));
    QThread::currentThread()->setObjectName(QString());
}

TEST_F(QAppTest, LoadAndSaveRunAroundEachConnection)
{
    QStringList stages;
    QApp* self = nullptr;
    QApp app(m_dir.path(), arguments(), QString(), false, false);
    self = &app;
    ASSERT_TRUE(app.pluginManager()->addObject(new RecordingPlugin(QStringLiteral("rec"), true, &stages, &self)));
    app.init();
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(app.coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        EXPECT_TRUE(app.settingsManager()->isConnected());
        EXPECT_TRUE(app.coreConnectionManager()->disconnect());
        EXPECT_FALSE(app.settingsManager()->isConnected());
    }
    app.exit();

    QStringList connection;
    for (const QString& text : logTexts()) {
        if (text == "> load" || text == "> save")
            connection << text;
        // Without a name no system events are posted.
        EXPECT_NE(text, QStringLiteral("System is starting up"));
        EXPECT_NE(text, QStringLiteral("System is shutting down"));
    }
    EXPECT_EQ(connection, (QStringList { "> load", "> save", "> load", "> save" }));
    const QStringList pair { "rec load mainThread", "rec connected mainThread", "rec connected mainThread",
        "rec save mainThread" };
    EXPECT_EQ(stages.mid(2, 8), pair + pair);
}

// A second exit while the first still runs: on another thread (the end's watchdog, a GUI object's end)
// it waits for the first to end instead of going on to end the process under it; on the engine's own
// thread (its stop's stages end the program through it) it returns at once.
TEST_F(QAppTest, ASecondExitOnAnotherThreadWaitsForTheFirstToEnd)
{
    QStringList stages;
    QApp app(m_dir.path(), arguments(), QString(), false, false);
    auto* plugin = new RecordingPlugin(QStringLiteral("rec"), true, &stages);
    const QString waiting = QStringLiteral("> Exit application: waits for the exit under way on another thread");
    QStringList seenBySecond;
    std::thread second;
    plugin->duringStop = [&] {
        // The engine's own thread: at once.
        app.exit();
        second = std::thread([&] {
            app.exit();
            seenBySecond = logTexts();
        });
        const QDeadlineTimer deadline(10000);
        while (!logTexts().contains(waiting) && !deadline.hasExpired())
            QThread::msleep(5);
    };
    ASSERT_TRUE(app.pluginManager()->addObject(plugin));
    app.init();
    app.exit();
    second.join();
    EXPECT_TRUE(seenBySecond.contains(waiting));
    EXPECT_TRUE(seenBySecond.contains(QStringLiteral("Core app stopped ...")))
        << "the second exit returned before the first had ended";
    EXPECT_EQ(logTexts().count(QStringLiteral("> Exit application")), 1);
}

// The end's watchdog ends an engine whose GUI thread is late: what the GUI's disconnection would have
// the engine save (the plugins' and objects' state, the engine's settings file) is saved before the
// exit, which may meet a thread it leaves and end the process; a plain exit runs no save.
TEST_F(QAppTest, AnEndWithoutTheGuiSavesTheEngineBeforeItsExit)
{
    for (const bool withoutGui : { false, true }) {
        SCOPED_TRACE(withoutGui ? "without the GUI" : "a plain exit");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QStringList stages;
        QApp* self = nullptr;
        QApp app(dir.path(), { "hux", "-settings_path", dir.path() + "/settings", "-log_path", dir.path() + "/logs" },
            QString(), false, false);
        self = &app;
        ASSERT_TRUE(app.pluginManager()->addObject(new RecordingPlugin(QStringLiteral("rec"), true, &stages, &self)));
        app.init();
        ASSERT_TRUE(app.coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        QIfPtr<IfSettings> core(app.settingsManager()->coreSettings());
        core->setValue(QStringLiteral("lastRun"), 7);
        if (withoutGui)
            app.exitWithoutGui();
        else
            app.exit();
        if (withoutGui) {
            QSettings written(dir.path() + "/settings/core/core.ini", QSettings::IniFormat);
            EXPECT_TRUE(written.allKeys().join(' ').contains(QLatin1String("lastRun")));
        }
        EXPECT_EQ(stages.contains(QStringLiteral("rec save mainThread")), withoutGui);
        if (withoutGui)
            EXPECT_LT(stages.indexOf(QStringLiteral("rec save mainThread")), stages.indexOf(QStringLiteral("rec stop mainThread")));
        EXPECT_FALSE(app.coreConnectionManager()->isConnected() && withoutGui);
    }
}

TEST_F(QAppTest, NamedEngineReportsShuttingDownOnDisconnect)
{
    QApp app(m_dir.path(), arguments(), QStringLiteral("hux"), false, false);
    app.init();
    EXPECT_TRUE(app.coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
    EXPECT_TRUE(app.coreConnectionManager()->disconnect());
    app.exit();
    const QStringList texts = logTexts();
    const int save = texts.indexOf(QStringLiteral("> save"));
    ASSERT_GE(save, 0);
    EXPECT_EQ(texts.value(save + 1), QStringLiteral("System is shutting down"));
}

TEST_F(QAppTest, PluginWhoseInitFailsIsLoggedAndTheEngineGoesOn)
{
    QStringList stages;
    {
        QApp app(m_dir.path(), arguments(), QString(), false, false);
        ASSERT_TRUE(app.pluginManager()->addObject(new RecordingPlugin(QStringLiteral("bad"), false, &stages)));
        ASSERT_TRUE(app.pluginManager()->addObject(new RecordingPlugin(QStringLiteral("good"), true, &stages)));
        app.init();
        app.exit();
    }
    const QStringList texts = logTexts();
    const int failed = texts.indexOf(QStringLiteral("Plugin could not be initialized"));
    ASSERT_GE(failed, 0);
    EXPECT_GT(texts.indexOf(QStringLiteral("> Core app started.")), failed);
    EXPECT_TRUE(stages.contains(QStringLiteral("good start mainThread")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Core app stopped ...")));
}

TEST_F(QAppTest, ThreadsStopWaitsForPoolJobsOnlyUpToItsLimit)
{
    QIfPtr<BlockingJob> job(new BlockingJob);
    {
        QApp app(m_dir.path(), arguments({ "-threads.stopTimeoutMsec", "100" }), QString(), false, false);
        app.init();
        ASSERT_TRUE(app.cpuPool()->queue(job.get()));
        ASSERT_TRUE(job->waitRunning());
        app.exit();
        const QStringList texts = logTexts();
        EXPECT_TRUE(texts.contains(QStringLiteral("CPU pool: 1 job(s) still running after 100 ms")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Job still running: (anonymous namespace)::BlockingJob")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Core app stopped ...")));
        job->letGo();
    }
    EXPECT_TRUE(logTexts().contains(QStringLiteral(" Core app exited")));
}

// Whether the object offers the interface T.
template <class T> bool offers(IfUnknownObject* object)
{
    T* found = nullptr;
    if (!object->queryInterface(T::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    found->release();
    return true;
}

TEST_F(QAppTest, RuntimeObjectsAreCreatedOnLookup)
{
    QApp app(m_dir.path(), arguments(), QString(), false, false);
    // Each name with the interface its object must offer; plain proxies are no video channels.
    struct Case
    {
        const char* name;
        bool (*offers)(IfUnknownObject*);
        bool offered;
    };
    const Case cases[] = {
        { "object.pos", offers<IfVideoChannel>, false },
        { "video.live.0.dev1.1", offers<IfVideoChannel>, true },
        { "videoPlayback.live.0.dev1.1", offers<IfPlaybackChannel>, true },
        { "audio.live.0.dev1.1", offers<IfAudioChannel>, true },
        { "audioback.live.0.dev1.1", offers<IfAudioBackChannel>, true },
        { "input.live.0.dev1.1", offers<IfInput>, true },
        { "output.live.0.dev1.1", offers<IfOutput>, true },
        { "door.live.0.dev1.1", offers<IfDoor>, true },
        { "sensor.live.0.dev1.1", offers<IfAlarmSystemSensor>, true },
        { "zone.live.0.dev1.1", offers<IfAlarmSystemZone>, true },
        { "pos.live.0.dev1.1", offers<IfPosChannel>, true },
        { "scheduler.tasks", offers<IfVideoChannel>, false },
        { "kols.client", offers<IfVideoChannel>, false },
        { "map.archive.cam1", offers<IfArchiveMap>, true },
        { "serial.port.dev1.1", offers<IfVideoChannel>, false },
        { "app.state", offers<IfVideoChannel>, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IfUnknownObject* first = nullptr;
        ASSERT_TRUE(app.objects()->object(QLatin1String(c.name), IfUnknownObject::IID, reinterpret_cast<void**>(&first)));
        QIfPtr<IfUnknownObject> holdFirst = QIfPtr<IfUnknownObject>::adopt(first);
        IfUnknownObject* second = nullptr;
        ASSERT_TRUE(app.objects()->object(QLatin1String(c.name), IfUnknownObject::IID, reinterpret_cast<void**>(&second)));
        QIfPtr<IfUnknownObject> holdSecond = QIfPtr<IfUnknownObject>::adopt(second);
        EXPECT_EQ(first, second);
        EXPECT_TRUE(app.objects()->contains(QLatin1String(c.name)));
        EXPECT_EQ(c.offers(first), c.offered);
    }
    // The archive service has its two readers, named for the operators.
    IfArchive* archive = app.archive();
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->readerCount(), 2);
    EXPECT_EQ(archive->reader(0)->name(), QStringLiteral("Remote archives"));
    EXPECT_EQ(archive->reader(1)->name(), QStringLiteral("Local archives"));
    IfUnknownObject* none = nullptr;
    EXPECT_FALSE(app.objects()->object(QStringLiteral("nosuchtype.x"), IfUnknownObject::IID,
        reinterpret_cast<void**>(&none)));
}

TEST_F(QAppTest, MediaMakersReplaceTheStandInsAndAreDrivenAroundThePlugins)
{
    QStringList stages;
    bool allocatorDeleted = false;
    bool codecsDeleted = false;
    MarkedAllocator* allocator = nullptr;
    RecordingCodecs* codecs = nullptr;
    struct Given
    {
        IfAppLog* log = nullptr;
        IfCmdLine* cmdLine = nullptr;
        QString settingsFile;
        IfTaskQueue* cpuPool = nullptr;
        IfFrameAllocator* allocator = nullptr;
    } given;
    QAppMakers media;
    media.frameAllocator = [&]() -> IfFrameAllocator* { return allocator = new MarkedAllocator(&allocatorDeleted); };
    media.codecs = [&](IfAppLog* log, IfCmdLine* cmdLine, QSettings* settings, IfTaskQueue* cpuPool,
                       IfFrameAllocator* frames) -> IfAppCodecs* {
        given = { log, cmdLine, settings ? settings->fileName() : QString(), cpuPool, frames };
        return codecs = new RecordingCodecs(&stages, &codecsDeleted);
    };
    FakeAudioBackMixerFactory* mixers = nullptr;
    IfApp* mixersApp = nullptr;
    media.audioBackMixers = [&](IfApp* app) -> IfAudioBackMixerFactory* {
        mixersApp = app;
        return mixers = new FakeAudioBackMixerFactory([] { return qint64(0); });
    };
    {
        QApp app(m_dir.path(), arguments(), QString(), false, false, media);
        ASSERT_NE(allocator, nullptr);
        ASSERT_NE(codecs, nullptr);
        // The engine root answers the mixer factory, and a back channel mixes through it.
        ASSERT_NE(mixers, nullptr);
        EXPECT_EQ(mixersApp, static_cast<IfApp*>(&app));
        IfAudioBackMixerFactory* answered = nullptr;
        EXPECT_TRUE(app.query(&answered));
        EXPECT_EQ(answered, mixers);
        IfAudioBackChannelService* back = nullptr;
        ASSERT_TRUE(app.objects()->object(QStringLiteral("audioback.live.0.dev1.1"), IfAudioBackChannelService::IID,
            reinterpret_cast<void**>(&back)));
        back->setMixing(true);
        EXPECT_EQ(mixers->made(), 1);
        back->setMixing(false);
        back->release();
        EXPECT_EQ(app.frameAllocator(), allocator);
        EXPECT_EQ(app.codecs(), static_cast<IfMediaCodecFactory*>(codecs));
        EXPECT_EQ(given.log, app.log());
        EXPECT_EQ(given.cmdLine, app.cmdLine());
        EXPECT_EQ(given.settingsFile, m_dir.path() + "/settings/core/core.ini");
        EXPECT_EQ(given.cpuPool, app.cpuPool());
        EXPECT_EQ(given.allocator, allocator);
        ASSERT_TRUE(app.pluginManager()->addObject(new RecordingPlugin(QStringLiteral("rec"), true, &stages)));
        app.init();
        app.exit();
        EXPECT_FALSE(codecsDeleted);
        EXPECT_FALSE(allocatorDeleted);
    }
    EXPECT_TRUE(codecsDeleted);
    EXPECT_TRUE(allocatorDeleted);
    EXPECT_EQ(stages, (QStringList { "codecs init mainThread", "rec init mainThread", "rec start mainThread",
                          "rec stop mainThread", "rec exit mainThread", "codecs exit mainThread" }));
}

TEST_F(QAppTest, MediaMakersThatMakeNothingLeaveTheStandIns)
{
    QAppMakers media;
    media.frameAllocator = [] { return static_cast<IfFrameAllocator*>(nullptr); };
    media.codecs = [](IfAppLog*, IfCmdLine*, QSettings*, IfTaskQueue*, IfFrameAllocator*) {
        return static_cast<IfAppCodecs*>(nullptr);
    };
    for (const QAppMakers& makers : { QAppMakers(), media }) {
        QApp app(m_dir.path(), arguments(), QString(), false, false, makers);
        ASSERT_NE(app.frameAllocator(), nullptr);
        ASSERT_NE(app.codecs(), nullptr);
        IfFrame* frame = nullptr;
        EXPECT_FALSE(app.frameAllocator()->allocate(1024, &frame));
        IfMediaObjectAsync* decoder = nullptr;
        EXPECT_FALSE(app.codecs()->createDecoder(&decoder, nullptr));
        EXPECT_EQ(decoder, nullptr);
        app.init();
        app.exit();
    }
}

TEST(QAppThreadPriority, RaisingIsGrantedOrRefusedWithAReason)
{
    bool ok = false;
    QString error;
    std::thread thread([&] { ok = QApp::raiseCurrentThreadPriority(&error); });
    thread.join();
    EXPECT_TRUE(ok || !error.isEmpty());
}

} // namespace

namespace {
// A log line's source, category and text, trimmed.
QStringList logEntries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    for (const QString& line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        entries << line.section(QStringLiteral(" | "), 1, 1).trimmed() + '|'
                + line.section(QStringLiteral(" | "), 2, 2).trimmed() + '|' + line.section(QStringLiteral(" | "), 3);
    return entries;
}
} // namespace

// With crash handling the engine root sends Qt's messages and the assertion texts to its log from the
// moment it is made until it is destroyed; without, nothing is installed.
TEST_F(QAppTest, QtMessagesAndAssertionTextsGoToTheLogWithCrashHandling)
{
    for (const bool crashHandling : { true, false }) {
        SCOPED_TRACE(crashHandling);
        QTemporaryDir dir;
        int assertLine = 0;
        const QStringList args { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
            QStringLiteral("-log_path"), dir.path() + "/logs" };
        {
            QApp app(dir.path(), args, QStringLiteral("hux"), false, crashHandling);
            assertLine = __LINE__ + 1;
            Q_ASSERTL(1 + 1 == 3);
            qWarning("plain warning");
            qCritical("critical text");
            qDebug(":writelog:kept debug");
            qDebug("dropped debug");
            IfMsgBase* none = nullptr;
            EXPECT_FALSE(app.ioManager()->create("NoSuchMessage", &none));
            // Other threads write there too.
            std::thread([] { qWarning("from another thread"); }).join();
        }
        const QStringList entries = logEntries(dir.path() + "/logs/log1.txt");
        const QStringList expected {
            "qapp_test|Core|Q_ASSERTL(1 + 1 == 3) failed at " __FILE__ ":" + QString::number(assertLine),
            "System|!!! Warning !!!|plain warning",
            "System|!!! Warning !!!|critical text",
            "System|Message|kept debug",
            "System|!!! Warning !!!|Can't create message:  NoSuchMessage",
            "System|!!! Warning !!!|from another thread",
        };
        for (const QString& entry : expected)
            EXPECT_EQ(entries.contains(entry), crashHandling) << entry.toStdString();
        for (const QString& entry : entries)
            EXPECT_FALSE(entry.contains(QStringLiteral("dropped debug")));
        // Warnings are in the errors set as well.
        EXPECT_EQ(logEntries(dir.path() + "/logs/errors1.txt").contains(QStringLiteral("System|!!! Warning !!!|plain warning")),
            crashHandling);
    }
    // Removed with the engine root: the log it wrote to is gone.
    QTemporaryDir dir;
    {
        QApp app(dir.path(), { QStringLiteral("hux"), QStringLiteral("-log_path"), dir.path() + "/logs",
                                 QStringLiteral("-settings_path"), dir.path() + "/settings" },
            QStringLiteral("hux"), false, true);
    }
    qWarning("after the engine root");
    Q_ASSERTL(false);
    EXPECT_FALSE(logEntries(dir.path() + "/logs/log1.txt").join('\n').contains(QStringLiteral("after the engine root")));
}
