// The input-context banner: its texts and the PTZ camera choice against the real input context
// service and current item; the banner's band, text and fade read back through the real renderer
// under Xvfb.
#include "video/layers/qvideolayercontextinfo.h"

#include "interfaces/cmdlineinterface.h"
#include "fakehux.h"
#include "fakeclockscheduler.h"
#include "glchildprocess.h"
#include "services/qcurrentitem.h"
#include "services/qinputdevicecontext.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "videotestredraw.h"
#include "videotestrenderer.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace {

class OptionTable : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class ContextHux : public FakeHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    CurrentItemInterface* current() override { return &currentItem; }
    InputDeviceContextInterface* input() override { return &context; }
    OptionTable options;
    QCurrentItem currentItem { nullptr, nullptr };
    QInputDeviceContext context { nullptr };
};

TestDisplay::Area area(const QRect& rect, const QString& name, int ptz)
{
    TestDisplay::Area a;
    a.rect = rect;
    a.name = name;
    a.ptz = ptz;
    return a;
}

} // namespace

TEST(QVideoLayerContextInfoTest, TitlesAndHints)
{
    struct Case
    {
        int context;
        const char* title;
        const char* hint;
    };
    const Case cases[] = {
        { InputContextDefault, "Default mode", "" },
        { InputContextPtz, "PTZ mode", "use mouse to control PTZ cameras" },
        { InputContextView, "VIEW mode", "use mouse to place cameras on layout" },
        { InputContextZoom, "ZOOM mode", "use mouse to control digital zoom on cameras" },
        { InputContextText, "TEXT mode", "" },
        { 5, "", "" },
        { -1, "", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVideoLayerContextInfo::title(c.context), QLatin1String(c.title)) << c.context;
        EXPECT_EQ(QVideoLayerContextInfo::hint(c.context), QLatin1String(c.hint)) << c.context;
    }
}

TEST(QVideoLayerContextInfoTest, ChoosingPtzMakesAShownPtzCameraCurrent)
{
    const QString a = QStringLiteral("video..live..0..hux..0"), b = QStringLiteral("video..live..0..hux..1"),
                  c = QStringLiteral("video..live..0..hux..2"), other = QStringLiteral("video..live..0..hux..9");
    struct Case
    {
        const char* name;
        QVector<TestDisplay::Area> areas;
        QString current;
        InputContext chosen;
        bool enabled;
        QString expected;
    };
    const QList<Case> cases = {
        { "current camera in a PTZ area stays", { area({ 0, 0, 10, 10 }, a, 1), area({ 10, 0, 10, 10 }, b, 2) }, b,
          InputContextPtz, true, b },
        { "not shown: the first PTZ area's camera",
          { area({ 0, 0, 10, 10 }, a, 0), area({ 10, 0, 10, 10 }, b, 1), area({ 20, 0, 10, 10 }, c, 2) }, other,
          InputContextPtz, true, b },
        { "shown but not PTZ: the first PTZ area's", { area({ 0, 0, 10, 10 }, a, 0), area({ 10, 0, 10, 10 }, b, 1) }, a,
          InputContextPtz, true, b },
        { "a hidden PTZ area does not count", { area(QRect(), a, 1), area({ 10, 0, 10, 10 }, c, 1) }, other,
          InputContextPtz, true, c },
        { "no PTZ area: nothing changes", { area({ 0, 0, 10, 10 }, a, 0) }, other, InputContextPtz, true, other },
        { "another mode chooses nothing", { area({ 0, 0, 10, 10 }, a, 1) }, other, InputContextZoom, true, other },
        { "switched off: nothing connected", { area({ 0, 0, 10, 10 }, a, 1) }, other, InputContextPtz, false, other },
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        ContextHux hux;
        if (!t.enabled)
            hux.options.values.insert(QStringLiteral("showInputContexInfo"), false);
        TestDisplay display;
        display.areas = t.areas;
        QVideoLayerContextInfo layer(&hux, nullptr, &display);
        EXPECT_EQ(layer.isEnabled(), t.enabled);
        hux.currentItem.setVideoChannel(t.current);
        // Through the real service: its every setting reaches the layer, also an unchanged one.
        hux.context.setContext(t.chosen);
        EXPECT_EQ(hux.currentItem.videoChannel(), t.expected);
    }
}

// The banner asks for drawn ticks only when its texts were painted anew and while it fades: fully
// shown for 20 ticks it stands still, then it fades over 10, the last drawing it gone.
TEST(QVideoLayerContextInfoTest, WantsARedrawOnlyWhileTheBannerChanges)
{
    for (bool enabled : { true, false }) {
        SCOPED_TRACE(enabled ? "shown" : "switched off");
        ContextHux hux;
        if (!enabled)
            hux.options.values.insert(QStringLiteral("showInputContexInfo"), false);
        RecordingRenderer renderer;
        TestDisplay display;
        display.renderer = &renderer;
        display.areas = { area({ 0, 0, 400, 400 }, QStringLiteral("video..live..0..hux..0"), 0) };
        QFakeClockScheduler video;
        QVideoLayerContextInfo layer(&hux, nullptr, &display);
        QMutexLocker lock(display.mutex());
        layer.start(&video);
        struct Step
        {
            const char* what;
            std::function<void()> change;
            int renders;
        };
        const Step steps[] = {
            { "no banner yet", [] {}, 0 },
            { "a context chosen, its texts not painted yet", [&] { hux.context.setContext(InputContextZoom); }, 0 },
            { "the texts painted: the banner appears", [&] { video.runPending(); }, 1 },
            { "19 ticks on it still stands", [&] { display.ticks += 19; }, 0 },
            { "a tick later it fades", [&] { display.ticks += 1; }, 10 },
            { "gone", [&] { display.ticks += 100; }, 0 },
            { "another context", [&] {
                 hux.context.setContext(InputContextPtz);
                 video.runPending();
             }, 1 },
            { "the same context again, the texts painted again", [&] {
                 display.ticks += 5;
                 hux.context.setContext(InputContextPtz);
                 video.runPending();
             }, 1 },
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            s.change();
            const int renders = enabled ? s.renders : 0;
            EXPECT_EQ(layer.wantsRedraw(), renders > 0);
            EXPECT_EQ(rendersUntilStill(layer, display), renders);
        }
        if (enabled) {
            EXPECT_EQ(layer.paintedTitle(), QStringLiteral("PTZ mode"));
        }
        layer.stop();
    }
}

namespace {

class VideoLayerContextInfoChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoLayerContextInfoGl.OnDesktopAndEsUnderXvfb";
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(600, 400), 1);
        renderer->initialize();
        ASSERT_TRUE(renderer->shadersSupported());
        display.renderer = renderer.get();
    }
    void TearDown() override
    {
        if (layer)
            layer->stop();
        layer.reset();
        if (renderer)
            renderer->release();
    }
    void makeLayer()
    {
        layer = std::make_unique<QVideoLayerContextInfo>(&hux, &widget, &display);
        layer->start(&video);
    }
    // The context chosen on the GUI side; its banner is painted when the video thread runs.
    void choose(InputContext context)
    {
        hux.context.setContext(context);
        video.runPending();
    }
    QImage draw()
    {
        // A grey picture below, so that the dark band shows.
        renderer->clear(QColor(100, 100, 100));
        layer->render();
        return renderer->readBack();
    }
    static int whiteIn(const QImage& image, const QRect& r)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.green() > 200 && c.blue() > 200;
            }
        return n;
    }

    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    TestDisplay display;
    ContextHux hux;
    QFakeClockScheduler video;
    std::unique_ptr<QVideoLayerContextInfo> layer;
};

} // namespace

TEST_F(VideoLayerContextInfoChild, DISABLED_BannerShowsTheModeAndFadesOut)
{
    makeLayer();
    // Hidden until a context is chosen.
    EXPECT_EQ(draw().pixelColor(10, 200).red(), 100);
    choose(InputContextZoom);
    EXPECT_EQ(layer->paintedTitle(), QStringLiteral("ZOOM mode"));
    EXPECT_EQ(layer->paintedHint(), QStringLiteral("use mouse to control digital zoom on cameras"));
    // A 200-high band across the width, centred: 600x400 gives rows 100..299.
    struct Tick
    {
        qint64 at;
        int band;
    };
    const Tick ticks[] = { { 0, 23 }, { 19, 23 }, { 25, 61 }, { 30, 100 }, { 40, 100 } };
    qint64 start = display.ticks;
    for (const Tick& t : ticks) {
        display.ticks = start + t.at;
        const QImage image = draw();
        EXPECT_NEAR(image.pixelColor(10, 200).red(), t.band, 3) << "tick " << t.at;
        EXPECT_NEAR(image.pixelColor(10, 90).red(), 100, 1) << "tick " << t.at;
        EXPECT_NEAR(image.pixelColor(10, 310).red(), 100, 1) << "tick " << t.at;
        // Title in the band's upper part, hint at its bottom, both white while fully visible.
        if (t.at < 20) {
            EXPECT_GT(whiteIn(image, QRect(100, 150, 400, 40)), 50) << "tick " << t.at;
            EXPECT_GT(whiteIn(image, QRect(100, 260, 400, 20)), 10) << "tick " << t.at;
        }
    }
    // The same mode again shows it again; TEXT has no hint.
    choose(InputContextZoom);
    EXPECT_NEAR(draw().pixelColor(10, 200).red(), 23, 3);
    choose(InputContextText);
    EXPECT_EQ(layer->paintedTitle(), QStringLiteral("TEXT mode"));
    EXPECT_EQ(layer->paintedHint(), QString());
    const QImage text = draw();
    EXPECT_GT(whiteIn(text, QRect(100, 150, 400, 40)), 50);
    EXPECT_EQ(whiteIn(text, QRect(100, 260, 400, 20)), 0);
}

TEST_F(VideoLayerContextInfoChild, DISABLED_NoBannerOnALowDisplayOrWhenSwitchedOff)
{
    // Not taller than the texture: no banner, the PTZ choice still happens.
    renderer->resize(QSize(600, 200), 1);
    display.areas = { area({ 0, 0, 300, 200 }, QStringLiteral("video..live..0..hux..4"), 1) };
    makeLayer();
    choose(InputContextPtz);
    EXPECT_EQ(draw().pixelColor(10, 100).red(), 100);
    EXPECT_EQ(hux.currentItem.videoChannel(), QStringLiteral("video..live..0..hux..4"));
    layer->stop();

    // Switched off: nothing drawn, nothing chosen.
    renderer->resize(QSize(600, 400), 1);
    hux.options.values.insert(QStringLiteral("showInputContexInfo"), false);
    hux.currentItem.setVideoChannel(QString());
    makeLayer();
    choose(InputContextPtz);
    EXPECT_EQ(draw().pixelColor(10, 200).red(), 100);
    EXPECT_EQ(hux.currentItem.videoChannel(), QString());

    // A context chosen before start is only recorded: the banner comes with the next choice.
    hux.options.values.remove(QStringLiteral("showInputContexInfo"));
    layer = std::make_unique<QVideoLayerContextInfo>(&hux, &widget, &display);
    hux.context.setContext(InputContextView);
    layer->start(&video);
    video.runPending();
    EXPECT_EQ(draw().pixelColor(10, 200).red(), 100);
    choose(InputContextView);
    EXPECT_EQ(layer->paintedTitle(), QStringLiteral("VIEW mode"));
    EXPECT_NEAR(draw().pixelColor(10, 200).red(), 23, 3);
}

TEST(VideoLayerContextInfoGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoLayerContextInfoChild.*"), 2, 180000);
}
