// The UDP analytics zone layer on one 1920x1080 display whose one area shows an analysed channel of
// 40 zones of 39 vertices each, in a grid of 8x5 cells of 240x216: 30 closed areas (stars, which
// need triangulating) with a direction-filter rule each (its dial) and a presence rule, and 10
// counting lines (zigzags) with their A and B counting rules and a calibration width (their arrows
// and ticks). One run is the channel's load into the layer (QVideoLayerVcaUdp::applyChannel, the
// reload's step) plus 600 render ticks on the video thread with the real OpenGL renderer; the anchor
// is QPainter filling and outlining the same polygons (the lines as polylines) into a QImage of the
// display's size for 600 frames, after building them from the same normalised points, in the same run.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" vcaudplayer_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
//
// "Layer" times the render calls alone (what the video thread spends issuing them); "Layer+finish"
// adds a glFinish after each render, so that the drawing the driver deferred (llvmpipe under Xvfb:
// on the CPU) is counted too.
#include "layers/qvideolayervcaudp.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const QSize kDisplay(1920, 1080);
constexpr int Columns = 8;
constexpr int Rows = 5;
constexpr int Zones = Columns * Rows;
constexpr int Vertices = 39;
constexpr int Ticks = 600;
const QSize kCell(kDisplay.width() / Columns, kDisplay.height() / Rows);

bool isLine(int zone) { return zone % 4 == 3; }

QVcaUdpPoint normalised(double x, double y)
{
    QVcaUdpPoint p;
    p.x = int(std::lround(x * 10000 / kDisplay.width()));
    p.y = int(std::lround(y * 10000 / kDisplay.height()));
    return p;
}

// A star of alternating radii in its cell, or a zigzag across it.
QVcaUdpZone zone(int n)
{
    QVcaUdpZone z;
    z.id = n;
    z.name = QStringLiteral("Zone %1").arg(n);
    z.color.r = (n * 53) % 256;
    z.color.g = (n * 97 + 80) % 256;
    z.color.b = (n * 31 + 160) % 256;
    z.detect = true;
    z.polygon = !isLine(n);
    const double left = (n % Columns) * kCell.width(), top = (n / Columns) * kCell.height();
    const double cx = left + kCell.width() / 2.0, cy = top + kCell.height() / 2.0;
    for (int v = 0; v < Vertices; ++v) {
        if (z.polygon) {
            const double angle = 2 * M_PI * v / Vertices;
            const double r = v % 2 ? 55 : 100;
            z.points << normalised(cx + r * std::cos(angle), cy + r * std::sin(angle));
        } else {
            z.points << normalised(left + 10 + 220.0 * v / (Vertices - 1), cy + (v % 2 ? 40 : -40));
        }
    }
    return z;
}

QVcaUdpRule rule(int id, int type, int zoneId)
{
    QVcaUdpRule r;
    r.id = id;
    r.type = type;
    r.zoneId = zoneId;
    r.name = QStringLiteral("Rule %1").arg(id);
    return r;
}

struct Channel
{
    Channel()
    {
        for (int n = 0; n < Zones; ++n) {
            zones << zone(n);
            if (isLine(n)) {
                for (int type : { 13, 14 }) {
                    QVcaUdpRule r = rule(rules.size(), type, n);
                    r.dataEx.objCalibWidth = 600; // 6 % of the picture width between ticks
                    rules << r;
                }
            } else {
                QVcaUdpRule presence = rule(rules.size(), 1, n);
                rules << presence;
                QVcaUdpRule direction = rule(rules.size(), 8, n);
                direction.dataEx.dirStartAngle = (n * 70) % 3600;
                direction.dataEx.dirFinishAngle = (n * 70 + 1500) % 3600;
                rules << direction;
            }
        }
    }
    QList<QVcaUdpZone> zones;
    QList<QVcaUdpRule> rules;
};

// The display shows the administrator, in the default input context.
struct Rig
{
    Rig()
    {
        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create()) {
            fprintf(stderr, "no OpenGL context\n");
            return;
        }
        renderer = std::make_unique<QVideoRendererGl>(&context, &widget);
        renderer->resize(kDisplay, 1);
        renderer->initialize();
        display.renderer = renderer.get();
        display.admin = true;
        TestDisplay::Area area;
        area.rect = QRect(QPoint(0, 0), kDisplay);
        area.name = QStringLiteral("video..live..0..bench..0");
        area.video = true;
        display.areas << area;
        // No controller: the bench hands the layer the channel as the reload would.
        layer = std::make_unique<QVideoLayerVcaUdp>(nullptr, nullptr, &widget, &display);
    }
    ~Rig()
    {
        layer.reset();
        if (renderer)
            renderer->release();
    }

    Channel channel;
    QOpenGLContext context;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    TestDisplay display;
    std::unique_ptr<QVideoLayerVcaUdp> layer;
};

Rig* g_rig = nullptr;

void runLayer(benchmark::State& state, bool finish)
{
    Rig& rig = *g_rig;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->functions() : nullptr;
    if (!rig.layer || !gl) {
        state.SkipWithError("no layer on a current context");
        return;
    }
    for (auto _ : state) {
        rig.layer->applyChannel(0, rig.channel.zones, rig.channel.rules, {});
        for (int t = 0; t < Ticks; ++t) {
            {
                QMutexLocker lock(rig.display.mutex());
                rig.layer->render();
            }
            if (finish)
                gl->glFinish();
        }
    }
    if (!finish)
        gl->glFinish();
    int filled = 0;
    for (const VcaZoneItem& item : rig.layer->items(0))
        filled += !item.triangles.isEmpty();
    state.counters["zones"] = double(rig.layer->items(0).size());
    state.counters["filled"] = filled;
    state.counters["lines"] = rig.layer->lineArrowIds(0).size();
    state.counters["dials"] = rig.layer->dialIds(0).size();
}

// The same polygons in the same colours at the layer's alpha, filled and outlined 3 px wide.
void runPainter(benchmark::State& state)
{
    Rig& rig = *g_rig;
    QImage target(kDisplay, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    for (auto _ : state) {
        std::vector<QPolygonF> polygons;
        std::vector<QColor> colours;
        for (const QVcaUdpZone& z : rig.channel.zones) {
            QPolygonF p;
            for (const QVcaUdpPoint& v : z.points)
                p << QPointF(qint64(v.x) * kDisplay.width() / 10000, qint64(v.y) * kDisplay.height() / 10000);
            polygons.push_back(p);
            colours.push_back(QColor(z.color.r, z.color.g, z.color.b, 64));
        }
        for (int t = 0; t < Ticks; ++t) {
            QPainter p(&target);
            for (size_t n = 0; n < polygons.size(); ++n) {
                p.setPen(QPen(colours[n], 3));
                if (rig.channel.zones[int(n)].polygon) {
                    p.setBrush(colours[n]);
                    p.drawPolygon(polygons[n]);
                } else {
                    p.setBrush(Qt::NoBrush);
                    p.drawPolyline(polygons[n]);
                }
            }
            p.end();
            benchmark::DoNotOptimize(target.constBits());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(hux_base);
    QApplication application(argc, argv);
    // The arrow picture of the indicators, as the program finds it.
    QDir::addSearchPath(QStringLiteral("icons"), QStringLiteral(":/icons"));
    benchmark::Initialize(&argc, argv);
    Rig rig;
    g_rig = &rig;
    if (!rig.renderer || !rig.renderer->shadersSupported()) {
        fprintf(stderr, "no OpenGL renderer; run under xvfb-run\n");
        return 1;
    }
    benchmark::RegisterBenchmark("Load+600/Layer", [](benchmark::State& s) { runLayer(s, false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Load+600/Layer+finish", [](benchmark::State& s) { runLayer(s, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Load+600/QPainter", [](benchmark::State& s) { runPainter(s); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
