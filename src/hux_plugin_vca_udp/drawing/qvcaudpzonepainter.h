#pragma once

#include "drawing/qvcaudpareadata.h"
#include "drawing/qvcaudpindicatorimages.h"

#include <QtCore/QRect>

class VideoRendererGlInterface;

// Draws a zone layer's areas through the display's renderer, in display pixels, on the video
// thread with the display's mutex held. Indicator textures are painted only when their entry is
// dirty; every other pass draws the cached ones.
class QVcaUdpZonePainter
{
public:
    // Neither is owned; both outlive the painter.
    QVcaUdpZonePainter(VideoRendererGlInterface* renderer, const QVcaUdpIndicatorImages* images);

    // The zones of one editable area in list order with their arrows, ticks and dials. The tick
    // spacing is a fraction of the picture rectangle's width, the width the zone coordinates use.
    void drawArea(VcaArea& area, const QRect& picture);

    // A and B arrows beside every segment's middle, all in one picture of their box on the surface.
    void drawLineArrows(VcaLineArrows& entry, const QPolygonF& polyline);
    // Ticks across every segment, spacing pixels apart and centred along it; none for spacing <= 0.
    void drawCalibrationTicks(const VcaZoneItem& item, double spacing);
    void drawDirectionDial(VcaDirectionDial& dial, const QPointF& centre);
    // 10 x 10 squares on the vertices, kept inside the render surface.
    void drawVertexHandles(const VcaZoneItem& item);

    // More ticks than this on one segment (a peer's huge line or tiny spacing) draw none there.
    static constexpr double MaxTicksPerSegment = 10000;

private:
    VideoRendererGlInterface* m_renderer;
    const QVcaUdpIndicatorImages* m_images;
};
