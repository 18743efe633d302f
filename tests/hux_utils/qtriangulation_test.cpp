#include "qtriangulation.h"

#include <gtest/gtest.h>

namespace {

using Points = QVector<QPointF>;

struct Case
{
    const char* name;
    Points polygon;
    bool ok;
    Points triangles;
};

TEST(TriangulationTest, CutsEarsInCounterClockwiseOrder)
{
    const Points squareTriangles{{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Case cases[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, squareTriangles},
        {"clockwise square", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, true, squareTriangles},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true, {{0, 1}, {0, 0}, {1, 0}}},
        {"self-intersecting", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false, {}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points out;
        EXPECT_EQ(triangulatePolygon(c.polygon, out), c.ok);
        EXPECT_EQ(out, c.triangles);
    }
}

TEST(TriangulationTest, KeepsEarlierPointsOnSuccessAndDropsThemOnFailure)
{
    Points out{{7, 7}};
    EXPECT_FALSE(triangulatePolygon({{0, 0}, {1, 0}}, out));
    EXPECT_EQ(out, Points({{7, 7}})); // too few corners: untouched

    ASSERT_TRUE(triangulatePolygon({{0, 0}, {1, 0}, {0, 1}}, out));
    EXPECT_EQ(out, Points({{7, 7}, {0, 1}, {0, 0}, {1, 0}}));

    EXPECT_FALSE(triangulatePolygon({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(TriangulationTest, ConcavePolygonGivesNMinusTwoTrianglesOfTheSameArea)
{
    // An L shape: one reflex corner, area 3.
    const Points l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Points out;
    ASSERT_TRUE(triangulatePolygon(l, out));
    ASSERT_EQ(out.size(), 3 * 4);
    double area = 0;
    for (int i = 0; i < out.size(); i += 3)
        area += polygonArea({out[i], out[i + 1], out[i + 2]});
    EXPECT_DOUBLE_EQ(area, 3.0);
    EXPECT_DOUBLE_EQ(polygonArea(l), 3.0);
    EXPECT_DOUBLE_EQ(polygonArea({{0, 1}, {1, 1}, {1, 0}, {0, 0}}), -1.0);
}

TEST(TriangulationTest, InsideTriangleCountsTheBorder)
{
    const QPointF a(0, 0), b(2, 0), c(0, 2);
    EXPECT_TRUE(isInsideTriangle(a, b, c, {0.5, 0.5}));
    EXPECT_TRUE(isInsideTriangle(a, b, c, {1, 0}));
    EXPECT_TRUE(isInsideTriangle(a, b, c, a));
    EXPECT_FALSE(isInsideTriangle(a, b, c, {1.5, 1.5}));
    EXPECT_FALSE(isInsideTriangle(a, b, c, {-0.1, 0.5}));
}

} // namespace
