// The overlay layer of a 4x4 video display of 1920x1080 (cells of 480x270), each of the 16 cells
// showing a camera with its own 1920x1080 overlay picture from the store: the render tick of
// QVideoLayerOverlay with the real OpenGL renderer (the pictures scaled once to their cells and
// uploaded, then one textured quad per cell per tick), with the overlay switch on and off, next to
// QPainter drawing the same 16 scaled pictures at the same places into a QImage of the display's
// size, in the same run. Each case runs for 30 s of wall time; the CPU column is the whole
// process's CPU time, since llvmpipe rasterises on threads of its own.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" overlaylayer_bench
//
// OVERLAY_BENCH_SECONDS=<s> shortens each case for trials; the recorded run is the full one.
//
// "On" and "Off" both end each tick with a glFinish, so that what the driver deferred is counted;
// what the overlays add to a tick is On - Off.
#include "overlaykit.h"
#include "qoverlayimagestore.h"
#include "qvideolayeroverlay.h"
#include "video/renderer/qvideorenderergl.h"

#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Columns = 4;
constexpr int Cells = Columns * Columns;
const QSize kDisplay(1920, 1080);
const QSize kPicture(1920, 1080);
double seconds()
{
    bool ok = false;
    const double s = qEnvironmentVariable("OVERLAY_BENCH_SECONDS").toDouble(&ok);
    return ok && s > 0 ? s : 30.0;
}

QString cameraName(int n) { return QStringLiteral("video..live..0..bench..%1").arg(n); }

// A colour of its own for each camera's picture.
QColor pictureColour(int n) { return QColor::fromHsv((n * 360) / Cells, 200, 230); }

struct Rig
{
    Rig()
    {
        if (!dir.isValid())
            return;
        app.reset(new QApp(dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
                QStringLiteral("-log_path"), dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        app->init();
        hux.coreApp = app.get();
        store.reset(new QOverlayImageStore(app->settings()));
        // The pictures are ready at the first draw: the bench measures drawing, not decoding.
        store->setRunner([](std::function<void()> job) { job(); });
        const QSize cell(kDisplay.width() / Columns, kDisplay.height() / Columns);
        for (int c = 0; c < Cells; ++c) {
            QImage picture(kPicture, QImage::Format_RGB32);
            picture.fill(pictureColour(c));
            const QString path = dir.filePath(QStringLiteral("overlay%1.png").arg(c));
            if (!picture.save(path, "PNG"))
                return;
            store->setImagePath(cameraName(c), path);
            TestDisplay::Area area;
            area.rect = QRect(QPoint((c % Columns) * cell.width(), (c / Columns) * cell.height()), cell);
            area.name = cameraName(c);
            area.video = true;
            display.areas << area;
            layout.views << cameraName(c);
        }
        display.layout = &layout;

        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create()) {
            fprintf(stderr, "no OpenGL context\n");
            return;
        }
        renderer = std::make_unique<QVideoRendererGl>(&context, &widget);
        renderer->resize(kDisplay, 1);
        renderer->initialize();
        display.renderer = renderer.get();
        layer = std::make_unique<QVideoLayerOverlay>(&hux, &widget, &display, store);
        QMutexLocker lock(display.mutex());
        layer->areasChanged();
    }
    ~Rig()
    {
        if (layer) {
            {
                QMutexLocker lock(display.mutex());
                layer->stop();
            }
            layer.reset();
        }
        if (renderer)
            renderer->release();
        store.reset();
        if (app)
            app->exit();
    }
    int textures() const
    {
        int n = 0;
        for (int c = 0; c < Cells; ++c)
            n += layer->textureSize(c).isEmpty() ? 0 : 1;
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<QApp> app;
    OverlayKit::OverlayHux hux;
    QSharedPointer<QOverlayImageStore> store;
    OverlayKit::Layout layout;
    TestDisplay display;
    QOpenGLContext context;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    std::unique_ptr<QVideoLayerOverlay> layer;
};

Rig* g_rig = nullptr;

void runLayer(benchmark::State& state, bool overlays)
{
    Rig& rig = *g_rig;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->functions() : nullptr;
    if (!rig.layer || !gl) {
        state.SkipWithError("no layer on a current context");
        return;
    }
    rig.hux.factoryImpl.disabled = !overlays;
    {
        // The first tick scales and uploads the pictures; the ticks timed draw them.
        QMutexLocker lock(rig.display.mutex());
        rig.layer->resized();
        rig.layer->render();
    }
    gl->glFinish();
    if (overlays && rig.textures() != Cells) {
        state.SkipWithError("not 16 textures");
        return;
    }
    const int copiesBefore = rig.renderer->opaqueCopyCount();
    for (auto _ : state) {
        {
            QMutexLocker lock(rig.display.mutex());
            rig.layer->render();
        }
        gl->glFinish();
    }
    state.counters["textures"] = overlays ? rig.textures() : 0;
    // Pictures copied instead of drawn, per tick.
    state.counters["copies"] = state.iterations() > 0
        ? double(rig.renderer->opaqueCopyCount() - copiesBefore) / double(state.iterations())
        : 0.0;
    rig.hux.factoryImpl.disabled = false;
}

// The same 16 pictures scaled to their cells once, drawn by QPainter at the cells' places.
void runPainter(benchmark::State& state)
{
    Rig& rig = *g_rig;
    std::vector<QImage> scaled;
    for (int c = 0; c < Cells; ++c) {
        const QImage picture = rig.store->image(cameraName(c));
        if (picture.isNull()) {
            state.SkipWithError("no picture in the store");
            return;
        }
        scaled.push_back(picture.scaled(rig.display.areas[c].rect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    QImage target(kDisplay, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    for (auto _ : state) {
        QPainter p(&target);
        for (int c = 0; c < Cells; ++c)
            p.drawImage(rig.display.areas[c].rect.topLeft(), scaled[size_t(c)]);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(hux_base);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Rig rig;
    g_rig = &rig;
    if (!rig.renderer || !rig.renderer->shadersSupported()) {
        fprintf(stderr, "no OpenGL renderer; run under xvfb-run\n");
        return 1;
    }
    const auto timed = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMicrosecond)->MinTime(seconds())->UseRealTime()->MeasureProcessCPUTime();
    };
    timed(benchmark::RegisterBenchmark("Overlays/On", [](benchmark::State& s) { runLayer(s, true); }));
    timed(benchmark::RegisterBenchmark("Overlays/Off", [](benchmark::State& s) { runLayer(s, false); }));
    timed(benchmark::RegisterBenchmark("Anchor/QPainter", [](benchmark::State& s) { runPainter(s); }));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
