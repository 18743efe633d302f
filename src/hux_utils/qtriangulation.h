#pragma once

#include <QtCore/QPointF>
#include <QtCore/QVector>

// Ear clipping of a simple polygon (corners in order, first not repeated, either orientation) into
// triangles, three points each, for the filled zones drawn on the video.

// Appends the triangles to `triangles`; on a polygon that is not simple the whole vector is emptied.
bool triangulatePolygon(const QVector<QPointF>& polygon, QVector<QPointF>& triangles);

// Signed area: positive for counter-clockwise corners in y-up coordinates.
double polygonArea(const QVector<QPointF>& polygon);

// Whether P lies inside the counter-clockwise triangle A, B, C or on its border.
bool isInsideTriangle(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& p);

// Whether positions u, v, w of the first n entries of `indices` form an ear of that polygon.
bool isEar(const QVector<QPointF>& polygon, int u, int v, int w, int n, const int* indices);
