// The analytics overlay of a 4x4 video display of 1920x1080 (tiles of 480x270): every frame of
// every tile carries a new metadata message of 50 objects with 32-point trails and 4 counters, at
// 25 fps for 10 s (250 frames a repetition): the video thread's time per frame of QVideoLayerVca
// (the 16 tiles' frames handed to it, then its render, which rebuilds and uploads the labels and
// draws labels, boxes and trails) with the real OpenGL renderer, next to QPainter drawing the same
// rectangles, polylines and texts into a QImage of each tile's size, in the same run. And 500
// search results into the event search's table, next to a QStandardItemModel with the same texts.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" vcaoverlay_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include "fakeapp.h"
#include "fakehux.h"
#include "objects/qiomanager.h"
#include "qhuxpluginvca.h"
#include "qmediaframeallocator.h"
#include "qvcadataview.h"
#include "qvideolayervca.h"
#include "qvideolayervcasettings.h"
#include "vca/qvcamessages.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"

#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Columns = 4;
constexpr int Tiles = Columns * Columns;
constexpr int Objects = 50;
constexpr int Counters = 4;
constexpr int TrailPoints = 32;
constexpr int Frames = 25;
const QSize kDisplay(1920, 1080);

QVcaMetaMsgData metaOf(int tile, int frame)
{
    QVcaMetaMsgData meta;
    for (int i = 0; i < Objects; ++i) {
        QVcaObjectItem o;
        const int x = (i * 173 + frame * 37 + tile * 11) % 8000;
        const int y = (i * 97 + frame * 23) % 8000;
        o.rect = { x, y, x + 1500, y + 1800 };
        o.ruleName = QStringLiteral("Rule %1").arg(i % 7);
        o.className = QStringLiteral("person");
        o.speed = 10 + i % 30;
        QVector<qint16> points;
        for (int p = 0; p < TrailPoints; ++p)
            points << qint16(x + p * 40) << qint16(y + 1800 - p * 50);
        o.data = QByteArray(reinterpret_cast<const char*>(points.constData()), points.size() * 2);
        meta.data.items << o;
    }
    for (int c = 0; c < Counters; ++c) {
        QVcaObjectItem counter;
        counter.metaType = 1;
        counter.ruleName = QStringLiteral("Counter %1").arg(c);
        counter.speed = frame * 3 + c;
        meta.data.items << counter;
    }
    return meta;
}

struct Rig
{
    Rig()
    {
        io.init(&app);
        registerVcaMessages(&io);
        app.setIoManager(&io);
        registerVcaMetaAllocator(&frames, IfFrameMeta::VCA);
        registerVcaMetaAllocator(&frames, IfFrameMeta::OBJECTS);
        hux.coreApp = &app;
        settings.reset(new QVideoLayerVcaSettings(&hux));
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
            area.video = true;
            display.areas << area;
        }
        layer = std::make_unique<QVideoLayerVca>(&hux, &widget, &display, settings.get());
        layer->start(nullptr);
        layer->areasChanged();
        layer->resized();
        for (int f = 0; f < Frames; ++f) {
            std::vector<QIfPtr<IfFrame>> set;
            for (int t = 0; t < Tiles; ++t) {
                IfFrame* frame = nullptr;
                frames.allocate(16, &frame);
                QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
                IfVcaMetaMsg* m = nullptr;
                io.create(&m);
                m->data() = metaOf(t, f);
                held->meta()->setExData(IfFrameMeta::VCA, m);
                m->release();
                set.push_back(held);
            }
            sets.push_back(set);
        }
    }
    ~Rig()
    {
        if (layer) {
            QMutexLocker lock(display.mutex());
            layer->stop();
        }
        layer.reset();
        if (renderer)
            renderer->release();
        settings.reset();
        io.exit();
    }

    FakeApp app;
    QIoManager io;
    QMediaFrameAllocator frames;
    FakeHux hux;
    std::unique_ptr<QVideoLayerVcaSettings> settings;
    QOpenGLContext context;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    TestDisplay display;
    std::unique_ptr<QVideoLayerVca> layer;
    std::vector<std::vector<QIfPtr<IfFrame>>> sets;
};

Rig* g_rig = nullptr;

void runLayer(benchmark::State& state)
{
    Rig& rig = *g_rig;
    int f = 0;
    const int before = rig.layer->rebuilds();
    const int paintsBefore = rig.layer->labelPaints();
    for (auto _ : state) {
        const std::vector<QIfPtr<IfFrame>>& set = rig.sets[size_t(f++ % Frames)];
        QMutexLocker lock(rig.display.mutex());
        for (int t = 0; t < Tiles; ++t)
            rig.layer->frame(t, set[size_t(t)].get());
        rig.layer->render();
    }
    state.counters["rebuilds"] = double(rig.layer->rebuilds() - before) / double(state.iterations());
    state.counters["labelPaints"] = double(rig.layer->labelPaints() - paintsBefore) / double(state.iterations());
}

// The same boxes (two outlines), trails and label texts, drawn by QPainter into a QImage of each
// tile's size.
void runPainter(benchmark::State& state)
{
    Rig& rig = *g_rig;
    const QSize tile(kDisplay.width() / Columns, kDisplay.height() / Columns);
    QVideoLayerVca::Switches s = rig.layer->switches();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(qMax(1, int(QVideoLayerVca::labelSize(tile.width(), tile.height()).height() * 0.4)));
    font.setWeight(75);
    int f = 0;
    for (auto _ : state) {
        const std::vector<QIfPtr<IfFrame>>& set = rig.sets[size_t(f++ % Frames)];
        for (int t = 0; t < Tiles; ++t) {
            IfVcaMetaMsg* m = nullptr;
            set[size_t(t)]->meta()->queryExData(IfFrameMeta::VCA, IfVcaMetaMsg::IID, reinterpret_cast<void**>(&m));
            const QIfPtr<IfVcaMetaMsg> meta = QIfPtr<IfVcaMetaMsg>::adopt(m);
            QImage image(tile, QImage::Format_RGBA8888);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setFont(font);
            const QRect area(QPoint(0, 0), tile);
            for (const QVcaObjectItem& item : meta->data().data.items) {
                const QString text = QVideoLayerVca::labelText(item, s);
                p.setPen(QVideoLayerVca::labelColour(item, s));
                p.drawText(QVideoLayerVca::boxRect(item.rect, area).topLeft() - QPointF(0, 2), text);
                if (item.metaType != 0)
                    continue;
                const QRectF box = QVideoLayerVca::boxRect(item.rect, area);
                p.setPen(QColor(255, 0, 0, 128));
                p.drawRect(box);
                p.drawRect(box.adjusted(1, 1, -1, -1));
                const qint16* points = reinterpret_cast<const qint16*>(item.data.constData());
                QPolygonF line;
                for (int i = 0; i < QVideoLayerVca::trailPoints(item.data); ++i)
                    line << QPointF(tile.width() * points[2 * i] / 10000.0, tile.height() * points[2 * i + 1] / 10000.0);
                p.drawPolyline(line);
            }
        }
    }
}

QList<QVcaEvent> results()
{
    QList<QVcaEvent> events;
    for (int i = 0; i < QVcaDataView::Limit; ++i) {
        QVcaEvent e;
        e.time1 = 1767000000000LL + i * 60000;
        e.time2 = e.time1 + 5000 + i * 10;
        e.source = i % 4;
        e.type = QStringLiteral("presence");
        e.ruleName = QStringLiteral("Rule %1").arg(i % 7);
        e.zoneName = QStringLiteral("Zone %1").arg(i % 3);
        e.className = QStringLiteral("person");
        e.speed = i % 40;
        events << e;
    }
    return events;
}

void runTable(benchmark::State& state)
{
    FakeApp app;
    FakeHux hux;
    hux.coreApp = &app;
    QVcaDataView view(&hux, QStringLiteral("VcaDataView"), nullptr, nullptr, QContextData());
    const QList<QVcaEvent> events = results();
    for (auto _ : state)
        view.showEvents(events);
    state.counters["rows"] = view.tree()->topLevelItemCount();
}

void runModel(benchmark::State& state)
{
    const QList<QVcaEvent> events = results();
    QStandardItemModel model;
    for (auto _ : state) {
        model.clear();
        model.setColumnCount(12);
        for (const QVcaEvent& e : events) {
            QList<QStandardItem*> row;
            auto* start = new QStandardItem;
            start->setData(e.time1, Qt::DisplayRole);
            row << start << new QStandardItem(QVcaDataView::durationText(e.time1, e.time2)) << new QStandardItem
                << new QStandardItem(QStringLiteral("C%1").arg(e.source + 1)) << new QStandardItem(e.ruleName)
                << new QStandardItem(e.zoneName) << new QStandardItem(e.className) << new QStandardItem(e.type)
                << new QStandardItem << new QStandardItem << new QStandardItem(QString::number(e.speed));
            auto* end = new QStandardItem;
            end->setData(e.time2, Qt::DisplayRole);
            row << end;
            model.appendRow(row);
        }
    }
    state.counters["rows"] = model.rowCount();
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
    benchmark::RegisterBenchmark("Overlay/QVideoLayerVca", runLayer)->Unit(benchmark::kMillisecond)->Iterations(250);
    benchmark::RegisterBenchmark("Overlay/QPainter", runPainter)->Unit(benchmark::kMillisecond)->Iterations(250);
    benchmark::RegisterBenchmark("Results/QVcaDataView", runTable)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Results/QStandardItemModel", runModel)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
