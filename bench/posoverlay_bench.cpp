// The receipt layers of a 4x4 video display of 1920x1080 (tiles of 480x270), the four overlays of
// every tile shown (64 blocks: POS1 and POS2 192x216, POS3 and POS4 192x108), each receipt a new
// message on every frame, as a terminal that prints a line per frame at 25 fps: the video thread's
// time per frame of the four QVideoLayerPos (each tile's frame handed to them, then their render,
// which paints and uploads every block and draws the 64 textures) with the real OpenGL renderer, next to a plain
// QPainter::drawText of the same lines with the same font into a QImage of each block's size and
// the same texture upload, in the same run (and, for information, the same with the 64 textures also
// drawn, as the layers draw them). 250 frames a repetition (10 s of video).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" posoverlay_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
//
// The layers are not resized: their smallest-tile limits stay unset, so that every tile of the 4x4
// grid is drawn (the limits would leave a 4x4 grid without receipts).
#include "fakeapp.h"
#include "fakehux.h"
#include "objects/qiomanager.h"
#include "pos/qposmessages.h"
#include "qmediaframeallocator.h"
#include "qvideolayerpos.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"

#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Columns = 4;
constexpr int Tiles = Columns * Columns;
constexpr int Slots = 4;
constexpr int Frames = 25; // distinct frame sets, cycled: each frame's receipts differ from the last
const QSize kDisplay(1920, 1080);

// A camera channel that hands out one settings message: every overlay at its default place.
class Channel : public QRefCounted<IfVideoChannel>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfVideoChannel, IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    int streamCount() const override { return 1; }
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return nullptr; }
    void send(IfMsgBase*) override { }
    IfNotify* messageNotify() override { return nullptr; }
    bool post(IfMsg*) override { return false; }
    void initState() override { }
    bool data(const QGuid& iid, void** out) override
    {
        if (!settings || iid != IfPosOverlaySettings::IID)
            return false;
        settings->addRef();
        *out = settings.get();
        return true;
    }
    QIfPtr<IfPosOverlaySettings> settings;
};

// The receipt of a terminal after n printed lines: its newest 40 lines.
QStringList receiptAfter(int terminal, int n)
{
    QStringList lines;
    for (int i = qMax(0, n - 40); i < n; ++i)
        lines << QStringLiteral("T%1 %2 ITEM %3   %4.%5").arg(terminal).arg(i, 5).arg(i % 97, 2).arg(i % 50).arg(i % 100, 2, 10, QLatin1Char('0'));
    return lines;
}

struct Rig
{
    Rig()
    {
        io.init(&app);
        registerPosMessages(&io);
        app.setIoManager(&io);
        for (int slot = 0; slot < Slots; ++slot)
            frames.setMetaAllocator(slot, newPosMetaAllocator());
        hux.coreApp = &app;
        channel = QIfPtr<Channel>(new Channel);
        IfPosOverlaySettings* s = nullptr;
        io.create(&s);
        channel->settings = QIfPtr<IfPosOverlaySettings>::adopt(s);

        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create()) {
            fprintf(stderr, "no OpenGL context\n");
            return;
        }
        renderer = std::make_unique<QVideoRendererGl>(&context, &widget);
        renderer->resize(kDisplay, 1);
        renderer->initialize();
        display.renderer = renderer.get();
        const QSize tile(kDisplay.width() / Columns, kDisplay.height() / Columns);
        for (int t = 0; t < Tiles; ++t) {
            TestDisplay::Area area;
            area.rect = QRect(QPoint((t % Columns) * tile.width(), (t / Columns) * tile.height()), tile);
            area.name = QStringLiteral("video..live..0..bench..%1").arg(t);
            area.channel = channel.get();
            display.areas << area;
        }
        for (int slot = 0; slot < Slots; ++slot) {
            layers.emplace_back(new QVideoLayerPos(&hux, &widget, &display, slot));
            layers.back()->start(nullptr);
            layers.back()->areasChanged();
        }
        // The frames: per frame index, per tile, one frame carrying the four slots' receipts.
        for (int f = 0; f < Frames; ++f) {
            std::vector<QIfPtr<IfFrame>> set;
            for (int t = 0; t < Tiles; ++t) {
                IfFrame* frame = nullptr;
                frames.allocate(16, &frame);
                QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
                for (int slot = 0; slot < Slots; ++slot) {
                    IfPosMetaMsg* m = nullptr;
                    io.create(&m);
                    m->data().posId = t * Slots + slot;
                    m->data().lines = receiptAfter(t * Slots + slot, 100 + f);
                    held->meta()->setExData(slot, m);
                    m->release();
                }
                set.push_back(held);
            }
            sets.push_back(set);
        }
    }
    ~Rig()
    {
        for (auto& layer : layers) {
            QMutexLocker lock(display.mutex());
            layer->stop();
        }
        layers.clear();
        if (renderer)
            renderer->release();
        io.exit();
    }

    FakeApp app;
    QIoManager io;
    QMediaFrameAllocator frames;
    FakeHux hux;
    QIfPtr<Channel> channel;
    QOpenGLContext context;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    TestDisplay display;
    std::vector<std::unique_ptr<QVideoLayerPos>> layers;
    std::vector<std::vector<QIfPtr<IfFrame>>> sets;
};

Rig* g_rig = nullptr;

void runLayers(benchmark::State& state)
{
    Rig& rig = *g_rig;
    int f = 0;
    int paints = 0;
    int bands = 0;
    int whole = 0;
    for (auto& layer : rig.layers) {
        paints -= layer->paints();
        bands -= layer->bandsPainted();
        whole -= layer->wholePaints();
    }
    for (auto _ : state) {
        const std::vector<QIfPtr<IfFrame>>& set = rig.sets[size_t(f++ % Frames)];
        QMutexLocker lock(rig.display.mutex());
        for (int t = 0; t < Tiles; ++t)
            for (auto& layer : rig.layers)
                layer->frame(t, set[size_t(t)].get());
        for (auto& layer : rig.layers)
            layer->render();
    }
    for (auto& layer : rig.layers) {
        paints += layer->paints();
        bands += layer->bandsPainted();
        whole += layer->wholePaints();
    }
    state.counters["blocks"] = 0;
    for (int t = 0; t < Tiles; ++t)
        for (auto& layer : rig.layers)
            state.counters["blocks"] += layer->textureSize(t).isValid() ? 1 : 0;
    // Blocks painted a frame: every one, since every receipt is new.
    state.counters["paints"] = double(paints) / double(state.iterations());
    // Lines laid out and painted a frame (the others' pixels are kept from earlier frames), and
    // blocks painted whole.
    state.counters["bands"] = double(bands) / double(state.iterations());
    state.counters["whole"] = double(whole) / double(state.iterations());
}

// The same lines, the same font and sizes, drawn by QPainter into a QImage per block and uploaded
// to a texture of the block's size; with draw, the 64 textures are also drawn into the frame at the
// layer's places, as the layer draws them.
void runPainter(benchmark::State& state, bool draw)
{
    Rig& rig = *g_rig;
    const QSize blocks[Slots] = { QSize(192, 216), QSize(192, 216), QSize(192, 108), QSize(192, 108) };
    std::vector<std::unique_ptr<VideoRendererTextureRGBInterface>> textures;
    for (int t = 0; t < Tiles; ++t)
        for (int slot = 0; slot < Slots; ++slot)
            textures.emplace_back(rig.renderer->createTextureRGB(blocks[slot].width(), blocks[slot].height()));
    // The layers' default rectangles (fractions of the tile) give the places.
    const QRectF rects[Slots] = { QRectF(0.6, 0.1, 0.4, 0.8), QRectF(0.0, 0.1, 0.4, 0.8),
        QRectF(0.3, 0.0, 0.4, 0.4), QRectF(0.3, 0.6, 0.4, 0.4) };
    std::vector<QPoint> places;
    for (int t = 0; t < Tiles; ++t) {
        const QRect tile = rig.display.areaRect(t);
        for (int slot = 0; slot < Slots; ++slot)
            places.push_back(tile.topLeft()
                + QPoint(int(tile.width() * rects[slot].x()), int(tile.height() * rects[slot].y())));
    }
    const QFont font = rig.layers[0]->font(0);
    const int lineHeight = QVideoLayerPos::lineHeight(0);
    int f = 0;
    for (auto _ : state) {
        const std::vector<QIfPtr<IfFrame>>& set = rig.sets[size_t(f++ % Frames)];
        for (int t = 0; t < Tiles; ++t) {
            for (int slot = 0; slot < Slots; ++slot) {
                IfPosMetaMsg* m = nullptr;
                set[size_t(t)]->meta()->queryExData(slot, IfPosMetaMsg::IID, reinterpret_cast<void**>(&m));
                const QIfPtr<IfPosMetaMsg> receipt = QIfPtr<IfPosMetaMsg>::adopt(m);
                const QSize size = blocks[slot];
                const QStringList& lines = receipt->data().lines;
                const int first = qMax(0, lines.size() - size.height() / lineHeight);
                QImage image(size, QImage::Format_RGBA8888);
                image.fill(QColor(0, 0, 0, 128));
                QPainter p(&image);
                p.setFont(font);
                p.setPen(QColor(0, 255, 0));
                for (int i = first; i < lines.size(); ++i)
                    p.drawText(QRect(1, (i - first) * lineHeight + 1, size.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop, lines[i]);
                p.end();
                textures[size_t(t * Slots + slot)]->update(image);
                if (draw)
                    textures[size_t(t * Slots + slot)]->draw(places[size_t(t * Slots + slot)], 1.0);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Rig rig;
    g_rig = &rig;
    if (!rig.renderer || !rig.renderer->shadersSupported()) {
        fprintf(stderr, "no OpenGL renderer; run under xvfb-run\n");
        return 1;
    }
    benchmark::RegisterBenchmark("Receipts/QVideoLayerPos", runLayers)->Unit(benchmark::kMillisecond)->Iterations(250);
    benchmark::RegisterBenchmark("Receipts/QPainter+upload", [](benchmark::State& s) { runPainter(s, false); })
        ->Unit(benchmark::kMillisecond)->Iterations(250);
    benchmark::RegisterBenchmark("Receipts/QPainter+upload+draw", [](benchmark::State& s) { runPainter(s, true); })
        ->Unit(benchmark::kMillisecond)->Iterations(250);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
