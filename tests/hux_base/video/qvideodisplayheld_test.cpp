// A display with real OpenGL textures whose video thread is held when its owner ends it, while a
// camera keeps sending pictures: in a child of this program under Xvfb with Mesa (run by
// VideoDisplayHeldGl.UnderXvfb; the child's cases are disabled in ordinary runs). ASan sees a picture,
// a stop or a free that reaches a destroyed object; Qt ends the child when a texture is freed on the
// GUI thread ("Cannot make QOpenGLContext current in a different thread").
#include "video/qvideodisplay.h"

#include "video/renderer/videorenderergltestkit.h"
#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakehux.h"
#include "glchildprocess.h"
#include "interfaces/ifvideostream.h"
#include "interfaces/videorendererglinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "channels/qvideochannel.h"
#include "qmediaframeallocator.h"
#include "tasks/qcoretaskscheduler.h"
#include "video/layers/qvideolayercamera.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestengine.h"
#include "videotestlayout.h"
#include "videothreadgate.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <atomic>
#include <memory>
#include <thread>

using namespace videoglkit;

namespace {

// Keeps a texture from its start to its destructor (as the channel editor keeps its preview), fills it
// from every picture and draws it; notes where it was freed.
class TextureLayer : public QObject, public VideoLayerInterface
{
public:
    explicit TextureLayer(VideoDisplayInterfaceEx* display) : m_display(display) { }
    ~TextureLayer() override
    {
        if (freedOn)
            *freedOn = QThread::currentThread();
        delete m_texture;
    }
    void start(IfTaskScheduler*) override
    {
        if (VideoRendererGlInterface* renderer = m_display->glRenderer())
            m_texture = renderer->createTextureRGB(64, 64);
    }
    void frame(int, IfFrame*) override
    {
        static const QByteArray grey(64 * 64 * 4, char(0x80));
        if (m_texture)
            m_texture->update(reinterpret_cast<const uchar*>(grey.constData()), 64 * 4, QSize(64, 64));
        ++frames;
    }
    void render() override
    {
        if (m_texture)
            m_texture->draw(QPoint(0, 0), 1.0);
    }
    void stop() override { ++stops; }

    std::atomic<int> frames { 0 };
    std::atomic<int> stops { 0 };
    QThread** freedOn = nullptr;

private:
    VideoDisplayInterfaceEx* m_display;
    VideoRendererTextureRGBInterface* m_texture = nullptr;
};

class HeldHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

// One camera in a one-area display with the camera layer and the texture layer, on a video thread of
// its own, fed by a sender thread until the case ends.
class VideoDisplayHeldChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoDisplayHeldGl.UnderXvfb";
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, *allocator, registry));
        IfVideoChannel* found = nullptr;
        ASSERT_TRUE(registry.object(QStringLiteral("video..live..0..hux..0"), &found));
        camera = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
        camera->setStreamCount(1);
        hux.coreApp = &app;
        hux.appLog = &log;
        thread.setObjectName(QStringLiteral("videoThread.win"));
        thread.start();
        layout = std::make_unique<TestLayout>();
        layout->size = QSize(1, 1);
        layout->cells = { { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} } };
        display = new QVideoDisplay(&hux, &thread, new QVideoRendererGl(nullptr, &widget), nullptr, &widget, {});
        display->setLayout(layout.get());
        ASSERT_TRUE(display->addLayer(new QVideoLayerCamera(&hux, &widget, display)));
        textures = new TextureLayer(display);
        textures->freedOn = &freedOn;
        ASSERT_TRUE(display->addLayer(textures));
        display->setSize(QSize(320, 240), 1);
        ASSERT_TRUE(display->start());
        sender = std::thread([this] {
            for (qint64 t = 1; sending.load(); ++t) {
                // A picture of its own each time, as a decoder hands them out: one sent before may
                // still be read on the video thread.
                Picture picture(320, 240, 320, 160);
                picture.fill(120, 90, 200);
                picture.frame->meta()->setTime(t);
                camera->sendRawFrame(0, picture.frame);
                ++sent;
                QThread::yieldCurrentThread();
            }
        });
    }
    void TearDown() override
    {
        sending = false;
        if (sender.joinable())
            sender.join();
        thread.stop();
        camera.reset();
        messages.exit();
    }
    // The display drew pictures; then its thread is held and the owner ends the display.
    void destroyWhileHeld()
    {
        const int sentBefore = sent.load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return textures->frames.load() > 0 && sent.load() > sentBefore; }, 60000));
        ASSERT_TRUE(gate.close(&thread));
        QVideoDisplay::setStopWaitMsec(50);
        QVideoDisplay::destroy(display);
        QVideoDisplay::setStopWaitMsec(5000);
        display = nullptr;
        EXPECT_EQ(log.lines(), QStringList { QStringLiteral("Video display not stopped within 50 ms on its thread, left to "
                                                            "it: 1 stream sinks, 2 layers and the renderer, freed there after its stop") });
        EXPECT_EQ(freedOn, nullptr) << "nothing of it is freed on the GUI thread";
        EXPECT_EQ(textures->stops.load(), 0);
    }
    // The camera sends a hundred more pictures.
    void sendMore()
    {
        const int from = sent.load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent.load() >= from + 100; }, 60000));
    }

    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    // A display cut off at the end keeps its pictures: their allocator then outlives the case.
    std::unique_ptr<QMediaFrameAllocator> allocator = std::make_unique<QMediaFrameAllocator>();
    QCoreObjectManager registry;
    QIfPtr<QVideoChannel> camera;
    WarningLog log;
    HeldHux hux;
    QCoreTaskScheduler thread;
    QWidget widget;
    std::unique_ptr<TestLayout> layout;
    QVideoDisplay* display = nullptr;
    TextureLayer* textures = nullptr;
    QThread* freedOn = nullptr;
    ThreadGate gate;
    std::atomic<bool> sending { true };
    std::atomic<int> sent { 0 };
    std::thread sender;
};

// A layout switch while the thread is held: the display is left whole to it; once it runs, it stops the
// display and frees the textures, the layers and the renderer itself, and the camera's stream is let go.
TEST_F(VideoDisplayHeldChild, DISABLED_ALeftDisplayIsStoppedAndFreedWithItsTexturesOnItsThread)
{
    destroyWhileHeld();
    EXPECT_TRUE(camera->stream(0)->hasRawConsumers()) << "the sink stays with the whole display";
    gate.release();
    ASSERT_TRUE(drained(&thread));
    EXPECT_EQ(freedOn, &thread);
    EXPECT_FALSE(camera->stream(0)->hasRawConsumers());
    sendMore();
    EXPECT_EQ(QVideoDisplay::cutOffLeftDisplays(), 0);
}

// The end while the thread is held: the left display is cut off before what it uses goes (here its
// layout and the log); the thread, once it runs, takes no picture, tick, stop or free of it, while the
// camera keeps sending. Its GL objects stay with the thread, not freed.
TEST_F(VideoDisplayHeldChild, DISABLED_TheEndCutsOffADisplayLeftToAHeldThread)
{
    destroyWhileHeld();
    const int frames = textures->frames.load();
    EXPECT_EQ(QVideoDisplay::cutOffLeftDisplays(), 1);
    layout.reset();
    hux.appLog = nullptr;
    sendMore();
    gate.release();
    ASSERT_TRUE(drained(&thread));
    sendMore();
    ASSERT_TRUE(drained(&thread));
    EXPECT_EQ(textures->frames.load(), frames) << "no picture reached the layers after the cut";
    EXPECT_EQ(textures->stops.load(), 0);
    EXPECT_EQ(freedOn, nullptr);
    EXPECT_EQ(QVideoDisplay::cutOffLeftDisplays(), 0);
    (void)allocator.release();
}

} // namespace

TEST(VideoDisplayHeldGl, UnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    const GlChildResult child
        = runGlChild(desktopGlChildEnvironment(xvfb.environment()), QStringLiteral("VideoDisplayHeldChild.*"), 180000);
    EXPECT_TRUE(child.passed(2)) << child.report().constData();
}
