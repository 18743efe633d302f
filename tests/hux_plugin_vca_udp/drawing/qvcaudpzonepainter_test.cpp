#include "drawing/qvcaudpzonepainter.h"

#include "imagerenderer.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

#include <cmath>
#include <limits>

static void initHuxBaseResources() { Q_INIT_RESOURCE(hux_base); }

namespace {

constexpr int W = 400;
constexpr int H = 300;

QVcaUdpZone zone(int id, const QList<QPoint>& points, bool polygon, QColor colour = Qt::white)
{
    QVcaUdpZone z;
    z.id = id;
    z.polygon = polygon;
    z.detect = true;
    z.color.r = colour.red();
    z.color.g = colour.green();
    z.color.b = colour.blue();
    for (const QPoint& p : points) {
        QVcaUdpPoint n;
        n.x = p.x();
        n.y = p.y();
        z.points << n;
    }
    return z;
}

// Points given in pixels of the W x H picture, stored in normalised units.
QVcaUdpZone pixelZone(int id, const QList<QPoint>& pixels, bool polygon, QColor colour = Qt::white)
{
    QList<QPoint> points;
    for (const QPoint& p : pixels)
        points << QPoint(p.x() * 10000 / W, p.y() * 10000 / H);
    return zone(id, points, polygon, colour);
}

QVcaUdpRule rule(int type, int zoneId, int start = 0, int finish = 0, int width = 0)
{
    QVcaUdpRule r;
    r.type = type;
    r.zoneId = zoneId;
    r.dataEx.dirStartAngle = start;
    r.dataEx.dirFinishAngle = finish;
    r.dataEx.objCalibWidth = width;
    return r;
}

bool dark(QRgb pixel) { return qRed(pixel) < 8 && qGreen(pixel) < 8 && qBlue(pixel) < 8; }

// Direction in degrees (counter-clockwise from three o'clock) of the lit pixels' centroid around c.
double litDirection(const QImage& frame, const QPointF& c, const QRect& within, int* count = nullptr)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (!dark(frame.pixel(x, y))) {
                sx += x + 0.5 - c.x();
                sy += y + 0.5 - c.y();
                ++n;
            }
    if (count)
        *count = n;
    return std::atan2(-sy, sx) * 180 / M_PI;
}

// The row of the widest lit run inside the rectangle, relative to its centre row (negative: above).
int widestRowOffset(const QImage& frame, const QRect& r)
{
    int best = -1, bestRow = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int lit = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            lit += !dark(frame.pixel(x, y));
        if (lit > best) {
            best = lit;
            bestRow = y;
        }
    }
    return bestRow - (r.top() + r.height() / 2);
}

class ZonePainter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initHuxBaseResources();
        arrow = QImage(QStringLiteral(":/icons/arrow.png"));
        ASSERT_EQ(arrow.size(), QSize(64, 64));
        images.create(arrow);
    }
    // One area over the whole W x H picture with these zones and rules.
    void load(const QList<QVcaUdpZone>& zones, const QList<QVcaUdpRule>& rules)
    {
        area.zones.clear();
        for (const QVcaUdpZone& z : zones)
            area.zones.push_back(VcaZoneItem::fromZone(z, rules, picture));
        area.loadIndicators(rules);
    }
    void draw() { painter.drawArea(area, picture); }

    QImage arrow;
    QVcaUdpIndicatorImages images;
    ImageRenderer renderer { QSize(W, H) };
    QVcaUdpZonePainter painter { &renderer, &images };
    VcaArea area;
    const QRect picture { 0, 0, W, H };
};

TEST_F(ZonePainter, IndicatorPicturesHoldTheArrowWhereItBelongs)
{
    struct Case
    {
        const char* name;
        QImage image;
        QSize size;
        QRect arrowPlace;
    };
    const Case cases[] = {
        { "A", images.arrowA(), { 48, 48 }, QRect(QPoint(4, 4), QPoint(43, 43)) },
        { "B", images.arrowB(), { 48, 48 }, QRect(QPoint(4, 4), QPoint(43, 43)) },
        { "dial", images.dialArrow(), { 64, 64 }, QRect(QPoint(16, 0), QPoint(47, 31)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.image.size(), c.size);
        EXPECT_EQ(c.image.format(), QImage::Format_RGBA8888);
        int inside = 0, outside = 0;
        for (int y = 0; y < c.image.height(); ++y)
            for (int x = 0; x < c.image.width(); ++x)
                (c.arrowPlace.contains(x, y) ? inside : outside) += qAlpha(c.image.pixel(x, y)) > 0;
        EXPECT_GT(inside, 100);
        EXPECT_EQ(outside, 0);
    }
    EXPECT_NE(images.arrowA(), images.arrowB()) << "the letters differ";

    // The program's picture is found under "icons:".
    QDir::addSearchPath(QStringLiteral("icons"), QStringLiteral(":/icons"));
    QVcaUdpIndicatorImages program;
    program.create();
    EXPECT_EQ(program.dialArrow(), images.dialArrow());
}

TEST_F(ZonePainter, DirectionDialShowsTheRangeAndPointsAtItsMiddle)
{
    struct Case
    {
        const char* name;
        int start, finish; // tenths of a degree, as stored
        bool pie;
        double pointsAt;
    };
    const Case cases[] = {
        { "350 to 20 spans 30: arrow only", 3500, 200, false, 5 },
        { "0 to 90: a 90 degree pie", 0, 900, true, 45 },
        { "300 to 60 across zero: a 120 degree pie", 3000, 600, true, 0 },
    };
    const QPointF centre(200, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.clear(Qt::black);
        // An invisible (black) line whose bounding box is centred on the dial's place.
        load({ pixelZone(1, { { 150, 150 }, { 250, 150 } }, false, Qt::black) },
            { rule(8, 1, c.start, c.finish) });
        draw();
        const QImage& f = renderer.frame;
        int lit = 0;
        const double direction = litDirection(f, centre, QRect(168, 118, 64, 64), &lit);
        ASSERT_GT(lit, 50);
        double off = std::fmod(direction - c.pointsAt + 540, 360) - 180;
        EXPECT_LT(std::abs(off), 4) << direction;
        // The pie's arc (radius 30 about the centre), away from the arrow.
        auto arc = [&](double degrees) {
            const double a = degrees * M_PI / 180;
            return !dark(f.pixel(int(centre.x() + 29.5 * std::cos(a)), int(centre.y() - 29.5 * std::sin(a))));
        };
        if (c.pie) {
            EXPECT_TRUE(arc(c.start / 10 + 8));
            EXPECT_TRUE(arc(c.finish / 10 - 8));
            EXPECT_FALSE(arc(c.pointsAt + 180));
        } else {
            EXPECT_FALSE(arc(c.pointsAt + 20));
            EXPECT_FALSE(arc(c.pointsAt - 20));
        }
        EXPECT_EQ(renderer.made.back()->at, centre - QPointF(32, 32));
    }
}

TEST_F(ZonePainter, EqualStartAndFinishDrawNothingAndDropTheTexture)
{
    load({ pixelZone(1, { { 150, 150 }, { 250, 150 } }, false, Qt::black) }, { rule(8, 1, 450, 450) });
    draw();
    EXPECT_TRUE(renderer.made.empty());
    EXPECT_EQ(renderer.count("texture"), 0);

    load({ pixelZone(1, { { 150, 150 }, { 250, 150 } }, false, Qt::black) }, { rule(8, 1, 0, 900) });
    draw();
    ASSERT_EQ(renderer.made.size(), 1u);
    std::shared_ptr<bool> alive = renderer.made[0]->alive;
    load({ pixelZone(1, { { 150, 150 }, { 250, 150 } }, false, Qt::black) }, { rule(8, 1, 900, 900) });
    renderer.clear(Qt::black);
    draw();
    EXPECT_FALSE(*alive);
    int lit = 0;
    litDirection(renderer.frame, QPointF(200, 150), QRect(168, 118, 64, 64), &lit);
    EXPECT_EQ(lit, 0);
}

TEST_F(ZonePainter, CountingArrowsSitBesideTheMiddleAndPointAway)
{
    struct Case
    {
        const char* name;
        QList<int> types;
        bool below, above;
    };
    const Case cases[] = {
        { "A only: below, pointing down", { 13 }, true, false },
        { "B only: above, pointing up", { 14 }, false, true },
        { "both", { 13, 14 }, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.clear(Qt::black);
        renderer.calls.clear();
        QList<QVcaUdpRule> rules;
        for (int t : c.types)
            rules << rule(t, 4);
        area = VcaArea();
        load({ pixelZone(4, { { 100, 150 }, { 300, 150 } }, false, Qt::black) }, rules);
        draw();
        const QImage& f = renderer.frame;
        const QRect below(176, 150, 48, 48), above(176, 102, 48, 48);
        int litBelow = 0, litAbove = 0;
        litDirection(f, QPointF(200, 174), below, &litBelow);
        litDirection(f, QPointF(200, 126), above, &litAbove);
        EXPECT_EQ(litBelow > 100, c.below) << litBelow;
        EXPECT_EQ(litAbove > 100, c.above) << litAbove;
        // The head is the widest part: at the far side from the line.
        if (c.below) {
            EXPECT_GT(widestRowOffset(f, below), 0);
        }
        if (c.above) {
            EXPECT_LT(widestRowOffset(f, above), 0);
        }
        EXPECT_EQ(renderer.count("texture"), 1) << "a line's arrows are one picture";
    }
}

TEST_F(ZonePainter, ArrowPicturesArePaintedOnlyWhenDirtyOrTheLineChanged)
{
    load({ pixelZone(4, { { 100, 102 }, { 200, 102 }, { 200, 201 } }, false) }, { rule(13, 4) });
    renderer.clear(Qt::black);
    draw();
    ASSERT_EQ(renderer.made.size(), 1u) << "one picture for all the segments' arrows";
    ImageRenderer::Texture* picture = renderer.made[0];
    // The box of both arrows: the first below its segment, the second (going downwards) to the
    // walker's right, on the left side.
    EXPECT_EQ(picture->at, QPointF(126, 102));
    EXPECT_EQ(picture->size(), QSize(74, 74));
    int litFirst = 0, litSecond = 0;
    litDirection(renderer.frame, QPointF(150, 126), QRect(126, 102, 48, 48), &litFirst);
    litDirection(renderer.frame, QPointF(176, 151.5), QRect(152, 128, 48, 48), &litSecond);
    EXPECT_GT(litFirst, 100);
    EXPECT_GT(litSecond, 100);
    draw();
    EXPECT_EQ(picture->updates, 1);
    EXPECT_EQ(picture->draws, 2);

    area.invalidateLineArrows(4);
    draw();
    EXPECT_EQ(picture->updates, 2);

    // A line with one segment fewer is painted again without being marked, without the dropped
    // segment's arrow (and, smaller, on a picture of its own).
    const std::shared_ptr<bool> firstAlive = picture->alive;
    area.zones[0].pixels.removeLast();
    renderer.clear(Qt::black);
    draw();
    ASSERT_EQ(renderer.made.size(), 2u);
    EXPECT_FALSE(*firstAlive);
    EXPECT_EQ(renderer.made[1]->size(), QSize(48, 48));
    litDirection(renderer.frame, QPointF(188, 164), QRect(176, 152, 24, 24), &litSecond);
    EXPECT_EQ(litSecond, 0);
}

TEST_F(ZonePainter, TwoLinesOfOneIdShareTheFirstLinesArrowPicture)
{
    // A peer's duplicate id: the picture is not painted anew for each line on every pass.
    load({ pixelZone(4, { { 100, 102 }, { 200, 102 } }, false), pixelZone(4, { { 100, 201 }, { 200, 201 } }, false) },
        { rule(13, 4) });
    draw();
    draw();
    ASSERT_EQ(renderer.made.size(), 1u);
    EXPECT_EQ(renderer.made[0]->updates, 1);
    EXPECT_EQ(renderer.made[0]->draws, 2);
    EXPECT_EQ(renderer.made[0]->at, QPointF(126, 102)) << "below the first line";
}

TEST_F(ZonePainter, ArrowPictureIsCutToTheSurface)
{
    struct Case
    {
        const char* name;
        QList<QPoint> points; // pixels
        bool drawn;
        QSize size;
    };
    const QList<Case> cases {
        { "across the left edge", { { -60, 100 }, { 60, 100 } }, true, QSize(24, 96) },
        // A peer's huge line: no picture wider than the surface.
        { "far beyond both sides", { { -200000, 150 }, { 0, 150 }, { 200000, 150 } }, true, QSize(W, 96) },
        { "wholly outside", { { -3000, 100 }, { -1000, 100 } }, false, QSize() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area = VcaArea();
        renderer.made.clear();
        load({ pixelZone(4, c.points, false) }, { rule(13, 4), rule(14, 4) });
        draw();
        ASSERT_EQ(renderer.made.empty(), !c.drawn);
        if (c.drawn) {
            EXPECT_EQ(renderer.made[0]->size(), c.size);
        }
    }
}

TEST_F(ZonePainter, CalibrationTicksCrossTheLineSpacedByThePictureWidth)
{
    struct Case
    {
        const char* name;
        int calibration; // ten-thousandths of the picture width
        QList<double> ticksAt; // x of each tick of the line from x 100 to 200 at y 150
        int pictureWidth = W;
    };
    const Case cases[] = {
        { "width 0: no ticks", 0, {} },
        { "45 px on a 100 px line: 3 ticks, 5 px in", 45 * 10000 / W, { 105, 150, 195 } },
        { "spacing longer than the line: one in the middle", 150 * 10000 / W, { 150 } },
        // The spacing follows the picture rectangle's width, not the line's own geometry.
        { "the same fraction of a picture twice as wide: 90 px", 45 * 10000 / W, { 105, 195 }, 2 * W },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.clear(Qt::black);
        renderer.lines.clear();
        load({ pixelZone(4, { { 100, 150 }, { 200, 150 } }, false, Qt::white) },
            { rule(14, 4, 0, 0, c.calibration) });
        painter.drawArea(area, QRect(0, 0, c.pictureWidth, H));
        ASSERT_EQ(renderer.lines.size(), size_t(c.ticksAt.size()));
        for (int i = 0; i < c.ticksAt.size(); ++i) {
            const auto& line = renderer.lines[size_t(i)];
            EXPECT_NEAR(line.from.x(), c.ticksAt[i], 1e-3);
            EXPECT_NEAR(line.to.x(), c.ticksAt[i], 1e-3);
            EXPECT_NEAR(std::abs(line.from.y() - line.to.y()), 14, 1e-3);
            EXPECT_EQ(line.width, 3.0f);
            // On the picture: lit across the line (below it, where B's arrow is not), dark between.
            const int x = int(c.ticksAt[i]);
            EXPECT_FALSE(dark(renderer.frame.pixel(x, 155))) << x;
        }
        for (int x : { 110, 125, 140, 160, 175, 190 })
            if (!c.ticksAt.contains(double(x))) {
                EXPECT_TRUE(dark(renderer.frame.pixel(x, 155))) << x;
            }
    }
}

TEST_F(ZonePainter, TicksOfAHugeSegmentAreLeftOut)
{
    VcaZoneItem item;
    item.zone.polygon = false;
    item.colour = Qt::white;
    item.pixels << QPointF(0, 10) << QPointF(4e9, 10) << QPointF(4e9, 30);
    painter.drawCalibrationTicks(item, 1.0);
    EXPECT_EQ(renderer.count("line"), 21) << "only the 20 px segment";
}

TEST_F(ZonePainter, AreasFillLinesAndSelfCrossingOutlinesAreStroked)
{
    struct Case
    {
        const char* name;
        QList<QPoint> pixels;
        bool polygon;
        const char* call;
        bool closed;
        QPoint inside; // a pixel that shows the zone's colour blended at alpha 64 (or stays red)
        bool filled;
    };
    const Case cases[] = {
        { "square area filled", { { 100, 100 }, { 200, 100 }, { 200, 200 }, { 100, 200 } }, true, "triangles",
            false, { 150, 150 }, true },
        { "self-crossing area as an outline", { { 100, 100 }, { 200, 200 }, { 200, 100 }, { 100, 200 } },
            true, "polyline", true, { 150, 120 }, false },
        { "line as an open polyline", { { 100, 100 }, { 200, 100 }, { 200, 200 } }, false, "polyline", false,
            { 150, 150 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer = ImageRenderer(QSize(W, H), Qt::red);
        load({ pixelZone(1, c.pixels, c.polygon, Qt::green) }, {});
        draw();
        EXPECT_EQ(renderer.calls, std::vector<std::string> { c.call });
        const QColor blended(191, 64, 0);
        const QColor seen = renderer.frame.pixelColor(c.inside);
        if (c.filled) {
            EXPECT_NEAR(seen.red(), blended.red(), 2);
            EXPECT_NEAR(seen.green(), blended.green(), 2);
        } else {
            EXPECT_EQ(seen, QColor(Qt::red));
        }
        if (std::string(c.call) == "polyline") {
            EXPECT_EQ(renderer.polylineWidths[0], 3.0f);
            EXPECT_EQ(renderer.polylineClosed[0], c.closed);
            // The outline itself at its first corner's edge.
            EXPECT_NE(renderer.frame.pixelColor(QPoint(101, 100)), QColor(Qt::red));
        }
        if (c.polygon && !c.filled) {
            // Closed: the edge from the last corner back to the first is drawn.
            EXPECT_NE(renderer.frame.pixelColor(QPoint(100, 150)), QColor(Qt::red));
        }
    }
}

TEST_F(ZonePainter, VertexHandlesStayInsideTheSurface)
{
    VcaZoneItem item;
    item.colour = Qt::yellow;
    item.pixels << QPointF(0, 0) << QPointF(W - 1, H - 1) << QPointF(200, 150) << QPointF(-50, 400);
    painter.drawVertexHandles(item);
    const std::vector<QRectF> expected = { QRectF(0, 0, 10, 10), QRectF(W - 10, H - 10, 10, 10),
        QRectF(195, 145, 10, 10), QRectF(0, H - 10, 10, 10) };
    EXPECT_EQ(renderer.rects, expected);
    const QImage& f = renderer.frame;
    EXPECT_EQ(f.pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(f.pixelColor(9, 9), QColor(Qt::yellow));
    EXPECT_EQ(f.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(f.pixelColor(W - 1, H - 1), QColor(Qt::yellow));
}

TEST_F(ZonePainter, IndicatorsOfMissingZonesAreKeptButNotDrawn)
{
    load({ pixelZone(1, { { 100, 100 }, { 200, 100 } }, false) },
        { rule(13, 99), rule(8, 98, 0, 900), rule(77, 1), rule(-5, 1) });
    EXPECT_TRUE(area.lineArrows.contains(99));
    EXPECT_TRUE(area.dials.contains(98));
    EXPECT_FALSE(area.lineArrows.contains(1));
    draw();
    EXPECT_TRUE(renderer.made.empty());
    EXPECT_EQ(renderer.calls, std::vector<std::string> { "polyline" });
}

TEST(VcaAreaData, IndicatorsAreResetAndRebuiltFromTheRules)
{
    VcaArea area;
    area.loadIndicators(
        { rule(8, 1, 3500, 200), rule(13, 2, 0, 0, 610), rule(14, 2, 0, 0, 620), rule(14, 3) });
    ASSERT_TRUE(area.dials.contains(1));
    EXPECT_EQ(area.dials[1].start, 350);
    EXPECT_EQ(area.dials[1].finish, 20);
    EXPECT_TRUE(area.lineArrows[2].showA);
    EXPECT_TRUE(area.lineArrows[2].showB);
    EXPECT_DOUBLE_EQ(area.lineArrows[2].tickSpacing, 0.062) << "the later counter's width wins";
    EXPECT_FALSE(area.lineArrows[3].showA);
    EXPECT_TRUE(area.lineArrows[3].showB);

    for (auto& a : area.lineArrows)
        a.dirty = false;
    area.invalidateLineArrows(3);
    EXPECT_TRUE(area.lineArrows[3].dirty);
    area.loadIndicators({});
    EXPECT_EQ(area.dials[1].start, 0);
    EXPECT_EQ(area.dials[1].finish, 0);
    EXPECT_TRUE(area.dials[1].dirty);
    EXPECT_FALSE(area.lineArrows[2].showA);
    EXPECT_EQ(area.lineArrows[2].tickSpacing, 0);
    for (auto& a : area.lineArrows)
        a.dirty = false;
    area.invalidateLineArrows(2);
    EXPECT_FALSE(area.lineArrows[2].dirty) << "no arrow shown";
}

TEST(VcaAreaData, NormalisedAndPixelCoordinates)
{
    const qint32 big = std::numeric_limits<qint32>::max();
    struct Case
    {
        const char* name;
        QRect picture;
        QPoint normalised;
        QPointF pixel;
    };
    const Case cases[] = {
        { "centre", { 0, 0, 400, 300 }, { 5000, 5000 }, { 200, 150 } },
        { "far corner is not clamped", { 0, 0, 400, 300 }, { 10000, 10000 }, { 400, 300 } },
        { "negative", { 0, 0, 400, 300 }, { -5000, 0 }, { -200, 0 } },
        { "truncated, offset", { 10, 20, 100, 50 }, { 3333, 6666 }, { 43, 53 } },
        { "a peer's huge x in 64 bits", { 0, 0, 1920, 1080 }, { big, 0 }, { 412316860, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVcaUdpPoint p;
        p.x = c.normalised.x();
        p.y = c.normalised.y();
        const QPolygonF pixels = toPixelPolygon({ p }, c.picture);
        ASSERT_EQ(pixels.size(), 1);
        EXPECT_EQ(pixels[0], c.pixel);
    }

    struct Back
    {
        QRect picture;
        QPointF pixel;
        QPoint normalised;
    };
    const Back back[] = {
        { { 10, 20, 100, 50 }, { 43, 53 }, { 3300, 6600 } },
        { { 0, 0, 10000, 10000 }, { 0.5, -0.5 }, { 1, 0 } }, // halves go upwards
        { { 0, 0, 10000, 10000 }, { -1.5, 2.5 }, { -1, 3 } },
        { { 10, 20, 100, 50 }, { 1e12, -1e12 }, { big, std::numeric_limits<qint32>::min() } },
    };
    for (const Back& b : back) {
        const QList<QVcaUdpPoint> points = toNormalisedPoints(QPolygonF({ b.pixel }), b.picture);
        ASSERT_EQ(points.size(), 1);
        EXPECT_EQ(points[0].x, b.normalised.x()) << b.pixel.x();
        EXPECT_EQ(points[0].y, b.normalised.y()) << b.pixel.y();
    }
    // An empty picture converts nothing either way (the way back divided by zero).
    EXPECT_TRUE(toPixelPolygon({ QVcaUdpPoint() }, QRect()).isEmpty());
    EXPECT_TRUE(toNormalisedPoints(QPolygonF({ QPointF(1, 1) }), QRect(0, 0, 0, 10)).isEmpty());
}

} // namespace
