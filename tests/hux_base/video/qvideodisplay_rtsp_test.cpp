// Screenshots of a display fed by RTSP cameras: GStreamer's RTSP server on 127.0.0.1 sends one
// solid colour per camera, the engine's RTSP camera plugin receives and decodes it, and a 2x2
// display on its own video thread draws the four cameras into a widget under Xvfb.
#include "requiretool.h"
#include "libavappmakers.h"

#include "interfaces/cmdlineinterface.h"
#include "fakehux.h"
#include "glchildprocess.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "hardware/qhardwaremessages.h"
#include "app/qapp.h"
#include "channels/qchannelobjecthelpers.h"
#include "tasks/qcmdwait.h"
#include "app/qcoreconnectionmanager.h"
#include "qcoreplugindevicesettings.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "tasks/qcoretaskscheduler.h"
#include "services/qcurrentitem.h"
#include "objects/qiomanager.h"
#include "video/qvideodisplay.h"
#include "video/qvideodisplayfactory.h"
#include "video/layers/qvideolayerbackground.h"
#include "video/layers/qvideolayercamera.h"
#include "video/layers/qvideolayertext.h"
#include "video/renderer/qvideorenderergl.h"
#include "rtspcamera/qrtspcameramessages.h"
#include "videotestlayout.h"
#include "xvfbserver.h"

#include "rtsptestserverprocess.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLTextureBlitter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QOpenGLWidget>

#include <cstdlib>
#include <memory>

namespace {

const QString kHardware = QStringLiteral("object.hardware..hux");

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

// The engine, the current item, the display factory's overlay switch and white overlay texts (they
// stand out from every camera's colour).
class EngineHux : public FakeHux
{
public:
    EngineHux()
    {
        options.values = { { "camera.font.color.red", 255 }, { "camera.font.color.green", 255 },
                           { "camera.font.color.blue", 255 } };
    }
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return &options; }
    CurrentItemInterface* current() override { return &currentItem; }
    VideoDisplayFactoryInterface* video() override { return &factory; }
    IfApp* coreApp = nullptr;
    TableCmdLine options;
    QCurrentItem currentItem { nullptr, nullptr };
    QVideoDisplayFactory factory;
};

// Does the grid layout view's part: shows what the display's renderer presented.
class HostWidget : public QOpenGLWidget
{
public:
    ~HostWidget() override
    {
        makeCurrent();
        blitter.destroy();
        doneCurrent();
    }
    QVideoRendererGl* renderer = nullptr;
    // The view hands its input to the display's layers.
    QVideoDisplay* display = nullptr;
    QOpenGLTextureBlitter blitter;
    int painted = 0;
    int shown = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (display && display->handleEvent(event))
            return;
        QOpenGLWidget::mousePressEvent(event);
    }
    void initializeGL() override { blitter.create(); }
    void paintGL() override
    {
        ++painted;
        if (renderer && renderer->drawPresented(&blitter))
            ++shown;
    }
};

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Pixels of the white overlay text in a rectangle.
int whiteIn(const QImage& image, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.rect().contains(x, y)) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.green() > 200 && c.blue() > 200;
            }
    return n;
}

// Where a tile's name, time and date go, for the smallest size class.
struct TextBoxes
{
    explicit TextBoxes(const QRect& tile)
        : name(tile.topLeft() + QPoint(15, 5), QSize(qMax(0, tile.width() - 20), 21))
        , time(tile.topRight() + QPoint(-101, 5), QSize(96, 16))
        , date(tile.topRight() + QPoint(-101, 21), QSize(96, 16))
    {
    }
    QRect name, time, date;
};

// Red on a tile's bottom edge half way along (or on its left edge half way down): the current
// camera's frame.
bool framedRed(const QImage& image, const QRect& tile, bool leftEdge = false, int outside = 2)
{
    for (int d = -1; d <= outside; ++d) {
        const QPoint p = leftEdge ? QPoint(tile.left() + d, tile.center().y()) : QPoint(tile.center().x(), tile.bottom() + d);
        if (!image.rect().contains(p))
            continue;
        const QColor c = image.pixelColor(p);
        if (c.red() > 150 && c.green() < 110 && c.blue() < 60)
            return true;
    }
    return false;
}

struct Camera
{
    const char* colour;
    QColor full;
    QColor half;
};

const Camera kCameras[] = {
    { "ff0000", QColor(255, 0, 0), QColor(127, 0, 0) },
    { "00ff00", QColor(0, 255, 0), QColor(0, 127, 0) },
    { "0000ff", QColor(0, 0, 255), QColor(0, 0, 127) },
    { "ffff00", QColor(255, 255, 0), QColor(127, 127, 0) },
};

class VideoDisplayRtspChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qgetenv("HUX_GL_CHILD").isEmpty()) << "run by VideoDisplayRtsp.ScreenshotsUnderXvfb";
        if (!RtspTestServer::available())
            HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
        ASSERT_TRUE(m_dir.isValid());
        QStringList options;
        for (const Camera& c : kCameras)
            options << QStringLiteral("--colour=") + QLatin1String(c.colour);
        glChildStep("starting GStreamer's RTSP server");
        ASSERT_TRUE(m_server.start(options));
        glChildStep("starting the engine");
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false, hux_test::libavAppMakers()));
        auto* plugins = m_app->pluginManager();
        ASSERT_TRUE(plugins->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true)));
        ASSERT_TRUE(plugins->addObject(new QCorePluginNetworkHttp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginNetworkRtsp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginHardwareRtsp()));
        ASSERT_TRUE(plugins->addObject(new QCorePluginDeviceSettings(QStringLiteral("hux"), m_app.get())));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        m_hux.coreApp = m_app.get();
        glChildStep("engine running");
    }
    void TearDown() override
    {
        glChildStep("stopping the engine");
        if (m_app) {
            if (m_app->coreConnectionManager()->isConnected())
                m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
        glChildStep("engine stopped");
    }

    template <class If> QIfPtr<If> make()
    {
        QIfPtr<If> made = qCreateChannelMessage<If>(&*m_app);
        EXPECT_TRUE(made);
        return made;
    }
    int send(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 20000, true);
        return command->state();
    }
    // The three streams of one colour; stream 0 held back points at a mount the server lacks.
    QRtspCameraConfig config(const char* colour, bool holdStream0)
    {
        QRtspCameraConfig c;
        c.address = QStringLiteral("127.0.0.1");
        QRtspStreamConfig* streams[3] = { &c.stream1, &c.stream2, &c.stream3 };
        for (int n = 0; n < 3; ++n) {
            streams[n]->uri = QStringLiteral("/colour/%1/%2").arg(QLatin1String(colour)).arg(n);
            streams[n]->port = m_server.port();
            streams[n]->transport = 1;
        }
        if (holdStream0)
            c.stream1.uri = QStringLiteral("/colour/%1/held").arg(QLatin1String(colour));
        c.enabled = true;
        return c;
    }
    // A camera with stream 0 held back; its video channel's object name.
    QString addCamera(const char* colour)
    {
        auto cmd = make<IfRtspAddCamera>();
        cmd->req().config = config(colour, true);
        EXPECT_EQ(send(kHardware, cmd.get()), IfCmdBase::Success);
        const QString id = cmd->res().hardwareId;
        auto list = make<IfHardwareChannelList>();
        if (send(kHardware, list.get()) != IfCmdBase::Success)
            return {};
        int number = -1;
        for (const QHardwareChannelConnection& c : list->res().channelList)
            if (c.channelType == QLatin1String("video") && c.hardwareId == id)
                number = c.deviceChannel;
        IfDeviceInfo* device = nullptr;
        if (number < 0 || !m_app->devices()->device(QStringLiteral("hux"), &device) || !device)
            return {};
        const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
        return device->channelObject(QStringLiteral("video"), number, -1);
    }

    QTemporaryDir m_dir;
    RtspTestServer m_server;
    std::unique_ptr<QApp> m_app;
    EngineHux m_hux;
};

} // namespace

TEST_F(VideoDisplayRtspChild, DISABLED_FourCamerasShowTheirColoursFallbackFirst)
{
    TestLayout layout;
    layout.size = QSize(2, 2);
    for (int i = 0; i < 4; ++i) {
        const QString video = addCamera(kCameras[i].colour);
        ASSERT_FALSE(video.isEmpty());
        glChildStep("camera added");
        layout.cells.append({ QRect(i % 2, i / 2, 1, 1), video, 0, {} });
    }

    QCoreTaskScheduler thread;
    thread.start();
    HostWidget host;
    host.resize(400, 300);
    host.move(0, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.context() != nullptr; }, 5000));
    glChildStep("host widget shown");
    auto* renderer = new QVideoRendererGl(host.context(), &host);
    {
        QVideoDisplay display(&m_hux, &thread, renderer, nullptr, &host, QContextData());
        display.setLayout(&layout);
        ASSERT_TRUE(display.addLayer(new QVideoLayerBackground(&m_hux, &host, &display)));
        ASSERT_TRUE(display.addLayer(new QVideoLayerCamera(&m_hux, &host, &display)));
        auto* texts = new QVideoLayerText(&m_hux, &host, &display);
        ASSERT_TRUE(display.addLayer(texts));
        display.setSize(QSize(400, 300), 1);
        host.renderer = renderer;
        host.display = &display;
        ASSERT_TRUE(display.start());
        glChildStep("display started");

        const QPoint centres[4] = { QPoint(100, 75), QPoint(300, 75), QPoint(100, 225), QPoint(300, 225) };
        auto allShow = [&](const QImage& image, bool full) {
            for (int i = 0; i < 4; ++i)
                if (!near(image.pixelColor(centres[i]), full ? kCameras[i].full : kCameras[i].half, 8))
                    return false;
            return true;
        };
        auto report = [&](const QImage& image) {
            QString s;
            for (const QPoint& p : centres)
                s += describe(image.pixelColor(p)) + QLatin1Char(' ');
            s += QStringLiteral("; painted %1, shown %2, presented %3; %4 ticks drawn, frames per area")
                     .arg(host.painted).arg(host.shown).arg(renderer->presentedCount()).arg(display.framesDrawn());
            const auto frames = display.framesPerArea();
            for (int n : frames)
                s += QStringLiteral(" %1").arg(n);
            return s;
        };
        // Stream 0 held back: every tile shows its stream 2, half as bright.
        QImage grabbed;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                return allShow(grabbed, false);
            },
            30000))
            << qPrintable(report(grabbed));
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(display.isFallbackStream(i)) << i;
        glChildStep("fallback pictures checked");

        // Stream 0 reaches the server: it takes over in every tile.
        for (int i = 0; i < 4; ++i) {
            auto set = make<IfRtspSetConfig>();
            set->req().config = config(kCameras[i].colour, false);
            EXPECT_EQ(send(layout.cells[i].view, set.get()), IfCmdBase::Success) << i;
        }
        glChildStep("stream 0 configured");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                return allShow(grabbed, true);
            },
            30000))
            << qPrintable(report(grabbed));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (int i = 0; i < 4; ++i)
                    if (display.isFallbackStream(i))
                        return false;
                return true;
            },
            5000));
        glChildStep("stream 0 pictures checked");

        // The same picture as the X server shows it.
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        const QPoint origin = host.mapToGlobal(QPoint(0, 0));
        QImage shot;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shot = screen->grabWindow(0).toImage();
                for (int i = 0; i < 4; ++i)
                    if (!near(shot.pixelColor(origin + centres[i]), kCameras[i].full, 8))
                        return false;
                return true;
            },
            10000))
            << qPrintable(report(shot.copy(QRect(origin, host.size()))));
        glChildStep("X screen checked");

        // Overlays: every tile over 192 x 128 shows its camera's name, and its last frame's time
        // and date; the current camera (the green one) has a red frame.
        QList<QRect> tiles;
        for (int i = 0; i < 4; ++i)
            tiles << display.areaRect(i);
        auto textReport = [&](const QImage& image) {
            QString s;
            for (int i = 0; i < 4; ++i) {
                const TextBoxes b(tiles[i]);
                s += QStringLiteral("tile %1 [%2x%3]: name %4, time %5, date %6, framed %7; ")
                         .arg(i).arg(tiles[i].width()).arg(tiles[i].height())
                         .arg(whiteIn(image, b.name)).arg(whiteIn(image, b.time)).arg(whiteIn(image, b.date))
                         .arg(framedRed(image, tiles[i]));
            }
            QMutexLocker lock(display.mutex());
            for (int i = 0; i < 4; ++i)
                s += QStringLiteral("name %1: '%2' ").arg(i).arg(texts->paintedName(i));
            return s;
        };
        auto overlays = [&](const QImage& image, bool shown) {
            for (int i = 0; i < 4; ++i) {
                const TextBoxes b(tiles[i]);
                if ((whiteIn(image, b.name) > 5) != shown || (whiteIn(image, b.time) > 5) != shown
                    || (whiteIn(image, b.date) > 5) != shown)
                    return false;
            }
            return true;
        };
        auto onlyGreenFramed = [&](const QImage& image) {
            // Inside the tile's own rows: the same test that later tells the frame has gone.
            return framedRed(image, tiles[1], false, 0) && !framedRed(image, tiles[2]) && !framedRed(image, tiles[3]);
        };
        ASSERT_TRUE(tiles[0].width() > 192 && tiles[0].height() > 128) << tiles[0].width() << "x" << tiles[0].height();
        m_hux.currentItem.setVideoChannel(layout.cells[1].view);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                return overlays(grabbed, true) && onlyGreenFramed(grabbed);
            },
            20000))
            << qPrintable(textReport(grabbed));
        glChildStep("names, times, dates and the current camera's frame checked");

        // With overlays off the texts go; the frame stays.
        m_hux.factory.setDisableOverlays(true);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                return overlays(grabbed, false) && onlyGreenFramed(grabbed);
            },
            20000))
            << qPrintable(textReport(grabbed));
        m_hux.factory.setDisableOverlays(false);
        glChildStep("overlays off checked");

        // Tiles of at most 192 x 128 show no texts either.
        host.resize(380, 250);
        display.setSize(QSize(380, 250), 1);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (display.areaRect(0).width() > 192)
                    return false;
                tiles.clear();
                for (int i = 0; i < 4; ++i)
                    tiles << display.areaRect(i);
                grabbed = host.grabFramebuffer();
                return grabbed.size() == QSize(380, 250) && tiles[0].width() <= 192 && tiles[0].height() <= 128
                    && overlays(grabbed, false) && onlyGreenFramed(grabbed);
            },
            20000))
            << qPrintable(textReport(grabbed));
        glChildStep("small tiles checked");

        // A camera that can no longer be reached: its tile shows the status text on the banner
        // (a half-white band over black) instead of its last picture.
        {
            auto set = make<IfRtspSetConfig>();
            set->req().config = config(kCameras[3].colour, true);
            set->req().config.stream2.uri = QStringLiteral("/colour/%1/gone").arg(QLatin1String(kCameras[3].colour));
            set->req().config.stream3.uri = set->req().config.stream2.uri;
            EXPECT_EQ(send(layout.cells[3].view, set.get()), IfCmdBase::Success);
        }
        auto banner = [&](const QImage& image) {
            const QRect tile = tiles[3];
            if (near(image.pixelColor(tile.center()), kCameras[3].full, 40))
                return false;
            for (int y = tile.top(); y <= tile.bottom(); ++y)
                if (near(image.pixelColor(tile.left() + 8, y), QColor(128, 128, 128), 12))
                    return true;
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                return banner(grabbed);
            },
            30000))
            << qPrintable(report(grabbed));
        glChildStep("status banner checked");

        // A click on another camera's tile makes it current: the red frame moves there.
        QTest::mouseClick(&host, Qt::LeftButton, Qt::NoModifier, tiles[3].center());
        EXPECT_EQ(m_hux.currentItem.videoChannel(), layout.cells[3].view);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                grabbed = host.grabFramebuffer();
                // The bottom row's lower edge lies on the picture's border: its left edge tells.
                // and only rows inside the upper tile, as the frame below begins two rows under it.
                return framedRed(grabbed, tiles[3], true) && !framedRed(grabbed, tiles[1], false, 0);
            },
            20000))
            << qPrintable(textReport(grabbed));
        glChildStep("click checked");
        host.renderer = nullptr;
        host.display = nullptr;
    }
    glChildStep("display stopped");
    thread.stop();
    glChildStep("video thread stopped");
}

// The child has a time limit well inside the test run's: a child that hangs is killed with its
// threads' stacks in the failure, and its output ends at the step it hung in.
TEST(VideoDisplayRtsp, ScreenshotsUnderXvfb)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    const QProcessEnvironment env = desktopGlChildEnvironment(xvfb.environment());
    const GlChildResult child = runGlChild(env, QStringLiteral("VideoDisplayRtspChild.*"), 180000);
    EXPECT_TRUE(child.passed(1)) << child.report().constData();
}
