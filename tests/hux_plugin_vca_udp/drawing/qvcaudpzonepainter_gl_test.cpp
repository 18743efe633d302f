// The zone drawing through the display's real OpenGL renderer, read back from its framebuffer: in
// a child of this program under Xvfb (Mesa), once on desktop OpenGL and once on OpenGL ES.

#include "drawing/qvcaudpzonepainter.h"

#include "glchildprocess.h"
#include "video/renderer/qvideorenderergl.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtGui/QOpenGLContext>
#include <QtWidgets/QWidget>

#include <cmath>
#include <memory>

static void initHuxBaseResourcesGl() { Q_INIT_RESOURCE(hux_base); }

namespace {

constexpr int W = 400;
constexpr int H = 300;

QVcaUdpZone pixelZone(int id, const QList<QPoint>& pixels, bool polygon, const QColor& colour)
{
    QVcaUdpZone z;
    z.id = id;
    z.polygon = polygon;
    z.detect = true;
    z.color.r = colour.red();
    z.color.g = colour.green();
    z.color.b = colour.blue();
    for (const QPoint& p : pixels) {
        QVcaUdpPoint n;
        n.x = p.x() * 10000 / W;
        n.y = p.y() * 10000 / H;
        z.points << n;
    }
    return z;
}

QVcaUdpRule rule(int type, int zoneId, int start = 0, int finish = 0)
{
    QVcaUdpRule r;
    r.type = type;
    r.zoneId = zoneId;
    r.dataEx.dirStartAngle = start;
    r.dataEx.dirFinishAngle = finish;
    return r;
}

bool red(const QColor& c) { return c.red() > 240 && c.green() < 15 && c.blue() < 15; }

class ZonePainterGlChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by ZonePainterGl.OnDesktopAndEsUnderXvfb";
        initHuxBaseResourcesGl();
        images.create(QImage(QStringLiteral(":/icons/arrow.png")));
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(W, H), 1);
        renderer->initialize();
        ASSERT_TRUE(renderer->shadersSupported());
        painter = std::make_unique<QVcaUdpZonePainter>(renderer.get(), &images);
    }
    void TearDown() override
    {
        area.reset(); // textures go before the renderer's release
        if (renderer)
            renderer->release();
    }
    QImage draw(const QList<QVcaUdpZone>& zones, const QList<QVcaUdpRule>& rules)
    {
        area = std::make_unique<VcaArea>();
        for (const QVcaUdpZone& z : zones)
            area->zones.push_back(VcaZoneItem::fromZone(z, rules, QRect(0, 0, W, H)));
        area->loadIndicators(rules);
        renderer->clear(Qt::red);
        painter->drawArea(*area, QRect(0, 0, W, H));
        return renderer->readBack();
    }
    int litIn(const QImage& image, const QRect& r)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += !red(image.pixelColor(x, y));
        return n;
    }

    QVcaUdpIndicatorImages images;
    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    std::unique_ptr<QVcaUdpZonePainter> painter;
    std::unique_ptr<VcaArea> area;
};

TEST_F(ZonePainterGlChild, DISABLED_AreaFilledAtAlpha64OverThePicture)
{
    const QImage f = draw(
        { pixelZone(1, { { 100, 90 }, { 200, 90 }, { 200, 210 }, { 100, 210 } }, true, Qt::green) }, {});
    const QColor inside = f.pixelColor(150, 150);
    EXPECT_NEAR(inside.red(), 191, 6);
    EXPECT_NEAR(inside.green(), 64, 6);
    EXPECT_LT(inside.blue(), 6);
    EXPECT_TRUE(red(f.pixelColor(90, 150)));
    EXPECT_TRUE(red(f.pixelColor(210, 150)));
}

TEST_F(ZonePainterGlChild, DISABLED_SelfCrossingAreaIsAnOutline)
{
    const QImage f = draw(
        { pixelZone(1, { { 100, 90 }, { 200, 210 }, { 200, 90 }, { 100, 210 } }, true, Qt::green) }, {});
    EXPECT_TRUE(red(f.pixelColor(150, 105))) << "not filled";
    EXPECT_FALSE(red(f.pixelColor(100, 150))) << "the closing edge";
    EXPECT_FALSE(red(f.pixelColor(150, 150))) << "the crossing";
}

TEST_F(ZonePainterGlChild, DISABLED_CountingArrowsBelowAndAbove)
{
    const QImage a
        = draw({ pixelZone(4, { { 100, 150 }, { 300, 150 } }, false, Qt::black) }, { rule(13, 4) });
    EXPECT_GT(litIn(a, QRect(180, 156, 40, 40)), 100) << "A below";
    EXPECT_EQ(litIn(a, QRect(180, 104, 40, 40)), 0);
    const QImage both = draw(
        { pixelZone(4, { { 100, 150 }, { 300, 150 } }, false, Qt::black) }, { rule(13, 4), rule(14, 4) });
    EXPECT_GT(litIn(both, QRect(180, 156, 40, 40)), 100);
    EXPECT_GT(litIn(both, QRect(180, 104, 40, 40)), 100) << "B above";
}

TEST_F(ZonePainterGlChild, DISABLED_DirectionDialPie)
{
    // Zone 1's box is centred at (200, 150); a pie from 0 to 90 degrees.
    const QImage f
        = draw({ pixelZone(1, { { 150, 150 }, { 250, 150 } }, false, Qt::black) }, { rule(8, 1, 0, 900) });
    auto arc = [&](double degrees) {
        const double r = degrees * M_PI / 180;
        return !red(f.pixelColor(int(200 + 29.5 * std::cos(r)), int(150 - 29.5 * std::sin(r))));
    };
    EXPECT_TRUE(arc(10));
    EXPECT_TRUE(arc(80));
    EXPECT_FALSE(arc(225));
    EXPECT_GT(litIn(f, QRect(208, 118, 24, 24)), 30) << "the arrow towards 45 degrees";
    EXPECT_EQ(litIn(f, QRect(168, 158, 24, 24)), 0);
}

TEST_F(ZonePainterGlChild, DISABLED_HandlesAtTheCornerStayOnTheSurface)
{
    VcaZoneItem item;
    item.colour = Qt::yellow;
    item.pixels << QPointF(0, 0) << QPointF(W - 1, H - 1);
    renderer->clear(Qt::red);
    painter->drawVertexHandles(item);
    const QImage f = renderer->readBack();
    for (QPoint p : { QPoint(0, 0), QPoint(9, 9), QPoint(W - 1, H - 1), QPoint(W - 10, H - 10) })
        EXPECT_EQ(f.pixelColor(p), QColor(Qt::yellow)) << p.x() << "," << p.y();
    EXPECT_TRUE(red(f.pixelColor(12, 12)));
}

TEST(ZonePainterGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("ZonePainterGlChild.*"), 5, 180000);
}

} // namespace
