#pragma once

#include "vca/qvcachannelmessages.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QPolygonF>

#include <memory>
#include <vector>

class VideoRendererTextureRGBInterface;

// What the zone layer keeps per video area and the drawing reads: the zones with their on-screen
// geometry and the indicators of their rules. Guarded by the display's mutex; textures are made,
// filled and dropped on the video thread only.

// Dropping the last reference deletes the texture.
using VcaTexture = std::shared_ptr<VideoRendererTextureRGBInterface>;

// Counting-line indicators of one zone id.
struct VcaLineArrows
{
    bool showA = false;
    bool showB = false;
    bool dirty = true;
    double tickSpacing = 0; // a fraction of the picture width
    // Every segment's arrows in one picture of their box (cut to the surface), drawn as one quad: a
    // texture per arrow cost a software driver a draw call each. Repainted when dirty or when the
    // line it was painted for changed.
    VcaTexture picture;
    QPoint pictureAt;
    QPolygonF paintedFor;
};

// Direction-filter indicator of one zone id; angles in whole degrees.
struct VcaDirectionDial
{
    int start = 0;
    int finish = 0;
    bool dirty = true;
    VcaTexture texture;
};

struct VcaZoneItem
{
    QVcaUdpZone zone;
    QList<QVcaUdpRule> rules; // those whose zoneId is the zone's id
    QPolygonF pixels; // the points in display pixels; what the mouse edits
    QPolygonF triangles; // fill of an area; empty for lines and outlines that cannot be triangulated
    QColor colour;

    // A loaded zone: its colour at alpha 64, its geometry in the picture rectangle.
    static VcaZoneItem fromZone(
        const QVcaUdpZone& zone, const QList<QVcaUdpRule>& rules, const QRect& picture);
    void updateGeometry(const QRect& picture);
    void updateTriangles();
};

struct VcaArea
{
    QList<QVcaUdpClass> classes;
    std::vector<VcaZoneItem> zones;
    QMap<int, VcaLineArrows> lineArrows; // by zone id
    QMap<int, VcaDirectionDial> dials; // by zone id
    bool geometryDirty = false;

    // Resets every indicator, then builds them from the rules: type 8 a dial, 13 and 14 the A and
    // B arrows of a counting line. Entries of zones that are gone stay, undrawn.
    void loadIndicators(const QList<QVcaUdpRule>& rules);
    // After the picture rectangle changed: new pixels for every zone, every indicator repainted.
    void updateGeometry(const QRect& picture);
    // A dragged line repaints its arrows.
    void invalidateLineArrows(int zoneId);
};

// Normalised units (0..10000 of the picture rectangle) to display pixels: truncated, without
// clamping. The products are 64-bit (a peer's coordinates may be near the int32 limits); an empty
// rectangle converts nothing.
QPolygonF toPixelPolygon(const QList<QVcaUdpPoint>& points, const QRect& picture);
// Back to normalised units, rounded half up; values beyond int32 saturate. Empty for an empty rectangle.
QList<QVcaUdpPoint> toNormalisedPoints(const QPolygonF& pixels, const QRect& picture);
