#include "drawing/qvcaudpzonepainter.h"

#include "interfaces/videorendererglinterface.h"
#include "qvideopainter.h"

#include <QtGui/QPen>

#include <cmath>

QVcaUdpZonePainter::QVcaUdpZonePainter(
    VideoRendererGlInterface* renderer, const QVcaUdpIndicatorImages* images)
    : m_renderer(renderer)
    , m_images(images)
{
}

void QVcaUdpZonePainter::drawArea(VcaArea& area, const QRect& picture)
{
    for (const VcaZoneItem& item : area.zones) {
        if (item.zone.polygon && !item.triangles.isEmpty())
            m_renderer->fillTriangles(item.triangles, item.colour);
        else
            m_renderer->drawPolyline(item.pixels, item.colour, 3.0f, item.zone.polygon);
        auto arrows = area.lineArrows.find(item.zone.id);
        if (arrows != area.lineArrows.end()) {
            drawLineArrows(*arrows, item.pixels);
            drawCalibrationTicks(item, picture.width() * arrows->tickSpacing);
        }
        auto dial = area.dials.find(item.zone.id);
        if (dial != area.dials.end()) {
            const QRectF bounds = item.pixels.boundingRect();
            drawDirectionDial(
                *dial, QPointF(bounds.x() + bounds.width() * 0.5, bounds.y() + bounds.height() * 0.5));
        }
    }
}

void QVcaUdpZonePainter::drawLineArrows(VcaLineArrows& entry, const QPolygonF& polyline)
{
    const size_t segments = polyline.size() > 1 ? size_t(polyline.size() - 1) : 0;
    entry.texturesA.resize(segments);
    entry.texturesB.resize(segments);
    entry.positionsA.resize(segments);
    entry.positionsB.resize(segments);
    if (entry.dirty) {
        for (size_t i = 0; i < segments; ++i) {
            const QPointF a = polyline[int(i)], b = polyline[int(i) + 1];
            const double theta = std::atan2(a.x() - b.x(), a.y() - b.y());
            const QPointF m((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5);
            if (entry.showA) {
                if (!entry.texturesA[i])
                    entry.texturesA[i].reset(m_renderer->createTextureRGB(48, 48));
                if (entry.texturesA[i])
                    entry.texturesA[i]->update(m_images->rotatedArrowA(a, b));
                entry.positionsA[i] = QPointF(m.x() + 24 * std::cos(theta), m.y() - 24 * std::sin(theta));
            } else {
                entry.texturesA[i].reset();
            }
            if (entry.showB) {
                if (!entry.texturesB[i])
                    entry.texturesB[i].reset(m_renderer->createTextureRGB(48, 48));
                if (entry.texturesB[i])
                    entry.texturesB[i]->update(m_images->rotatedArrowB(a, b));
                entry.positionsB[i] = QPointF(m.x() - 24 * std::cos(theta), m.y() + 24 * std::sin(theta));
            } else {
                entry.texturesB[i].reset();
            }
        }
        entry.dirty = false;
    }
    for (size_t i = 0; i < segments; ++i) {
        if (entry.texturesA[i])
            entry.texturesA[i]->draw(entry.positionsA[i] - QPointF(24, 24), 1.0);
        if (entry.texturesB[i])
            entry.texturesB[i]->draw(entry.positionsB[i] - QPointF(24, 24), 1.0);
    }
}

void QVcaUdpZonePainter::drawCalibrationTicks(const VcaZoneItem& item, double spacing)
{
    if (!(spacing > 0))
        return;
    const QPolygonF& p = item.pixels;
    for (int i = 1; i < p.size(); ++i) {
        const QPointF a = p[i - 1], b = p[i];
        const double theta = std::atan2(a.x() - b.x(), a.y() - b.y());
        const float c = float(std::hypot(a.x() - b.x(), a.y() - b.y()));
        const double ticks = std::floor(c / spacing);
        // As an int the count overflowed, and the loop ran for ever, on a peer's huge segment.
        if (!(ticks <= MaxTicksPerSegment))
            continue;
        const int f = int(ticks);
        const double g = (c - f * spacing) * 0.5;
        const double s = std::sin(theta), co = std::cos(theta);
        for (int k = 0; k <= f; ++k) {
            const double along = g + k * spacing;
            const QPointF t(a.x() - along * s, a.y() - along * co);
            m_renderer->drawLine(QPointF(t.x() + 7 * co, t.y() - 7 * s),
                QPointF(t.x() - 7 * co, t.y() + 7 * s), item.colour, 3.0f);
        }
    }
}

void QVcaUdpZonePainter::drawDirectionDial(VcaDirectionDial& dial, const QPointF& centre)
{
    if (!dial.texture && dial.start != dial.finish)
        dial.texture.reset(m_renderer->createTextureRGB(64, 64));
    if (dial.dirty) {
        if (dial.start == dial.finish) {
            dial.texture.reset();
        } else if (dial.texture) {
            QVideoPainter painter(dial.texture.get());
            painter.fill(QColor(0, 0, 0, 0));
            QPen pen(QColor(119, 119, 119, 255), 2.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            painter.setPen(pen);
            qint64 span = qint64(dial.finish) - dial.start;
            if (span < 0)
                span += 360;
            // A peer's angles many turns out are the same directions taken modulo 360; as given,
            // Qt's sixteenths of a degree overflowed.
            const int start = dial.start % 360;
            if (span > 40)
                painter.drawPie(QRect(2, 2, 60, 60), start * 16, int(qMin<qint64>(span, 360)) * 16);
            painter.drawImage(QPoint(0, 0), m_images->rotatedDialArrow(int((start + span / 2 - 90) % 360)));
        }
        dial.dirty = false;
    }
    if (dial.texture)
        dial.texture->draw(centre - QPointF(32, 32), 1.0);
}

void QVcaUdpZonePainter::drawVertexHandles(const VcaZoneItem& item)
{
    const QSize surface = m_renderer->size();
    for (const QPointF& v : item.pixels) {
        const double x = qMax(5.0, qMin(double(surface.width() - 5), v.x()));
        const double y = qMax(5.0, qMin(double(surface.height() - 5), v.y()));
        m_renderer->fillRect(QRectF(x - 5, y - 5, 10, 10), item.colour);
    }
}
