// The alarm-system GUI under load, each case next to its anchor in the same run.
//
// Sensors list: 256 sensors of 16 zones on one device, shown unfiltered in QAlarmSystemSensorsView on
// a real GUI task queue (QCoreTaskScheduler2); a panel thread changes 200 sensor states a second for
// 10 s (2000 notifications, each sensor in turn). Counted: the GUI thread's CPU time over the 10 s
// (the queued row updates and the repaints). Anchor: a plain QTreeWidget of the same 256 rows whose
// two cells are set from the same notifications through the same queued subscriptions.
//
// Sensor texts: a 4x4 display of 1920x1080 (cells of 480x270), one sensor with two properties linked
// to each cell's camera, drawn by QVideoLayerAlarmSystem with the real OpenGL renderer. Two cases:
// steady (no band changes text) and rotating (the injected clock passes 5 s before every render, so
// that each of the 16 bands paints its next text and uploads it). Anchor: QPainter drawing the same
// texts the same way into 16 QImage bands of the same size and uploading them to textures of the
// renderer, then drawing those. Each texts case starts on textures of its own, after the same
// warm-up, with the renderer's queue finished (see WarmUps).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" alarmsystem_bench --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true
#include "alarmkit.h"

#include "lists/qalarmsystemsensorsview.h"
#include "tasks/qcoretaskscheduler2.h"
#include "video/qvideolayeralarmsystem.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

using namespace alarmkit;

namespace {

constexpr int Sensors = 256;
constexpr int Zones = 16;
constexpr int Rate = 200;
constexpr int Seconds = 10;
constexpr int Columns = 4;
constexpr int Cells = Columns * Columns;
const QSize kDisplay(1920, 1080);
const QString kDevice = QStringLiteral("bench");

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QString schema()
{
    QString s = QStringLiteral("<device><types><type id=\"zone\" name=\"Zones\" liveMask=\"%1\">")
                    .arg(QString(Zones, QLatin1Char('1')));
    for (int z = 0; z < Zones; ++z)
        s += QStringLiteral("<item number=\"%1\" name=\"Zone %1\"/>").arg(z);
    s += QStringLiteral("</type><type id=\"sensor\" name=\"Sensors\" liveMask=\"%1\">").arg(QString(Sensors, QLatin1Char('1')));
    for (int n = 0; n < Sensors; ++n)
        s += QStringLiteral("<item number=\"%1\" name=\"Sensor %1\"/>").arg(n);
    s += QStringLiteral("</type><type id=\"video\" name=\"Cameras\" liveMask=\"%1\">").arg(QString(Cells, QLatin1Char('1')));
    for (int c = 0; c < Cells; ++c)
        s += QStringLiteral("<item number=\"%1\" name=\"Camera %1\"/>").arg(c);
    return s + QStringLiteral("</type></types></device>");
}

// The anchor's subscriber: sets a row's two cells from its sensor.
class PlainRows
{
public:
    PlainRows(QTreeWidget* tree, IfTaskQueue* queue, const std::vector<QIfPtr<QAlarmSystemSensor>>& sensors)
        : m_tree(tree)
        , m_callbacks(queue, 0)
        , m_sensors(sensors)
    {
        for (int n = 0; n < int(sensors.size()); ++n) {
            auto* item = new QTreeWidgetItem(tree);
            item->setText(0, sensors[size_t(n)]->channelName());
            item->setText(1, sensors[size_t(n)]->sensorStateText());
            m_callbacks.connectEmpty(sensors[size_t(n)]->inputStateNotify(), this, &PlainRows::onChanged, n);
        }
    }
    ~PlainRows() { m_callbacks.disconnectAll(); }
    void onChanged(int row)
    {
        QTreeWidgetItem* item = m_tree->topLevelItem(row);
        IfAlarmSystemSensor* sensor = m_sensors[size_t(row)].get();
        item->setText(0, sensor->channelName());
        item->setText(1, sensor->sensorStateText());
    }

private:
    QTreeWidget* m_tree;
    QCoreCallback m_callbacks;
    const std::vector<QIfPtr<QAlarmSystemSensor>>& m_sensors;
};

class BenchDisplay : public TestDisplay
{
public:
    QList<int> videoAreas() const override
    {
        QList<int> list;
        for (int i = 0; i < areas.size(); ++i)
            if (areas[i].video)
                list << i;
        return list;
    }
};

struct Rig
{
    Rig()
        : bench(kDevice)
    {
        bench.loadSchema(kDevice, schema());
        for (int n = 0; n < Sensors; ++n) {
            bench.provide(sensorName(n, kDevice));
            sensors.push_back(bench.sensor(sensorName(n, kDevice)));
            sensors.back()->setZone(zoneName(n % Zones, kDevice));
        }
        // Sensor c of the first 16 on camera c, with two properties.
        for (int c = 0; c < Cells; ++c) {
            IfDeviceSettingsForChannel* channel = nullptr;
            if (bench.messages.create(&channel) && channel) {
                channel->data().camera = cameraName(c, kDevice);
                bench.settings->setChannelData(QStringLiteral("sensor"), c, channel);
                channel->release();
            }
            sensors[size_t(c)]->setProperty(QStringLiteral("temperature"), 20.5 + c);
            sensors[size_t(c)]->setProperty(QStringLiteral("humidity"), 40 + c);
        }
        bench.settle();
        bench.hux.videoFactory = nullptr;
        bench.hux.current.setDevice(kDevice);
    }
    // Changes one state per 1/200 s for 10 s from a thread of its own while the GUI thread runs its
    // loop; the GUI thread's CPU time in ms.
    double drive()
    {
        std::atomic<bool> done { false };
        QEventLoop loop;
        QTimer::singleShot(Seconds * 1000 + 200, &loop, &QEventLoop::quit);
        const double before = threadCpuMs();
        std::thread panel([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int n = 0; n < Rate * Seconds; ++n) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1000000 / Rate));
                QAlarmSystemSensor* s = sensors[size_t(n % Sensors)].get();
                s->setSensorState(s->sensorState() == 0 ? 5 : 0);
            }
            done = true;
        });
        loop.exec();
        panel.join();
        QCoreApplication::processEvents();
        return threadCpuMs() - before;
    }

    Bench bench;
    std::vector<QIfPtr<QAlarmSystemSensor>> sensors;
};

Rig* g_rig = nullptr;

void runSensorsView(benchmark::State& state)
{
    Rig& rig = *g_rig;
    QCoreTaskScheduler2 gui;
    rig.bench.hux.guiScheduler = &gui;
    QAlarmSystemSensorsView view;
    view.resize(400, 1000);
    view.setup(&rig.bench.hux);
    view.show();
    QCoreApplication::processEvents();
    if (view.topLevelItemCount() != Sensors) {
        state.SkipWithError("not 256 rows");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        cpu = rig.drive();
        state.SetIterationTime(cpu / 1e3);
    }
    state.counters["gui_cpu_ms"] = cpu;
    rig.bench.hux.guiScheduler = &rig.bench.hux.gui;
}

void runPlainTree(benchmark::State& state)
{
    Rig& rig = *g_rig;
    QCoreTaskScheduler2 gui;
    QTreeWidget tree;
    tree.setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("State") });
    tree.resize(400, 1000);
    PlainRows rows(&tree, &gui, rig.sensors);
    tree.show();
    QCoreApplication::processEvents();
    double cpu = 0;
    for (auto _ : state) {
        cpu = rig.drive();
        state.SetIterationTime(cpu / 1e3);
    }
    state.counters["gui_cpu_ms"] = cpu;
}

struct VideoRig
{
    explicit VideoRig(Rig& rig)
    {
        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create())
            return;
        renderer = std::make_unique<QVideoRendererGl>(&context, &widget);
        renderer->resize(kDisplay, 1);
        renderer->initialize();
        display.renderer = renderer.get();
        const QSize cell(kDisplay.width() / Columns, kDisplay.height() / Columns);
        for (int c = 0; c < Cells; ++c) {
            TestDisplay::Area area;
            area.rect = QRect(QPoint((c % Columns) * cell.width(), (c / Columns) * cell.height()), cell);
            area.name = cameraName(c, kDevice);
            area.video = true;
            display.areas << area;
        }
        layer = std::make_unique<QVideoLayerAlarmSystem>(&rig.bench.hux, &widget, &display);
        layer->setClock([this] { return now; });
        layer->start(&video);
        layer->areasChanged();
    }
    ~VideoRig()
    {
        if (layer) {
            layer->stop();
            layer.reset();
        }
        if (renderer)
            renderer->release();
    }
    QOpenGLContext context;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    BenchDisplay display;
    QFakeClockScheduler video;
    std::unique_ptr<QVideoLayerAlarmSystem> layer;
    qint64 now = 0;
};

VideoRig* g_video = nullptr;

// Every texts case starts from the same state: textures made for the case (the layer's by a new
// assignment of its cells, as the anchor makes its own), the same warm-up renders, and the
// renderer's queue finished before and after the timed loop. The GL driver (Mesa's llvmpipe)
// makes a texture slower to update and draw for the rest of its life once it has been drawn in
// many renders queued without a finish; that happens to the textures of the steady case without
// glFinish, and a display never queues renders so (it presents with a finish every frame).
constexpr int WarmUps = 5;

void runLayer(benchmark::State& state, bool rotating, bool finish)
{
    VideoRig& v = *g_video;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->functions() : nullptr;
    if (v.layer)
        v.layer->areasChanged();
    if (!v.layer || !gl || v.layer->cellTexts(Cells - 1).size() != 2) {
        state.SkipWithError("no layer with 16 bands of two texts on a current context");
        return;
    }
    auto render = [&] {
        if (rotating)
            v.now += QVideoLayerAlarmSystem::RotationMsec + 1;
        v.layer->render();
        if (finish)
            gl->glFinish();
    };
    for (int i = 0; i < WarmUps; ++i)
        render();
    gl->glFinish();
    for (auto _ : state)
        render();
    gl->glFinish();
}

void runPainter(benchmark::State& state, bool finish)
{
    VideoRig& v = *g_video;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->functions() : nullptr;
    if (!v.layer || !gl) {
        state.SkipWithError("no renderer");
        return;
    }
    std::vector<std::unique_ptr<VideoRendererTextureRGBInterface>> textures;
    std::vector<QPoint> places;
    std::vector<QStringList> texts;
    for (int c = 0; c < Cells; ++c) {
        const QRect cell = v.display.areaRect(c);
        const QSize band = QVideoLayerAlarmSystem::bandSize(cell);
        textures.emplace_back(v.renderer->createTextureRGB(band.width(), band.height()));
        places.push_back(QVideoLayerAlarmSystem::bandPosition(cell, band));
        texts.push_back(v.layer->cellTexts(c));
    }
    int current = 0;
    auto render = [&] {
        current = (current + 1) % 2;
        for (int c = 0; c < Cells; ++c) {
            const QSize size = textures[size_t(c)]->size();
            QImage image(size, QImage::Format_RGBA8888);
            image.fill(Qt::transparent);
            QPainter p(&image);
            // The hints the layer's painter (QVideoPainter) draws with.
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(int(0.4 * size.height()));
            font.setWeight(75);
            p.setFont(font);
            p.setPen(QColor(0, 128, 196, 255));
            p.setBackground(QBrush(QColor(0, 0, 0, 128)));
            p.setBackgroundMode(Qt::OpaqueMode);
            p.drawText(QRect(QPoint(0, 0), size), Qt::AlignHCenter | Qt::AlignVCenter, texts[size_t(c)].value(current));
            p.end();
            textures[size_t(c)]->update(image);
            textures[size_t(c)]->draw(places[size_t(c)], 1.0);
        }
        if (finish)
            gl->glFinish();
    };
    for (int i = 0; i < WarmUps; ++i)
        render();
    gl->glFinish();
    for (auto _ : state)
        render();
    gl->glFinish();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Rig rig;
    g_rig = &rig;
    VideoRig video(rig);
    g_video = &video;
    benchmark::RegisterBenchmark("SensorsList/QAlarmSystemSensorsView", runSensorsView)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SensorsList/QTreeWidget", runPlainTree)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    if (!video.renderer || !video.renderer->shadersSupported()) {
        fprintf(stderr, "no OpenGL renderer: the texts' cases are left out; run under xvfb-run\n");
    } else {
        benchmark::RegisterBenchmark("Texts/Steady/Layer", [](benchmark::State& s) { runLayer(s, false, false); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Texts/Steady/Layer+finish", [](benchmark::State& s) { runLayer(s, false, true); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Texts/Rotating/Layer", [](benchmark::State& s) { runLayer(s, true, false); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Texts/Rotating/Layer+finish", [](benchmark::State& s) { runLayer(s, true, true); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Texts/QPainter+upload", [](benchmark::State& s) { runPainter(s, false); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Texts/QPainter+upload+finish", [](benchmark::State& s) { runPainter(s, true); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
