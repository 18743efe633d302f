#include "drawing/qvcaudpzonepainter.h"

#include "interfaces/videorendererglinterface.h"
#include "qvideopainter.h"

#include <QtCore/QSet>
#include <QtGui/QPainter>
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
    // A peer may give two lines one id: their one arrow picture follows the first, as it did when
    // the arrows were drawn where the first line had placed them, and is not painted anew each pass.
    QSet<int> arrowsDrawn;
    for (const VcaZoneItem& item : area.zones) {
        if (item.zone.polygon && !item.triangles.isEmpty())
            m_renderer->fillTriangles(item.triangles, item.colour);
        else
            m_renderer->drawPolyline(item.pixels, item.colour, 3.0f, item.zone.polygon);
        auto arrows = area.lineArrows.find(item.zone.id);
        if (arrows != area.lineArrows.end()) {
            if (!arrowsDrawn.contains(item.zone.id)) {
                arrowsDrawn.insert(item.zone.id);
                drawLineArrows(*arrows, item.pixels);
            }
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
    if (entry.dirty || entry.paintedFor != polyline) {
        entry.dirty = false;
        entry.paintedFor = polyline;
        // Each arrow's 48 x 48 picture at its top-left corner, beside the middle of its segment.
        struct Arrow
        {
            QImage image;
            QPointF at;
        };
        std::vector<Arrow> arrows;
        QRectF box;
        for (int i = 0; i + 1 < polyline.size(); ++i) {
            const QPointF a = polyline[i], b = polyline[i + 1];
            const double theta = std::atan2(a.x() - b.x(), a.y() - b.y());
            const QPointF m((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5);
            const QPointF side(24 * std::cos(theta), -24 * std::sin(theta));
            if (entry.showA)
                arrows.push_back({ m_images->rotatedArrowA(a, b), m + side - QPointF(24, 24) });
            if (entry.showB)
                arrows.push_back({ m_images->rotatedArrowB(a, b), m - side - QPointF(24, 24) });
            for (size_t k = arrows.size() - (entry.showA + entry.showB); k < arrows.size(); ++k)
                box |= QRectF(arrows[k].at, QSizeF(48, 48));
        }
        // Only the part on the surface is seen: a peer's far-away line needs no huge picture.
        const QRect cut = box.toAlignedRect() & QRect(QPoint(0, 0), m_renderer->size());
        if (cut.isEmpty()) {
            entry.picture.reset();
        } else {
            QImage composed(cut.size(), QImage::Format_ARGB32_Premultiplied);
            composed.fill(Qt::transparent);
            {
                QPainter p(&composed);
                for (const Arrow& arrow : arrows)
                    p.drawImage(arrow.at - QPointF(cut.topLeft()), arrow.image);
            }
            if (!entry.picture || entry.picture->size() != cut.size())
                entry.picture.reset(m_renderer->createTextureRGB(cut.width(), cut.height()));
            if (entry.picture)
                entry.picture->update(composed.convertToFormat(QImage::Format_RGBA8888));
            entry.pictureAt = cut.topLeft();
        }
    }
    if (entry.picture)
        entry.picture->draw(QPointF(entry.pictureAt), 1.0);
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
