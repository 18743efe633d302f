#include "video/qvideodisplayfactory.h"

#include "interfaces/apploginterface.h"
#include "assertcapture.h"
#include "interfaces/cmdlineinterface.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "interfaces/iftask.h"
#include "tasks/qcoretaskscheduler.h"
#include "services/settings/qsettingslocal.h"
#include "app/qsystemwatchdog.h"
#include "video/qvideodisplay.h"
#include "video/renderer/qvideorenderergl.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtGui/QOpenGLContext>
#include <QtGui/QSurfaceFormat>
#include <QtTest/QTest>
#include <QtWidgets/QOpenGLWidget>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QWidget>

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace {

class LambdaTask : public QRefCounted<IfTask>
{
public:
    explicit LambdaTask(std::function<void()> fn) : m_fn(std::move(fn)) { }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override { m_fn(); }

private:
    std::function<void()> m_fn;
};

class TableCmdLine : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class RecordingLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << QStringLiteral("! ") + text; }
    QStringList lines;
};

class VideoHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return &params; }
    VideoDisplayFactoryInterface* video() override { return factory; }
    IfApp* coreApp = nullptr;
    TableCmdLine params;
    VideoDisplayFactoryInterface* factory = nullptr;
};

class TestRenderer : public VideoRendererInterface
{
public:
    explicit TestRenderer(bool ownThread) : m_ownThread(ownThread) { }
    bool supportsOwnThread() const override { return m_ownThread; }

private:
    bool m_ownThread;
};

// Gives renderers that may (or, like on OpenGL ES, may not) run on their own thread; counts deletion.
class TestRendererFactory : public VideoRendererFactoryInterface
{
public:
    TestRendererFactory(std::atomic<int>* deleted, bool ownThread, bool nullRenderer = false)
        : m_deleted(deleted), m_ownThread(ownThread), m_null(nullRenderer) { }
    ~TestRendererFactory() override { m_deleted->fetch_add(1); }
    QString name() const override { return QStringLiteral("Test"); }
    VideoRendererInterface* createRenderer(QWidget*) override { return m_null ? nullptr : new TestRenderer(m_ownThread); }

private:
    std::atomic<int>* m_deleted;
    bool m_ownThread;
    bool m_null;
};

class TestLayer : public QObject, public VideoLayerInterface
{
public:
    explicit TestLayer(int id) : id(id) { }
    int id;
};

class TestLayerFactory : public VideoLayerFactoryInterface
{
public:
    TestLayerFactory(int id, int* deleted = nullptr, bool nullLayer = false)
        : m_id(id), m_deleted(deleted), m_null(nullLayer) { }
    ~TestLayerFactory() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    VideoLayerInterface* create(HuxInterface*, QWidget*, VideoDisplayInterfaceEx*) override
    {
        return m_null ? nullptr : new TestLayer(m_id);
    }

private:
    int m_id;
    int* m_deleted;
    bool m_null;
};

class VideoDisplayFactoryTest : public ::testing::Test
{
protected:
    VideoDisplayFactoryTest()
    {
        hux.factory = &factory;
        factory.init(&hux);
    }
    std::unique_ptr<QVideoDisplay> make(const QContextData& context)
    {
        return std::unique_ptr<QVideoDisplay>(
            dynamic_cast<QVideoDisplay*>(factory.createDisplay(&hux, nullptr, &widget, context)));
    }
    static QContextData window(const QString& name) { return QContextData { { QStringLiteral("window"), name } }; }
    static QString threadName(const std::unique_ptr<QVideoDisplay>& display)
    {
        auto* t = dynamic_cast<QCoreTaskScheduler*>(display->videoThread());
        return t ? t->objectName() : QString();
    }
    static QList<int> layerIds(const std::unique_ptr<QVideoDisplay>& display)
    {
        QList<int> ids;
        for (VideoLayerInterface* layer : display->layers())
            ids << static_cast<TestLayer*>(layer)->id;
        return ids;
    }
    void registerSystemLayers()
    {
        for (int p : { 10, 20, 25, 30, 31, 34, 35, 39, 40, 50, 60, 90, 99, 100, 10000, 10001 })
            factory.registerLayerFactory(p, new TestLayerFactory(p));
    }

    GuiTestHome home;
    std::atomic<int> renderersDeleted { 0 };
    VideoHux hux;
    QWidget widget;
    QVideoDisplayFactory factory;
};

} // namespace

TEST_F(VideoDisplayFactoryTest, NumberedWindowsGetAThreadEachAndEverythingElseSharesOther)
{
    factory.setRendererFactory(new TestRendererFactory(&renderersDeleted, true));
    auto a = make(window(QStringLiteral("window.n2")));
    auto b = make(window(QStringLiteral("window.n2")));
    auto dialog = make(QContextData());
    auto other = make(window(QStringLiteral("Window.n3")));
    auto main = make(window(QStringLiteral("window.n1")));
    ASSERT_TRUE(a && b && dialog && other && main);
    EXPECT_EQ(threadName(a), QStringLiteral("videoThread.window.n2"));
    EXPECT_EQ(a->videoThread(), b->videoThread());
    EXPECT_EQ(threadName(dialog), QStringLiteral("videoThread.other"));
    EXPECT_EQ(other->videoThread(), dialog->videoThread()) << "the prefix is case-sensitive";
    EXPECT_EQ(threadName(main), QStringLiteral("videoThread.window.n1"));
    EXPECT_EQ(factory.threads().size(), 3);
    for (QCoreTaskScheduler* t : factory.threads())
        EXPECT_TRUE(t->isRunning());
}

TEST_F(VideoDisplayFactoryTest, OneThreadWhenMultipleThreadsAreOffOrTheRendererCannotOwnOne)
{
    struct Case
    {
        const char* name;
        bool multiple;
        bool ownThread;
        bool nullRenderer;
    };
    for (const Case& c : { Case { "multipleThreads off", false, true, false },
                           Case { "OpenGL ES renderer", true, false, false },
                           Case { "no renderer", true, true, true } }) {
        SCOPED_TRACE(c.name);
        QVideoDisplayFactory local;
        VideoHux app;
        app.factory = &local;
        app.params.values.insert(QStringLiteral("video.multipleThreads"), c.multiple);
        local.init(&app);
        local.setRendererFactory(new TestRendererFactory(&renderersDeleted, c.ownThread, c.nullRenderer));
        std::unique_ptr<QVideoDisplay> d(dynamic_cast<QVideoDisplay*>(
            local.createDisplay(&app, nullptr, &widget, window(QStringLiteral("window.n2")))));
        ASSERT_TRUE(d) << "a display is made even without a renderer";
        EXPECT_EQ(threadName(d), QStringLiteral("videoThread.other"));
        EXPECT_EQ(d->renderer() == nullptr, c.nullRenderer);
    }
}

TEST_F(VideoDisplayFactoryTest, ThreadsAreWatchedAndABlockedOneIsReportedHung)
{
    FakeLog log;
    FakeApp app;
    app.setLog(&log);
    QSystemWatchdog watchdog(&app);
    std::atomic<qint64> now { 1700000000000 };
    watchdog.setClock([&now] { return now.load(); });
    app.setWatchdog(&watchdog);
    hux.coreApp = &app;

    factory.setRendererFactory(new TestRendererFactory(&renderersDeleted, true));
    auto busy = make(window(QStringLiteral("window.n1")));
    auto idle = make(QContextData());
    auto* busyThread = factory.threads().value(QStringLiteral("window.n1"));
    auto* idleThread = factory.threads().value(QStringLiteral("other"));

    // Block window.n1's thread until released.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    bool started = false;
    ASSERT_TRUE(busyThread->queue(QIfPtr<IfTask>(new LambdaTask([&] {
        std::unique_lock<std::mutex> lock(m);
        started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    })).get()));
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return started; });
    }

    watchdog.checkThreads(); // posts the heartbeats
    // Tasks run in order: once this marker has run, the free thread has run its heartbeat.
    bool marked = false;
    ASSERT_TRUE(idleThread->queue(QIfPtr<IfTask>(new LambdaTask([&] {
        std::lock_guard<std::mutex> lock(m);
        marked = true;
        cv.notify_all();
    })).get()));
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return marked; });
    }
    now += 21000;
    watchdog.checkThreads();
    EXPECT_TRUE(watchdog.isThreadHung(busyThread));
    EXPECT_FALSE(watchdog.isThreadHung(idleThread));
    bool named = false;
    for (const FakeLog::Line& line : log.warnings())
        named |= line.text.contains(QStringLiteral("videoThread.window.n1"));
    EXPECT_TRUE(named);

    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // The blocked task must be done with the locals before they go.
    bool done = false;
    ASSERT_TRUE(busyThread->queue(QIfPtr<IfTask>(new LambdaTask([&] {
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    })).get()));
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done; });
    }
    busy.reset();
    idle.reset();
    factory.stop();
    EXPECT_FALSE(watchdog.isThreadHung(busyThread)) << "stop takes the threads out of the watchdog";
}

TEST_F(VideoDisplayFactoryTest, LayersFollowPriorityAndTheFilter)
{
    factory.setRendererFactory(new TestRendererFactory(&renderersDeleted, true));
    registerSystemLayers();

    auto defaults = make(QContextData());
    EXPECT_EQ(layerIds(defaults), QList<int>({ 10, 20, 25, 30, 31, 34, 35, 39, 40, 50, 60, 90, 99, 100 }));

    QContextData calibration;
    calibration.insert(QStringLiteral("videoLayerMaxPriority"), 30);
    calibration.insert(QStringLiteral("videoLayerEnable"), QVariantList { 10001 });
    EXPECT_EQ(layerIds(make(calibration)), QList<int>({ 10, 20, 25, 30, 10001 }));

    QContextData optIn;
    optIn.insert(QStringLiteral("videoLayerEnable"), QVariantList { 10000 });
    EXPECT_EQ(layerIds(make(optIn)).last(), 10000);

    auto* first = dynamic_cast<QObject*>(defaults->layers().first());
    EXPECT_EQ(first->parent(), defaults.get()) << "the display owns its layers";
}

TEST_F(VideoDisplayFactoryTest, EqualPrioritiesGoNewestFirstAndBadLayersAreRefused)
{
    factory.setRendererFactory(new TestRendererFactory(&renderersDeleted, true));
    factory.registerLayerFactory(50, new TestLayerFactory(1));
    factory.registerLayerFactory(50, new TestLayerFactory(2));
    factory.registerLayerFactory(40, new TestLayerFactory(3, nullptr, true)); // makes no layer
    factory.registerLayerFactory(60, nullptr);
    QAssertCapture asserts;
    auto d = make(QContextData());
    EXPECT_EQ(layerIds(d), QList<int>({ 2, 1 }));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(layer && dynamic_cast<QObject*>(layer)->parent()==NULL)")));

    QObject parent;
    auto* owned = new TestLayer(9);
    owned->setParent(&parent);
    EXPECT_FALSE(d->addLayer(owned));
    EXPECT_EQ(owned->parent(), &parent);
    EXPECT_EQ(d->layers().size(), 2);
}

TEST_F(VideoDisplayFactoryTest, KeepAspectRatioPersistsAndReachesDisplays)
{
    factory.setRendererFactory(new TestRendererFactory(&renderersDeleted, true));
    auto d = make(QContextData());
    QSignalSpy spy(&factory, &QVideoDisplayFactory::aspectRatioChanged);
    factory.setKeepAspectRatio(false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(QSettingsLocal(QStringLiteral("videoSettings")).contains(QStringLiteral("keepAspectRatio")))
        << "an unchanged value is not written";
    factory.setKeepAspectRatio(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(d->keepAspectRatio());
    EXPECT_TRUE(make(QContextData())->keepAspectRatio());

    QVideoDisplayFactory again;
    again.init(&hux);
    EXPECT_TRUE(again.keepAspectRatio());
    QSignalSpy overlays(&again, &QVideoDisplayFactory::disableOverlaysChanged);
    again.setDisableOverlays(false);
    again.setDisableOverlays(true);
    again.setDisableOverlays(true);
    EXPECT_EQ(overlays.count(), 1);
    EXPECT_TRUE(again.disableOverlays());
}

TEST_F(VideoDisplayFactoryTest, StopDropsTheFactoriesAndLaterDisplays)
{
    int layersDeleted = 0;
    factory.setRendererFactory(new TestRendererFactory(&renderersDeleted, true));
    factory.setRendererFactory(new TestRendererFactory(&renderersDeleted, true));
    EXPECT_EQ(renderersDeleted.load(), 1) << "a second renderer factory replaces the first";
    factory.registerLayerFactory(10, new TestLayerFactory(10, &layersDeleted));
    factory.registerLayerFactory(20, new TestLayerFactory(20, &layersDeleted));
    factory.stop();
    EXPECT_EQ(renderersDeleted.load(), 2);
    EXPECT_EQ(layersDeleted, 2);
    EXPECT_EQ(factory.createDisplay(&hux, nullptr, &widget, QContextData()), nullptr);
}

TEST_F(VideoDisplayFactoryTest, ThreadPriorityOutsideTheQtRangeIsKeptInheritedWithAWarning)
{
    RecordingLog log;
    struct LoggingHux : VideoHux
    {
        AppLogInterface* log() override { return appLog; }
    } app;
    app.appLog = &log;
    for (int priority : { 5, 9 }) {
        QVideoDisplayFactory local;
        app.factory = &local;
        app.params.values.insert(QStringLiteral("video.threadPriority"), priority);
        local.init(&app);
        local.setRendererFactory(new TestRendererFactory(&renderersDeleted, true));
        std::unique_ptr<VideoDisplayInterfaceEx> d(local.createDisplay(&app, nullptr, &widget, QContextData()));
        ASSERT_TRUE(d);
        QThread* t = local.threads().value(QStringLiteral("other"));
        if (priority == 5)
            EXPECT_EQ(t->priority(), QThread::HighestPriority);
        else
            EXPECT_EQ(t->priority(), QThread::InheritPriority);
    }
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.first().startsWith(QStringLiteral("! video.threadPriority 9 ")));
}

// The OpenGL renderer on a real context: the test runs itself again under Xvfb (Mesa), once with
// desktop OpenGL and once with an OpenGL ES default surface format. The child's part is disabled in
// ordinary runs; VideoRendererGl.EsContextsShareTheOtherThread runs it in each child.
TEST(VideoRendererGlChild, DISABLED_DisplayThreadFollowsTheContextKind)
{
    const QByteArray kind = qgetenv("HUX_GL_CHILD");
    ASSERT_FALSE(kind.isEmpty()) << "run by VideoRendererGl.EsContextsShareTheOtherThread under Xvfb";
    if (kind == "es") {
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(3, 2);
        QSurfaceFormat::setDefaultFormat(format);
    }
    GuiTestHome home;
    VideoHux hux;
    QVideoDisplayFactory factory;
    hux.factory = &factory;
    factory.init(&hux);
    factory.setRendererFactory(new QVideoRendererGlFactory);
    EXPECT_EQ(factory.rendererFactory()->name(), QStringLiteral("OpenGL"));
    QOpenGLWidget gl;
    gl.resize(64, 64);
    gl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gl));
    for (int i = 0; i < 100 && !gl.context(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(gl.context());
    ASSERT_TRUE(gl.context()->isValid());
    EXPECT_EQ(gl.context()->isOpenGLES(), kind == "es");
    const QContextData context { { QStringLiteral("window"), QStringLiteral("window.n2") } };
    std::unique_ptr<QVideoDisplay> display(
        dynamic_cast<QVideoDisplay*>(factory.createDisplay(&hux, nullptr, &gl, context)));
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->renderer());
    auto* thread = dynamic_cast<QCoreTaskScheduler*>(display->videoThread());
    std::printf("thread=%s\n", qPrintable(thread->objectName()));
    EXPECT_EQ(thread->objectName(),
              kind == "es" ? QStringLiteral("videoThread.other") : QStringLiteral("videoThread.window.n2"));

    // A plain widget is handed images, on the same thread as an OpenGL widget of its kind.
    QWidget plain;
    std::unique_ptr<QVideoDisplay> images(
        dynamic_cast<QVideoDisplay*>(factory.createDisplay(&hux, nullptr, &plain, context)));
    ASSERT_TRUE(images);
    auto* imageRenderer = dynamic_cast<QVideoRendererGl*>(images->renderer());
    ASSERT_TRUE(imageRenderer);
    EXPECT_TRUE(imageRenderer->publishesImages());
    EXPECT_EQ(images->videoThread(), display->videoThread());
}

TEST(VideoRendererGl, EsContextsShareTheOtherThread)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    for (const char* kind : { "desktop", "es" }) {
        SCOPED_TRACE(kind);
        QProcessEnvironment env = xvfb.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("xcb_glx"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.insert(QStringLiteral("HUX_GL_CHILD"), QString::fromLatin1(kind));
        // Mesa's drivers are unloaded at exit, so the leak checker cannot name (or suppress) what
        // they keep; the child's own objects are checked by the parent run of this program.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
        // The child runs every test its filter names, whichever shard of the tests the parent runs.
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=VideoRendererGlChild.*") });
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.constData();
        EXPECT_TRUE(out.contains(QByteArray("thread=videoThread.") + (qstrcmp(kind, "es") == 0 ? "other" : "window.n2")))
            << out.constData();
        EXPECT_FALSE(out.contains("[  SKIPPED ]")) << out.constData();
    }
}
