#include "drawing/qvcaudpareadata.h"

#include "qtriangulation.h"

#include <cmath>
#include <limits>

namespace {

qint32 saturated(double value)
{
    if (!(value == value))
        return 0;
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(std::floor(value + 0.5)); // qRound's half up
}

} // namespace

QPolygonF toPixelPolygon(const QList<QVcaUdpPoint>& points, const QRect& picture)
{
    QPolygonF pixels;
    if (picture.isEmpty())
        return pixels;
    const qint64 w = picture.width(), h = picture.height();
    pixels.reserve(points.size());
    for (const QVcaUdpPoint& p : points)
        pixels << QPointF(std::trunc(double(w * p.x) / 10000.0 + picture.left()),
            std::trunc(double(h * p.y) / 10000.0 + picture.top()));
    return pixels;
}

QList<QVcaUdpPoint> toNormalisedPoints(const QPolygonF& pixels, const QRect& picture)
{
    QList<QVcaUdpPoint> points;
    if (picture.isEmpty())
        return points;
    const double w = picture.width(), h = picture.height();
    for (const QPointF& p : pixels) {
        QVcaUdpPoint n;
        n.x = saturated((p.x() - picture.left()) * 10000.0 / w);
        n.y = saturated((p.y() - picture.top()) * 10000.0 / h);
        points << n;
    }
    return points;
}

VcaZoneItem VcaZoneItem::fromZone(
    const QVcaUdpZone& zone, const QList<QVcaUdpRule>& rules, const QRect& picture)
{
    VcaZoneItem item;
    item.zone = zone;
    item.rules = rules;
    item.colour = QColor(
        qBound(0, zone.color.r, 255), qBound(0, zone.color.g, 255), qBound(0, zone.color.b, 255), 64);
    item.updateGeometry(picture);
    return item;
}

void VcaZoneItem::updateGeometry(const QRect& picture)
{
    pixels = toPixelPolygon(zone.points, picture);
    updateTriangles();
}

void VcaZoneItem::updateTriangles()
{
    triangles.clear();
    if (zone.polygon)
        triangulatePolygon(pixels, triangles);
}

void VcaArea::loadIndicators(const QList<QVcaUdpRule>& rules)
{
    for (VcaDirectionDial& dial : dials) {
        dial.start = 0;
        dial.finish = 0;
        dial.dirty = true;
    }
    for (VcaLineArrows& arrows : lineArrows) {
        arrows.showA = false;
        arrows.showB = false;
        arrows.dirty = true;
        arrows.tickSpacing = 0;
    }
    for (const QVcaUdpRule& rule : rules) {
        if (rule.type == 8) {
            VcaDirectionDial& dial = dials[rule.zoneId];
            dial.start = rule.dataEx.dirStartAngle / 10;
            dial.finish = rule.dataEx.dirFinishAngle / 10;
            dial.dirty = true;
        } else if (rule.type == 13 || rule.type == 14) {
            VcaLineArrows& arrows = lineArrows[rule.zoneId];
            (rule.type == 13 ? arrows.showA : arrows.showB) = true;
            arrows.dirty = true;
            arrows.tickSpacing = rule.dataEx.objCalibWidth / 10000.0;
        }
    }
}

void VcaArea::updateGeometry(const QRect& picture)
{
    for (VcaZoneItem& item : zones)
        item.updateGeometry(picture);
    for (VcaDirectionDial& dial : dials)
        dial.dirty = true;
    for (VcaLineArrows& arrows : lineArrows)
        arrows.dirty = true;
}

void VcaArea::invalidateLineArrows(int zoneId)
{
    auto it = lineArrows.find(zoneId);
    if (it != lineArrows.end() && (it->showA || it->showB))
        it->dirty = true;
}
