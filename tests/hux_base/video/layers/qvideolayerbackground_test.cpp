// The background layer's status banner against a table display and a recording renderer: its text
// is written into the texture by the render, and the layer asks for drawn ticks only while a
// banner moves or waits for its text.
#include "video/layers/qvideolayerbackground.h"

#include "fakehux.h"
#include "qmediaframe.h"
#include "videotestdisplay.h"
#include "videotestredraw.h"
#include "videotestrenderer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A status text as a camera's channel hands it over: UTF-16 with its terminator (and the
// padding every frame has past its data).
class TextFrame
{
public:
    explicit TextFrame(const QString& text, int codec = IfFrame::VideoText)
        : m_frame(new QMediaFrame(nullptr, (text.size() + 1) * 2 + 512))
    {
        m_frame->addRef();
        std::memset(m_frame->data(), 0, size_t(m_frame->capacity()));
        std::memcpy(m_frame->data(), text.utf16(), size_t(text.size()) * 2);
        m_frame->setSize((text.size() + 1) * 2);
        m_frame->meta()->setCodec(codec);
    }
    ~TextFrame() { m_frame->release(); }
    TextFrame(const TextFrame&) = delete;
    TextFrame& operator=(const TextFrame&) = delete;
    IfFrame* get() const { return m_frame; }

private:
    QMediaFrame* m_frame;
};

struct BackgroundRig
{
    BackgroundRig()
    {
        display.renderer = &renderer;
        TestDisplay::Area camera, hidden, empty;
        camera.rect = QRect(0, 0, 200, 150);
        camera.video = true;
        hidden.video = true; // a camera area without room on the display
        empty.rect = QRect(200, 0, 200, 150);
        display.areas = { camera, hidden, empty };
        layer.start(nullptr);
        layer.areasChanged();
    }
    ~BackgroundRig() { layer.stop(); }
    void frame(int area, const QString& text, int codec = IfFrame::VideoText)
    {
        TextFrame f(text, codec);
        layer.frame(area, f.get());
    }

    FakeHux hux;
    RecordingRenderer renderer;
    TestDisplay display;
    QVideoLayerBackground layer { &hux, nullptr, &display };
};

} // namespace

// Like the camera pictures, a status text is painted into its banner's texture by the next render,
// right after the scene before was presented, never when its frame arrives; a status repeated
// is not painted again.
TEST(QVideoLayerBackgroundTest, StatusTextsArePaintedByTheNextRender)
{
    BackgroundRig rig;
    QMutexLocker lock(rig.display.mutex());
    rig.frame(0, QStringLiteral("Connecting"));
    EXPECT_TRUE(rig.layer.hasBanner(0));
    EXPECT_EQ(rig.renderer.count("rgb update"), 0) << "nothing is written outside the render";
    rig.frame(0, QStringLiteral("No signal")); // a newer status before the tick
    EXPECT_EQ(rig.renderer.count("rgb update"), 0);

    rig.layer.render();
    EXPECT_EQ(rig.renderer.count("rgb update"), 1) << "only the newest status";
    ASSERT_EQ(rig.renderer.rgbMade.size(), 1u);
    const QImage painted = rig.renderer.rgbMade[0]->picture;
    EXPECT_FALSE(painted.isNull());
    EXPECT_EQ(rig.renderer.count("rgb draw"), 1);

    struct Step
    {
        const char* what;
        const char* text;
        int codec;
        int updates; // by the next render
        bool banner;
    };
    const Step steps[] = {
        { "the same status again", "No signal", IfFrame::VideoText, 0, true },
        { "another status", "Connecting", IfFrame::VideoText, 1, true },
        { "a picture ends the banner", "", IfFrame::RawVideo, 0, false },
        { "a status after the picture: a banner again", "Connecting", IfFrame::VideoText, 1, true },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        rig.renderer.log.clear();
        rig.frame(0, QString::fromLatin1(s.text), s.codec);
        EXPECT_EQ(rig.renderer.count("rgb update"), 0);
        rig.layer.render();
        EXPECT_EQ(rig.renderer.count("rgb update"), s.updates);
        EXPECT_EQ(rig.layer.hasBanner(0), s.banner);
        EXPECT_EQ(rig.renderer.count("rgb draw"), s.banner ? 1 : 0);
    }
    EXPECT_NE(rig.renderer.rgbMade.back()->picture, painted) << "another text, another picture";
}

// The layer asks for a drawn tick only while a status text waits to be painted: a banner that
// stays is a view with nothing new. A shown banner moves a pixel on every tick that draws anyway.
TEST(QVideoLayerBackgroundTest, WantsARedrawOnlyWhileAStatusWaits)
{
    BackgroundRig rig;
    QMutexLocker lock(rig.display.mutex());
    EXPECT_FALSE(rig.layer.wantsRedraw()) << "the branding and the black areas stand";
    rig.frame(1, QStringLiteral("Connecting"));
    EXPECT_EQ(rendersUntilStill(rig.layer, rig.display), 1) << "the hidden area's text, painted once";
    EXPECT_TRUE(rig.layer.hasBanner(1));

    rig.frame(0, QStringLiteral("Connecting"));
    EXPECT_EQ(rendersUntilStill(rig.layer, rig.display), 1) << "the shown area's text, painted once";
    EXPECT_FALSE(rig.layer.wantsRedraw()) << "the banner does not ask to move";
    for (int i = 0; i < 4; ++i)
        rig.layer.render(); // ticks drawn for something else
    EXPECT_EQ(rig.layer.bannerOffset(0), 5);
    EXPECT_FALSE(rig.layer.wantsRedraw());
    rig.frame(0, QString(), IfFrame::RawVideo);
    EXPECT_FALSE(rig.layer.wantsRedraw()) << "the picture ended the banner (the display draws for the frame)";
}
