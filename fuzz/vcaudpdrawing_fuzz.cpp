// UDP analytics channel configurations from a peer as the zone drawing and the rule editor take
// them: a channel-configuration answer read from arbitrary bytes (zones with huge or negative
// coordinates, thousands of points, rules naming missing zones, unknown rule types, any angles and
// widths) into the area data, drawn twice through a renderer painting into a small picture, and
// loaded into the rule editor and collected back.
// Input: two bytes of picture width and height (0 gives an empty picture), then a binary
// VcaUdpGetChannelConfig response.

#include "drawing/qvcaudpzonepainter.h"
#include "editors/qvcazoneeditdialog.h"
#include "vca/qvcachannelmessages.h"

#include "../tests/hux_plugin_vca_udp/drawing/imagerenderer.h"
#include "qassert.h"
#include "qbinio.h"

#include <QtWidgets/QApplication>

#include <cstdlib>

namespace {

void quiet(const char*, const char*, int) { }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "vcaudpdrawing_fuzz";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qSetAssertSink(&quiet);
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QVcaUdpIndicatorImages images = [] {
        QVcaUdpIndicatorImages i;
        QImage arrow(64, 64, QImage::Format_RGBA8888);
        arrow.fill(Qt::gray);
        i.create(arrow);
        return i;
    }();
    static QVcaZoneEditDialog* editor = new QVcaZoneEditDialog;
    if (size < 2)
        return 0;
    const QRect picture(0, 0, data[0] * 8, data[1] * 6);
    QVcaUdpGetChannelConfigRes channel;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), int(size - 2));
    QBinIoReader reader(bytes);
    reader.read(channel);
    // Keep the fuzzer's pace: ear clipping and arrow textures grow with the points.
    int points = 0;
    for (const QVcaUdpZone& z : channel.zones)
        points += z.points.size();
    if (channel.zones.size() > 64 || points > 4096 || channel.rules.size() > 256)
        return 0;

    VcaArea area;
    area.classes = channel.channelInfo.classes;
    for (const QVcaUdpZone& z : channel.zones) {
        QList<QVcaUdpRule> own;
        for (const QVcaUdpRule& r : channel.rules)
            if (r.zoneId == z.id)
                own << r;
        area.zones.push_back(VcaZoneItem::fromZone(z, own, picture));
        if (!picture.isEmpty() && area.zones.back().pixels.size() != z.points.size())
            std::abort();
        toNormalisedPoints(area.zones.back().pixels, picture);
    }
    area.loadIndicators(channel.rules);

    ImageRenderer renderer(QSize(64, 48));
    QVcaUdpZonePainter painter(&renderer, &images);
    painter.drawArea(area, picture);
    const size_t made = renderer.made.size();
    painter.drawArea(area, picture); // the cached textures only
    if (renderer.made.size() != made)
        std::abort();
    for (const ImageRenderer::Texture* t : renderer.made)
        // Dials are 64 x 64; a line's arrow picture never exceeds the surface.
        if (t->size() != QSize(64, 64) && !QRect(0, 0, 64, 48).contains(QRect(QPoint(0, 0), t->size())))
            std::abort();
    if (!area.zones.empty()) {
        painter.drawVertexHandles(area.zones.front());
        for (const QRectF& r : renderer.rects)
            if (!QRectF(0, 0, 64, 48).contains(r))
                std::abort();
    }

    if (!channel.zones.isEmpty()) {
        const QVcaUdpZone& z = channel.zones.front();
        editor->setZone(z, channel.rules, channel.channelInfo.classes);
        editor->setCountingLineEnabled(size % 2 == 0);
        editor->collectEdits();
        const QList<QVcaUdpRule> rules = editor->rules();
        if (rules.size() > 16)
            std::abort();
        for (const QVcaUdpRule& r : rules)
            if (r.zoneId != z.id || r.type < 1 || r.type > 18 || r.type == 10 || r.type == 12)
                std::abort();
    }
    return 0;
}
