#include "qtriangulation.h"

#include <vector>

namespace {

double cross(const QPointF& a, const QPointF& b)
{
    return a.x() * b.y() - a.y() * b.x();
}

} // namespace

double polygonArea(const QVector<QPointF>& polygon)
{
    const int n = polygon.size();
    double sum = 0.0;
    for (int q = 0, p = n - 1; q < n; p = q++)
        sum += polygon[p].x() * polygon[q].y() - polygon[q].x() * polygon[p].y();
    return sum * 0.5;
}

bool isInsideTriangle(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& p)
{
    return cross(c - b, p - b) >= 0.0 && cross(a - c, p - c) >= 0.0 && cross(b - a, p - a) >= 0.0;
}

bool isEar(const QVector<QPointF>& polygon, int u, int v, int w, int n, const int* indices)
{
    const QPointF& a = polygon[indices[u]];
    const QPointF& b = polygon[indices[v]];
    const QPointF& c = polygon[indices[w]];
    // A reflex or nearly collinear corner is never cut off.
    if (cross(b - a, c - a) < 1e-10)
        return false;
    for (int p = 0; p < n; ++p) {
        if (p == u || p == v || p == w)
            continue;
        if (isInsideTriangle(a, b, c, polygon[indices[p]]))
            return false;
    }
    return true;
}

bool triangulatePolygon(const QVector<QPointF>& polygon, QVector<QPointF>& triangles)
{
    const int n = polygon.size();
    if (n < 3)
        return false;

    // Always walk counter-clockwise, so that an ear is a convex corner.
    std::vector<int> indices(static_cast<size_t>(n));
    const bool ccw = polygonArea(polygon) > 0.0;
    for (int i = 0; i < n; ++i)
        indices[static_cast<size_t>(i)] = ccw ? i : n - 1 - i;

    int m = n;
    int attempts = 2 * m;
    int v = m - 1;
    while (m > 2) {
        // Every corner tried twice without an ear: the polygon crosses itself.
        if (attempts <= 0) {
            triangles.clear();
            return false;
        }
        int u = v;
        if (u >= m)
            u = 0;
        v = u + 1;
        if (v >= m)
            v = 0;
        int w = v + 1;
        if (w >= m)
            w = 0;
        if (isEar(polygon, u, v, w, m, indices.data())) {
            triangles.append(polygon[indices[static_cast<size_t>(u)]]);
            triangles.append(polygon[indices[static_cast<size_t>(v)]]);
            triangles.append(polygon[indices[static_cast<size_t>(w)]]);
            indices.erase(indices.begin() + v);
            --m;
            attempts = 2 * m;
        } else {
            --attempts;
        }
    }
    return true;
}
