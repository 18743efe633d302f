// The door layer of a 4x4 video display of 1920x1080 (cells of 480x270), four doors linked to each
// cell's camera, every door forced open: the video thread's time per render of QVideoLayerDoors with
// the real OpenGL renderer (the icon groups' three icons and title each), next to QPainter compositing
// the same 64x64 icon pictures and title pictures at the same places into a QImage of the display's
// size, in the same run. Two cases: the doors' states steady, and blinking (each door's alarm and
// physical state alternate between forced open and closed before every render, so that every group's
// door and bell icons change each time).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" doorlayer_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
//
// "Layer" times the render call alone (what the video thread spends issuing it); "Layer+finish" adds a
// glFinish, so that the drawing the driver deferred (llvmpipe under Xvfb: on the CPU) is counted too.
#include "doorkit.h"
#include "qdoorvideoaction.h"
#include "qvideolayerdoors.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"

#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QPainter>
#include <QtGui/QStaticText>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int Columns = 4;
constexpr int Cells = Columns * Columns;
constexpr int DoorsPerCell = 4;
constexpr int Doors = Cells * DoorsPerCell;
const QSize kDisplay(1920, 1080);

const QString kDevice = QStringLiteral("bench");

QString cameraName(int n) { return QStringLiteral("video..live..0..bench..%1").arg(n); }

// The program's own door icons (hux_base's resources), at the size the layer asks for.
class ResourceIcons : public doorkit::NamedIcons
{
public:
    QIcon icon(const QString& name, int, int) override
    {
        return QIcon(QStringLiteral(":/icons/%1.png").arg(name));
    }
};

// The GUI root of the door views' tests, with the program's icons.
class BenchHux : public doorkit::DoorHux
{
public:
    IconManagerInterface* icons() override { return &resourceIcons; }
    ResourceIcons resourceIcons;
};

// Cells flagged "video" show video (as the layer's tests' display).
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
    {
        // 64 doors and 16 cameras on a device of their own, with its settings object; doors 4c .. 4c+3
        // linked to camera c.
        settings = FakeDeviceSettings::create(&bench.messages);
        bench.registry.registerObject(QConfigItemInfo(QStringLiteral("settings"), kDevice).name(), settings->proxy());
        // A live mask has a character per item.
        QString schema = QStringLiteral("<device><types><type id=\"door\" name=\"Doors\" liveMask=\"%1\">")
                             .arg(QString(Doors, QLatin1Char('1')));
        for (int n = 0; n < Doors; ++n)
            schema += QStringLiteral("<item number=\"%1\" name=\"Door %1\"/>").arg(n);
        schema += QStringLiteral("</type><type id=\"video\" name=\"Cameras\" liveMask=\"%1\">")
                      .arg(QString(Cells, QLatin1Char('1')));
        for (int c = 0; c < Cells; ++c)
            schema += QStringLiteral("<item number=\"%1\" name=\"Camera %1\"/>").arg(c);
        schema += QStringLiteral("</type></types></device>");
        bench.loadSchema(kDevice, schema);
        for (int n = 0; n < Doors; ++n) {
            IfDeviceSettingsForChannel* channel = nullptr;
            if (bench.messages.create(&channel) && channel) {
                channel->data().camera = cameraName(n / DoorsPerCell);
                settings->setChannelData(QStringLiteral("door"), n, channel);
                channel->release();
            }
            IfDoor* found = nullptr;
            if (bench.registry.object(doorkit::doorName(n, kDevice), &found) && found)
                doors.push_back(QIfPtr<QDoor>::adopt(static_cast<QDoor*>(found)));
        }
        for (int n = 0; n < int(doors.size()); ++n)
            setState(n, true);
        bench.settle();
        hux.coreApp = &bench.app;
        hux.guiScheduler = &gui;
        hux.currentItem.setDevice(kDevice);

        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create()) {
            fprintf(stderr, "no OpenGL context\n");
            return;
        }
        renderer = std::make_unique<QVideoRendererGl>(&context, &widget);
        renderer->resize(kDisplay, 1);
        renderer->initialize();
        display.renderer = renderer.get();
        const QSize cell(kDisplay.width() / Columns, kDisplay.height() / Columns);
        for (int c = 0; c < Cells; ++c) {
            TestDisplay::Area area;
            area.rect = QRect(QPoint((c % Columns) * cell.width(), (c / Columns) * cell.height()), cell);
            area.name = cameraName(c);
            area.video = true;
            display.areas << area;
        }
        layer = std::make_unique<QVideoLayerDoors>(&hux, &widget, &display);
        layer->start(&video);
        gui.runPending();
        video.runPending();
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
    }
    void setState(int n, bool forced)
    {
        doors[size_t(n)]->setAlarmState(forced ? 11 : 10);
        doors[size_t(n)]->setPhysicalState(forced ? 21 : 20);
        doors[size_t(n)]->setMode(1);
        doors[size_t(n)]->setLastAccessState(47);
    }
    int groups() const
    {
        int n = 0;
        for (int c = 0; c < Cells; ++c)
            for (QDoorVideoAction* item : layer->items(c))
                n += !item->rect().isNull();
        return n;
    }

    doorkit::DoorBench bench;
    QIfPtr<FakeDeviceSettings> settings;
    BenchHux hux;
    QFakeClockScheduler gui;
    QFakeClockScheduler video;
    QOpenGLContext context;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    BenchDisplay display;
    std::unique_ptr<QVideoLayerDoors> layer;
    std::vector<QIfPtr<QDoor>> doors;
};

Rig* g_rig = nullptr;

void runLayer(benchmark::State& state, bool blink, bool finish)
{
    Rig& rig = *g_rig;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->functions() : nullptr;
    if (!rig.layer || !gl || rig.groups() != Doors) {
        state.SkipWithError("no layer with 64 groups on a current context");
        return;
    }
    bool forced = true;
    for (auto _ : state) {
        if (blink) {
            state.PauseTiming();
            forced = !forced;
            for (int n = 0; n < Doors; ++n)
                rig.setState(n, forced);
            rig.bench.mainThread.runPending();
            state.ResumeTiming();
        }
        {
            QMutexLocker lock(rig.display.mutex());
            rig.layer->render();
        }
        if (finish)
            gl->glFinish();
    }
    state.counters["groups"] = rig.groups();
}

// The same pictures the layer uploads, composited by QPainter at the layer's places and opacities.
void runPainter(benchmark::State& state, bool blink)
{
    Rig& rig = *g_rig;
    ResourceIcons icons;
    QHash<QString, QImage> pictures;
    for (const char* name : { "door_red", "door_gray", "key_gray", "bell_red", "bell_gray" })
        pictures.insert(QLatin1String(name), icons.icon(QLatin1String(name), 0, 0)
                                                 .pixmap(QDoorVideoAction::IconSide)
                                                 .toImage()
                                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // The titles, painted once as the layer paints its label textures.
    std::vector<QImage> titles;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(25);
    font.setWeight(75);
    for (int n = 0; n < Doors; ++n) {
        QImage title(QDoorVideoAction::LabelWidth, QDoorVideoAction::IconSide, QImage::Format_ARGB32_Premultiplied);
        title.fill(Qt::transparent);
        QPainter p(&title);
        p.setFont(font);
        QStaticText text(QStringLiteral("Door %1").arg(n));
        text.setTextWidth(QDoorVideoAction::LabelWidth);
        p.setPen(QColor(0, 0, 0, 153));
        p.drawStaticText(1, 1, text);
        p.setPen(QColor(255, 255, 255, 204));
        p.drawStaticText(0, 0, text);
        titles.push_back(title);
    }
    std::vector<QRect> rects;
    for (int c = 0; c < Cells; ++c)
        for (QDoorVideoAction* item : rig.layer->items(c))
            rects.push_back(item->rect());
    if (rects.size() != size_t(Doors)) {
        state.SkipWithError("not 64 groups");
        return;
    }
    QImage target(kDisplay, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    bool forced = true;
    for (auto _ : state) {
        if (blink)
            forced = !forced;
        const QImage& door = pictures[forced ? QStringLiteral("door_red") : QStringLiteral("door_gray")];
        const QImage& key = pictures[QStringLiteral("key_gray")];
        const QImage& bell = pictures[forced ? QStringLiteral("bell_red") : QStringLiteral("bell_gray")];
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int n = 0; n < Doors; ++n) {
            const QRect& r = rects[size_t(n)];
            const int g = std::min({ r.width() / 3, r.height() / 2, int(QDoorVideoAction::IconSide) });
            const int s = int(g * 0.05);
            p.setOpacity(0.8);
            p.drawImage(QRect(r.left(), r.top(), g, g), door);
            p.drawImage(QRect(r.left() + g - s, r.top(), g, g), key);
            p.drawImage(QRect(r.left() + 2 * g, r.top(), g, g), bell);
            p.setOpacity(1.0);
            p.drawImage(QRect(r.left(), r.top() + g, 3 * g, g), titles[size_t(n)]);
        }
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
    benchmark::RegisterBenchmark("Steady/Layer", [](benchmark::State& s) { runLayer(s, false, false); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Steady/Layer+finish", [](benchmark::State& s) { runLayer(s, false, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Steady/QPainter", [](benchmark::State& s) { runPainter(s, false); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Blinking/Layer", [](benchmark::State& s) { runLayer(s, true, false); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Blinking/Layer+finish", [](benchmark::State& s) { runLayer(s, true, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Blinking/QPainter", [](benchmark::State& s) { runPainter(s, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
