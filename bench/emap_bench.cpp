// An e-map of 2000 object items and 200 alarm zones: loaded from its settings group and painted once,
// next to a QGraphicsScene of 2000 QGraphicsPixmapItems and 200 QGraphicsPolygonItems built from the
// same stored lists, same run; and the same 200 zones in alarm for 10 s on a shown view (the GUI
// thread's CPU, CLOCK_THREAD_CPUTIME_ID), next to 200 polygon items recoloured by one 400 ms QTimer.
//
// Built with -DHUX_BUILD_TESTS=ON -DHUX_BUILD_BENCH=ON (the zones' providers are the test-support
// library's):
//     build/bench/bench/emap_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include "alarmsystem/qalarmsystemmessages.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakenameddevices.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "services/qactionmanager.h"
#include "channels/qalarmsystemzone.h"
#include "objects/qcoreobjectmanager.h"
#include "emaps/qemapgraphicszoneitem.h"
#include "emaps/qemapscene.h"
#include "qgenericactionfactory.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "objects/qobjectfactory.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <benchmark/benchmark.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmapCache>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsPolygonItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>

#include <ctime>
#include <memory>

namespace {

constexpr int Objects = 2000;
constexpr int Zones = 200;
constexpr int AlarmMsec = 10000;
const QSize Canvas(2048, 1600);

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The picture every object's action shows: a 64 x 64 icon, as the icon manager's are.
QPixmap objectPicture()
{
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 160));
    painter.drawEllipse(QRect(6, 6, 52, 52));
    return picture;
}

class ObjectAction : public QAction
{
public:
    ObjectAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name.section(QStringLiteral(".."), -1), parent)
    {
        static const QIcon icon(objectPicture());
        setIcon(icon);
    }
};

class BenchHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

QString objectId(int i)
{
    // Every fourth object a camera with its view cone, the rest outputs.
    return (i % 4 == 0 ? QStringLiteral("video..live..0..hux..%1") : QStringLiteral("output..live..0..hux..%1")).arg(i);
}
QString zoneId(int i) { return QStringLiteral("zone..live..0..panel..%1").arg(i); }
QPointF objectPosition(int i) { return QPointF(20 + (i % 50) * 40, 20 + (i / 50) * 38); }
QPolygonF zonePolygon(int i)
{
    const QPointF origin(10 + (i % 20) * 100, 10 + (i / 20) * 155);
    return QPolygonF({ origin, origin + QPointF(90, 0), origin + QPointF(90, 140), origin + QPointF(0, 140) });
}

// The engine's zone objects bound to a provider each, the GUI's settings and action manager, and the
// stored e-map: what both sides of the load read.
struct Site
{
    Site()
    {
        QSettingsGlobal::setSaveDelay(5);
        registerGeneralMessages(&messages);
        registerMessageFamilies(&messages);
        registerDeviceSettingsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        app.setDevices(&devices);
        registry.registerObject("zone", QIfPtr<IfObjectFactory>(new QObjectFactory<QAlarmSystemZone>(&app)).get());
        for (int i = 0; i < Zones; ++i) {
            devices.nameChannel("panel", "zone", i, QStringLiteral("Zone %1").arg(i));
            auto provider = std::make_unique<FakeIoProvider>(&providerQueue, QStringLiteral("panel"));
            provider->bind(&registry, zoneId(i));
            providers.push_back(std::move(provider));
            IfAlarmSystemZone* found = nullptr;
            if (registry.object(zoneId(i), &found) && found)
                zones.push_back(QIfPtr<QAlarmSystemZone>::adopt(static_cast<QAlarmSystemZone*>(found)));
        }
        mainThread.runPending();
        providerQueue.waitIdle();
        for (const auto& zone : zones)
            zone->setZoneState(1);
        mainThread.runPending();

        hux.coreApp = &app;
        settings.init(home.path());
        settings.connect(QStringLiteral("site"));
        hux.settingsManager = &settings;
        actions.init();
        hux.actionManager = &actions;
        for (const char* family : { "video", "output", "zone" })
            actions.addFactory(family, QString(), "", "", new QGenericActionFactory<ObjectAction>(&hux));
        root.reset(settings.globalSettings(QStringLiteral("emapManager")));
        store();
    }
    ~Site()
    {
        root.reset();
        zones.clear();
        providers.clear();
        messages.exit();
    }

    void store()
    {
        QVariantList objects, rotations, positions, angles, radiuses, polygons, colours, zoneObjects;
        for (int i = 0; i < Objects; ++i) {
            objects << objectId(i);
            rotations << qreal((i * 37) % 360);
            positions << objectPosition(i);
            angles << 50;
            radiuses << (i % 4 == 0 ? 60.0 : 0.0);
        }
        for (int i = 0; i < Zones; ++i) {
            polygons << QVariant::fromValue(zonePolygon(i));
            colours << QColor::fromHsv((i * 29) % 360, 200, 220);
            zoneObjects << zoneId(i);
        }
        std::unique_ptr<GlobalSettingsInterface> group(root->subgroup(QStringLiteral("emap_1")));
        group->setValid();
        group->lockForWrite();
        group->setValue("objects", objects);
        group->setValue("rotations", rotations);
        group->setValue("positions", positions);
        group->setValue("angles", angles);
        group->setValue("radiuses", radiuses);
        group->setValue("zonePolygons", polygons);
        group->setValue("zoneColors", colours);
        group->setValue("zoneObjects", zoneObjects);
        group->commit();
    }
    std::unique_ptr<QEmapScene> scene()
    {
        return std::make_unique<QEmapScene>(&hux, root->subgroup(QStringLiteral("emap_1")), QStringLiteral("emap.1"));
    }
    void setAlarm(int alarm)
    {
        for (const auto& zone : zones)
            zone->setAlarmState(alarm);
        mainThread.runPending();
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    FakeNamedDevices devices;
    QFakeThreadQueue providerQueue;
    std::vector<std::unique_ptr<FakeIoProvider>> providers;
    std::vector<QIfPtr<QAlarmSystemZone>> zones;
    QTemporaryDir home;
    QSettingsManager settings;
    QActionManager actions;
    BenchHux hux;
    std::unique_ptr<GlobalSettingsInterface> root;
};

Site& site()
{
    static Site* one = new Site;
    return *one;
}

// The anchor's scene from the stored lists, as plain graphics items.
void buildPlainScene(QGraphicsScene* scene, GlobalSettingsInterface* group)
{
    static const QPixmap picture = objectPicture().scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QVariantList positions = group->value("positions").toList();
    const QVariantList rotations = group->value("rotations").toList();
    const QVariantList polygons = group->value("zonePolygons").toList();
    const QVariantList colours = group->value("zoneColors").toList();
    const int objects = group->value("objects").toList().size();
    for (int i = 0; i < objects; ++i) {
        auto* item = new QGraphicsPixmapItem(picture);
        item->setTransformationMode(Qt::SmoothTransformation);
        item->setPos(positions.value(i).toPointF());
        item->setTransformOriginPoint(16, 16);
        item->setRotation(rotations.value(i).toReal());
        scene->addItem(item);
    }
    for (int i = 0; i < polygons.size(); ++i) {
        const QColor colour = colours.value(i).value<QColor>();
        auto* zone = new QGraphicsPolygonItem(polygons[i].value<QPolygonF>());
        zone->setBrush(colour);
        zone->setPen(QPen(QBrush(colour), 2));
        zone->setZValue(-1);
        scene->addItem(zone);
    }
}

// The first paint as a view does it (scene.render would take Qt's older path, which clips every
// item to its bounding rectangle): a view over the whole canvas, its viewport grabbed.
void paintOnce(QGraphicsScene* scene)
{
    QGraphicsView view(scene);
    view.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setSceneRect(QRectF(QPointF(0, 0), Canvas));
    view.resize(Canvas);
    const QPixmap shown = view.viewport()->grab();
    benchmark::DoNotOptimize(shown.cacheKey());
}

// Every iteration starts without the pictures an earlier one left in the application's picture
// cache (the items' turned icon squares and cones), as the first paint of a map does.
void emptyPictureCache(benchmark::State& state)
{
    state.PauseTiming();
    QPixmapCache::clear();
    state.ResumeTiming();
}

void BM_EmapSceneLoadAndPaint(benchmark::State& state)
{
    Site& s = site();
    int items = 0;
    for (auto _ : state) {
        emptyPictureCache(state);
        std::unique_ptr<QEmapScene> scene = s.scene();
        paintOnce(scene.get());
        items = scene->items().size();
    }
    state.counters["items"] = items;
}

void BM_PlainSceneLoadAndPaint(benchmark::State& state)
{
    Site& s = site();
    int items = 0;
    for (auto _ : state) {
        emptyPictureCache(state);
        QGraphicsScene scene;
        std::unique_ptr<GlobalSettingsInterface> group(s.root->subgroup(QStringLiteral("emap_1")));
        buildPlainScene(&scene, group.get());
        paintOnce(&scene);
        items = scene.items().size();
    }
    state.counters["items"] = items;
}

// The two halves of the above apart: the load alone (the scene made and deleted), the paint alone.
void BM_EmapSceneLoadOnly(benchmark::State& state)
{
    Site& s = site();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.scene().get());
}

void BM_EmapScenePaintOnly(benchmark::State& state)
{
    std::unique_ptr<QEmapScene> scene = site().scene();
    for (auto _ : state)
        paintOnce(scene.get());
}

void BM_PlainScenePaintOnly(benchmark::State& state)
{
    QGraphicsScene scene;
    std::unique_ptr<GlobalSettingsInterface> group(site().root->subgroup(QStringLiteral("emap_1")));
    buildPlainScene(&scene, group.get());
    for (auto _ : state)
        paintOnce(&scene);
}

// Counts the paint events of the view's viewport.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A shown view on the scene for the 10 s; the GUI thread's CPU over them is the iteration's time,
// the viewport's paint events go to the counter.
double runShown(QGraphicsScene* scene, int msec, benchmark::State& state)
{
    QGraphicsView view(scene);
    view.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    view.resize(1920, 1080);
    view.show();
    QApplication::processEvents();
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    const double start = threadCpuMs();
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = threadCpuMs() - start;
    state.counters["repaints"] = counter.paints;
    return cpu;
}

void BM_EmapZonesInAlarm(benchmark::State& state)
{
    Site& s = site();
    for (auto _ : state) {
        std::unique_ptr<QEmapScene> scene = s.scene();
        // Only the zones: the objects are another bench's.
        for (QGraphicsItem* item : scene->items()) {
            if (!dynamic_cast<QEmapGraphicsZoneItem*>(item))
                delete item;
        }
        s.setAlarm(3);
        const double cpu = runShown(scene.get(), AlarmMsec, state);
        s.setAlarm(0);
        state.SetIterationTime(cpu / 1e3);
        state.counters["zones"] = scene->items().size();
    }
}

void BM_PlainPolygonsRecolouredByOneTimer(benchmark::State& state)
{
    Site& s = site();
    for (auto _ : state) {
        QGraphicsScene scene;
        std::unique_ptr<GlobalSettingsInterface> group(s.root->subgroup(QStringLiteral("emap_1")));
        const QVariantList polygons = group->value("zonePolygons").toList();
        const QVariantList colours = group->value("zoneColors").toList();
        QList<QGraphicsPolygonItem*> zones;
        QList<QColor> base;
        for (int i = 0; i < polygons.size(); ++i) {
            QColor colour = colours.value(i).value<QColor>();
            colour.setAlpha(160);
            auto* zone = new QGraphicsPolygonItem(polygons[i].value<QPolygonF>());
            zone->setBrush(colour);
            zone->setPen(QPen(QBrush(colour), 2));
            zone->setZValue(-1);
            scene.addItem(zone);
            zones << zone;
            base << colour;
        }
        bool red = false;
        QTimer blink;
        blink.setInterval(400);
        QObject::connect(&blink, &QTimer::timeout, [&] {
            red = !red;
            for (int i = 0; i < zones.size(); ++i) {
                const QColor colour = red ? QColor(255, 0, 0, 200) : base[i];
                zones[i]->setBrush(colour);
                zones[i]->setPen(QPen(QBrush(colour), 2));
            }
        });
        blink.start();
        const double cpu = runShown(&scene, AlarmMsec, state);
        state.SetIterationTime(cpu / 1e3);
        state.counters["zones"] = zones.size();
    }
}

BENCHMARK(BM_EmapSceneLoadAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSceneLoadAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmapSceneLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmapScenePaintOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScenePaintOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmapZonesInAlarm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPolygonsRecolouredByOneTimer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
