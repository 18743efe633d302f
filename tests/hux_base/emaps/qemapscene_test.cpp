// E-map scenes over the GUI's real settings groups and the engine's real global data files.
#include "emaps/qemapscene.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "app/qcoresettingsmanager.h"
#include "emaps/qemapgraphicsitem.h"
#include "emaps/qemapgraphicszoneitem.h"
#include "qgenericactionfactory.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDirIterator>
#include <QtCore/QEventLoop>
#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>
#include <QtWidgets/QGraphicsSceneDragDropEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

class ObjectAction : public QAction
{
public:
    ObjectAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name, parent)
    {
    }
};

class SceneHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    AdminManagerInterface* admin() override { return &adminManager; }
    IfApp* coreApp = nullptr;
    QAdminManager adminManager;
};

QByteArray pngOf(const QSize& size, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC of PNG chunks (ISO 3309), so that a forged header is read as a valid one.
quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

class EmapSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(5);
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        coreSettings.setRoot(coreRoot.path());
        coreSettings.connect(QStringLiteral("site"));
        app.setSettings(&coreSettings);
        hux.coreApp = &app;
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        actions.init();
        hux.actionManager = &actions;
        for (const char* family : { "video", "layout", "emap", "output", "zone" })
            actions.addFactory(family, QString(), "", "", new QGenericActionFactory<ObjectAction>(&hux));
        emapRoot.reset(manager->globalSettings(QStringLiteral("emapManager")));
    }
    void TearDown() override
    {
        emapRoot.reset();
        manager.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    GlobalSettingsInterface* group(const QString& emapId)
    {
        return emapRoot->subgroup(QString(emapId).replace(QLatin1Char('.'), QLatin1Char('_')));
    }
    std::unique_ptr<QEmapScene> make(const QString& emapId = QStringLiteral("emap.5"))
    {
        return std::make_unique<QEmapScene>(&hux, group(emapId), emapId);
    }
    // Writes stored lists as another workstation's copy would bring them.
    void store(const QString& emapId, const QHash<QString, QVariant>& values)
    {
        std::unique_ptr<GlobalSettingsInterface> g(group(emapId));
        g->setValid();
        ASSERT_TRUE(g->lockForWrite());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            g->setValue(it.key(), it.value());
        ASSERT_TRUE(g->commit());
    }
    // Lets the group's save delay pass.
    void flush()
    {
        QEventLoop loop;
        QTimer::singleShot(40, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The group as a plain INI reader sees it.
    std::unique_ptr<QSettings> iniOf(const QString& section)
    {
        auto ini = std::make_unique<QSettings>(home.settingsPath() + "/site/emapManager.ini", QSettings::IniFormat);
        ini->beginGroup(section);
        return ini;
    }
    static QList<QEmapGraphicsItem*> objectItems(QEmapScene& scene)
    {
        QList<QEmapGraphicsItem*> result;
        for (QGraphicsItem* item : scene.itemsTopmostFirst())
            if (item->type() == QEmapGraphicsItem::Type)
                result << static_cast<QEmapGraphicsItem*>(item);
        return result;
    }
    static QList<QEmapGraphicsZoneItem*> zoneItems(QEmapScene& scene)
    {
        QList<QEmapGraphicsZoneItem*> result;
        for (QGraphicsItem* item : scene.itemsTopmostFirst())
            if (auto* zone = dynamic_cast<QEmapGraphicsZoneItem*>(item))
                result << zone;
        return result;
    }
    bool sendDrag(QEmapScene& scene, QEvent::Type type, const QString& text, const QPointF& at = QPointF(300, 200),
        const char* format = "text/plain")
    {
        QMimeData mime;
        if (QByteArray(format) == "text/plain")
            mime.setText(text);
        else
            mime.setData(format, text.toUtf8());
        QGraphicsSceneDragDropEvent event(type);
        event.setMimeData(&mime);
        event.setScenePos(at);
        event.setPossibleActions(Qt::CopyAction);
        event.setProposedAction(Qt::CopyAction);
        event.ignore();
        QCoreApplication::sendEvent(&scene, &event);
        return event.isAccepted();
    }

    GuiTestHome home;
    QTemporaryDir coreRoot;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    QCoreSettingsManager coreSettings;
    FakeApp app;
    SceneHux hux;
    QActionManager actions;
    std::unique_ptr<GlobalSettingsInterface> emapRoot;
};

} // namespace

TEST_F(EmapSceneTest, SaveThenLoadKeepsEveryKeyAndTheStackingOrder)
{
    {
        auto scene = make();
        EXPECT_EQ(scene->sceneRect(), QRectF(0, 0, 1024, 768));
        EXPECT_TRUE(scene->objectIds().isEmpty());
        ASSERT_TRUE(scene->addItem("video.k1.1", QPointF(100, 120), 30, 70, 150, true));
        ASSERT_TRUE(scene->addItem("layout.grid4x4c16", QPointF(400, 50), 0, 50, 200, false));
        ASSERT_TRUE(scene->addObjectItem("output.k1.2", QPointF(-10.5, 20.25), 200, 50, 200, false));
        const QPolygonF triangle({ QPointF(10, 10), QPointF(90, 10), QPointF(50, 80) });
        QEmapGraphicsZoneItem* hall = scene->addZoneItem("zone..panel..4", triangle, QColor(10, 20, 30), false);
        ASSERT_TRUE(hall);
        // A moved zone is stored in scene coordinates.
        hall->setPos(5, 6);
        ASSERT_TRUE(scene->addZoneItem("zone..panel..5", triangle, QColor(Qt::blue), false));
        EXPECT_EQ(scene->objectIds(),
            QStringList({ "output.k1.2", "layout.grid4x4c16", "video.k1.1", "zone..panel..5", "zone..panel..4" }));
        EXPECT_TRUE(scene->settings()->hasPendingChanges());
        flush();
        EXPECT_FALSE(scene->settings()->hasPendingChanges());
    }

    auto ini = iniOf("emapManager.emap_5");
    ASSERT_EQ(ini->value("objects").toStringList(),
        QStringList({ "output.k1.2", "layout.grid4x4c16", "video.k1.1" }))
        << ini->allKeys().join(',').toStdString();
    const QVariantList rotations = ini->value("rotations").toList();
    const QVariantList positions = ini->value("positions").toList();
    const QVariantList angles = ini->value("angles").toList();
    const QVariantList radiuses = ini->value("radiuses").toList();
    ASSERT_EQ(rotations.size(), 3);
    ASSERT_EQ(positions.size(), 3);
    ASSERT_EQ(angles.size(), 3);
    ASSERT_EQ(radiuses.size(), 3);
    EXPECT_EQ(rotations.at(0).toDouble(), 200);
    EXPECT_EQ(rotations.at(2).toDouble(), 30);
    EXPECT_EQ(positions.at(0).toPointF(), QPointF(-10.5, 20.25));
    EXPECT_EQ(positions.at(2).toPointF(), QPointF(100, 120));
    EXPECT_EQ(angles.at(2).toInt(), 70);
    EXPECT_EQ(angles.at(1).toInt(), 50);
    // Only cameras keep a radius.
    EXPECT_EQ(radiuses.at(0).toDouble(), 0);
    EXPECT_EQ(radiuses.at(1).toDouble(), 0);
    EXPECT_EQ(radiuses.at(2).toDouble(), 150);
    EXPECT_EQ(ini->value("zoneObjects").toStringList(), QStringList({ "zone..panel..5", "zone..panel..4" }));
    const QVariantList colors = ini->value("zoneColors").toList();
    const QVariantList polygons = ini->value("zonePolygons").toList();
    ASSERT_EQ(colors.size(), 2);
    ASSERT_EQ(polygons.size(), 2);
    // The base colour carries the zone's alpha (an unbound zone: 80).
    EXPECT_EQ(colors.at(0).value<QColor>(), QColor(0, 0, 255, 80));
    EXPECT_EQ(colors.at(1).value<QColor>(), QColor(10, 20, 30, 80));
    EXPECT_EQ(polygons.at(1).value<QPolygonF>(),
        QPolygonF({ QPointF(15, 16), QPointF(95, 16), QPointF(55, 86) }));
    EXPECT_EQ(ini->allKeys().size(), 8);

    // A fresh scene rebuilds the same items in the same stacking order, without a save of its own.
    auto again = make();
    EXPECT_EQ(again->objectIds(),
        QStringList({ "output.k1.2", "layout.grid4x4c16", "video.k1.1", "zone..panel..5", "zone..panel..4" }));
    const QList<QEmapGraphicsItem*> objects = objectItems(*again);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects.at(2)->pos(), QPointF(100, 120));
    EXPECT_EQ(objects.at(2)->rotation(), 30);
    EXPECT_EQ(objects.at(2)->angleOfView(), 70);
    EXPECT_EQ(objects.at(2)->radius(), 150);
    EXPECT_EQ(objects.at(0)->pos(), QPointF(-10.5, 20.25));
    EXPECT_EQ(objects.at(0)->rotation(), 200);
    const QList<QEmapGraphicsZoneItem*> zones = zoneItems(*again);
    ASSERT_EQ(zones.size(), 2);
    EXPECT_EQ(zones.at(1)->mapToScene(zones.at(1)->polygon()),
        QPolygonF({ QPointF(15, 16), QPointF(95, 16), QPointF(55, 86) }));
    EXPECT_EQ(zones.at(1)->color(), QColor(10, 20, 30, 80));
    EXPECT_EQ(zones.at(1)->zValue(), -1);
    EXPECT_FALSE(again->settings()->hasPendingChanges());
    EXPECT_EQ(again->findItem("layout.grid4x4c16"), objects.at(1));

    // Saving again right away writes the same lists: a save and load never reverses the order.
    ASSERT_TRUE(again->settings()->setModified());
    ASSERT_TRUE(again->settings()->save());
    auto reread = iniOf("emapManager.emap_5");
    EXPECT_EQ(reread->value("objects").toStringList(),
        QStringList({ "output.k1.2", "layout.grid4x4c16", "video.k1.1" }));
    EXPECT_EQ(reread->value("zoneObjects").toStringList(), QStringList({ "zone..panel..5", "zone..panel..4" }));
}

// The scene reads its stacking order through a look-up by area, which Qt answers with visible
// items only: a hidden item is still listed and stored, after the shown ones.
TEST_F(EmapSceneTest, AHiddenItemIsStillListedAndStored)
{
    {
        auto scene = make();
        ASSERT_TRUE(scene->addItem("video.k1.1", QPointF(100, 120), 30, 70, 150, true));
        ASSERT_TRUE(scene->addItem("output.k1.2", QPointF(300, 50), 0, 50, 200, true));
        QGraphicsItem* hidden = scene->findItem("video.k1.1");
        ASSERT_TRUE(hidden);
        hidden->setVisible(false);
        EXPECT_EQ(scene->objectIds(), QStringList({ "output.k1.2", "video.k1.1" }));
        EXPECT_EQ(scene->findItem("video.k1.1"), hidden);
        scene->settings()->setModified();
        flush();
    }
    auto ini = iniOf("emapManager.emap_5");
    EXPECT_EQ(ini->value("objects").toStringList(), QStringList({ "output.k1.2", "video.k1.1" }));
}

TEST_F(EmapSceneTest, MissingStoredValuesFallBackAndBadEntriesAreSkipped)
{
    const QPolygonF square({ QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10) });
    store("emap.5", {
        { "objects", QStringList({ "video.a", "zone.x", "video.b", "output.c" }) },
        { "radiuses", QVariantList({ 120.0 }) },
        { "angles", QVariantList({ 30 }) },
        // Sizes 3, 2 and 4: two zones; the second one has only two points.
        { "zoneObjects", QVariantList({ "zone.p", "zone.q", "zone.r" }) },
        { "zoneColors", QVariantList({ QColor(Qt::red), QString("not a colour") }) },
        { "zonePolygons",
            QVariantList({ QVariant::fromValue(square), QVariant::fromValue(QPolygonF(QVector<QPointF>{ QPointF(), QPointF(1, 1) })),
                QVariant::fromValue(square), QVariant::fromValue(square) }) },
    });
    auto scene = make();
    const QList<QEmapGraphicsItem*> objects = objectItems(*scene);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(scene->objectIds(), QStringList({ "video.a", "video.b", "output.c", "zone.p" }));
    EXPECT_EQ(objects.at(0)->radius(), 120);
    EXPECT_EQ(objects.at(0)->angleOfView(), 30);
    EXPECT_EQ(objects.at(1)->radius(), 200);
    EXPECT_EQ(objects.at(1)->angleOfView(), 50);
    EXPECT_EQ(objects.at(1)->rotation(), 0);
    EXPECT_EQ(objects.at(1)->pos(), QPointF(0, 0));
    const QList<QEmapGraphicsZoneItem*> zones = zoneItems(*scene);
    ASSERT_EQ(zones.size(), 1);
    EXPECT_EQ(zones.at(0)->color().rgb(), QColor(Qt::red).rgb());
    EXPECT_TRUE(log.warnings().isEmpty());
}

TEST_F(EmapSceneTest, HostileStoredValuesAreSkippedWithAWarning)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    struct Case
    {
        const char* what;
        QVariant radius;
        QVariant angle;
        QVariant rotation;
        QVariant position;
    };
    const Case cases[] = {
        { "radius beyond the limit", 10001.0, 50, 0.0, QPointF() },
        { "negative radius", -1.0, 50, 0.0, QPointF() },
        { "radius not a number", nan, 50, 0.0, QPointF() },
        { "huge angle", 200.0, 1e300, 0.0, QPointF() },
        { "angle over a turn", 200.0, 361, 0.0, QPointF() },
        { "negative angle", 200.0, -5, 0.0, QPointF() },
        { "infinite rotation", 200.0, 50, inf, QPointF() },
        { "far position", 200.0, 50, 0.0, QPointF(1e6 + 1, 0) },
        { "position not a number", 200.0, 50, 0.0, QPointF(0, nan) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emapRoot->removeGroup("emap_5");
        store("emap.5", {
            { "objects", QStringList({ "video.good", "video.bad" }) },
            { "radiuses", QVariantList({ 10000.0, c.radius }) },
            { "angles", QVariantList({ 360, c.angle }) },
            { "rotations", QVariantList({ 0.0, c.rotation }) },
            { "positions", QVariantList({ QPointF(-1e6, 1e6), c.position }) },
        });
        log.clear();
        auto scene = make();
        EXPECT_EQ(scene->objectIds(), QStringList({ "video.good" }));
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings().at(0).text.contains("video.bad"));
    }

    QPolygonF many;
    for (int i = 0; i < 1001; ++i)
        many << QPointF(std::cos(i * 0.01), std::sin(i * 0.01)) * 100;
    const QPolygonF limit = many.mid(0, 1000);
    const QPolygonF far({ QPointF(0, 0), QPointF(2e6, 0), QPointF(0, 10) });
    const QPolygonF notANumber({ QPointF(0, 0), QPointF(nan, 0), QPointF(0, 10) });
    emapRoot->removeGroup("emap_5");
    store("emap.5", {
        { "zoneObjects", QVariantList({ "zone.many", "zone.limit", "zone.far", "zone.nan" }) },
        { "zoneColors", QVariantList({ QColor(Qt::red), QColor(Qt::red), QColor(Qt::red), QColor(Qt::red) }) },
        { "zonePolygons",
            QVariantList({ QVariant::fromValue(many), QVariant::fromValue(limit), QVariant::fromValue(far),
                QVariant::fromValue(notANumber) }) },
    });
    log.clear();
    auto scene = make();
    EXPECT_EQ(scene->objectIds(), QStringList({ "zone.limit" }));
    EXPECT_EQ(log.warnings().size(), 3);
}

TEST_F(EmapSceneTest, SceneRectangleGrowsWithPictureAndItems)
{
    auto scene = make("emap.5.7");
    EXPECT_EQ(scene->backgroundName(), "emap_5_7_background.jpg");
    QSignalSpy changed(scene.get(), &QEmapScene::backgroundChanged);

    // A picture that cannot be read changes nothing.
    EXPECT_FALSE(scene->setBackground(coreRoot.filePath("missing.png")));
    QFile junk(coreRoot.filePath("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_FALSE(scene->setBackground(junk.fileName()));
    EXPECT_EQ(changed.count(), 0);

    // A JPEG picture is stored as PNG bytes under the ".jpg" name, and the scene grows to it.
    const QString jpeg = coreRoot.filePath("plan.jpg");
    QImage plan(1600, 900, QImage::Format_RGB32);
    plan.fill(Qt::yellow);
    ASSERT_TRUE(plan.save(jpeg, "JPEG"));
    ASSERT_TRUE(scene->setBackground(jpeg));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(scene->sceneRect(), QRectF(0, 0, 1600, 900));
    QByteArray stored;
    ASSERT_TRUE(coreSettings.loadGlobalDataFile("emap_5_7_background.jpg", &stored));
    EXPECT_TRUE(stored.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(1600, 900));

    // An item dragged past the right edge enlarges the scene once the mouse is released, to 32
    // units beyond its bounding rectangle; back inside, the scene shrinks again.
    QEmapGraphicsItem* item = scene->addItem("output.k1.1", QPointF(100, 100), 0, 50, 200, false);
    ASSERT_TRUE(item);
    item->setPos(1700, 100);
    EXPECT_EQ(scene->sceneRect(), QRectF(0, 0, 1600, 900));
    auto release = [&] {
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseRelease);
        event.setButton(Qt::LeftButton);
        QCoreApplication::sendEvent(scene.get(), &event);
    };
    release();
    EXPECT_EQ(scene->sceneRect().right(), 1700 + 132 + 32);
    EXPECT_EQ(scene->sceneRect().topLeft(), QPointF(0, 0));
    // The label reaches 100 left of the icon: an item at x = 100 pushes the left edge to -32.
    item->setPos(100, 100);
    release();
    EXPECT_EQ(scene->sceneRect(), QRectF(-32, 0, 1632, 900));
    item->setPos(200, 100);
    release();
    EXPECT_EQ(scene->sceneRect(), QRectF(0, 0, 1600, 900));

    // A new scene of the same e-map finds its picture.
    scene.reset();
    auto again = make("emap.5.7");
    EXPECT_FALSE(again->background().isNull());
    EXPECT_EQ(again->sceneRect(), QRectF(0, 0, 1600, 900));
}

TEST_F(EmapSceneTest, BackgroundsAreSizeCheckedBeforeDecoding)
{
    // A PNG header that declares 20000 x 20000 pixels and holds none: refused from its header.
    const QByteArray small = pngOf(QSize(2, 2));
    QByteArray header = small.left(33);
    header[16] = 0;
    header[17] = 0;
    header[18] = char(0x4e);
    header[19] = char(0x20);
    header[20] = 0;
    header[21] = 0;
    header[22] = char(0x4e);
    header[23] = char(0x20);
    const quint32 crc = pngCrc(header.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        header[29 + i] = char(crc >> (24 - 8 * i));
    header += small.mid(33);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool shown;
    };
    const Case cases[] = {
        { "at the limit", pngOf(QSize(16384, 1), QImage::Format_Mono), true },
        { "one pixel wider", pngOf(QSize(16385, 1), QImage::Format_Mono), false },
        { "one pixel taller", pngOf(QSize(1, 16385), QImage::Format_Mono), false },
        { "declared huge", header, false },
        { "not a picture", QByteArray("GIF89a garbage"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(coreSettings.saveGlobalDataFile("emap_9_background.jpg", c.bytes));
        log.clear();
        auto scene = make("emap.9");
        EXPECT_EQ(!scene->background().isNull(), c.shown);
        EXPECT_EQ(log.warnings().size(), c.shown ? 0 : 1);
        EXPECT_EQ(QEmapScene::decodeBackground(c.bytes).isNull(), !c.shown);
    }
    EXPECT_EQ(make("emap.9")->sceneRect(), QRectF(0, 0, 1024, 768));
}

TEST_F(EmapSceneTest, DropsNeedTheAdministratorAndAnotherObject)
{
    auto scene = make("emap.5");
    struct Case
    {
        const char* what;
        bool admin;
        QString text;
        const char* format;
        bool accepted;
    };
    const Case cases[] = {
        { "camera", true, "video.k1.1", "text/plain", true },
        { "other e-map", true, "emap.6", "text/plain", true },
        { "zone", true, "zone.hall", "text/plain", true },
        { "own e-map", true, "emap.5", "text/plain", false },
        { "no factory", true, "printer.1", "text/plain", false },
        { "not text", true, "video.k1.1", "application/x-other", false },
        { "no administrator", false, "video.k1.1", "text/plain", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.admin)
            ASSERT_TRUE(hux.adminManager.logIn(QString()));
        else
            hux.adminManager.logOut();
        EXPECT_EQ(sendDrag(*scene, QEvent::GraphicsSceneDragEnter, c.text, QPointF(1, 1), c.format), c.accepted);
        EXPECT_EQ(sendDrag(*scene, QEvent::GraphicsSceneDragMove, c.text, QPointF(1, 1), c.format), c.accepted);
    }

    // Without the administrator nothing is dropped.
    hux.adminManager.logOut();
    EXPECT_FALSE(sendDrag(*scene, QEvent::GraphicsSceneDrop, "video.k1.1"));
    EXPECT_TRUE(scene->objectIds().isEmpty());
    EXPECT_FALSE(scene->settings()->hasPendingChanges());

    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    EXPECT_FALSE(sendDrag(*scene, QEvent::GraphicsSceneDrop, "video.k1.1", QPointF(300, 200), "application/x-other"));
    EXPECT_TRUE(sendDrag(*scene, QEvent::GraphicsSceneDrop, "video.k1.1", QPointF(300, 200)));
    const QList<QEmapGraphicsItem*> objects = objectItems(*scene);
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.at(0)->pos(), QPointF(300, 200));
    EXPECT_EQ(objects.at(0)->radius(), 200);
    EXPECT_EQ(objects.at(0)->angleOfView(), 50);
    EXPECT_EQ(objects.at(0)->rotation(), 0);
    EXPECT_TRUE(scene->settings()->hasPendingChanges());
    flush();

    EXPECT_TRUE(sendDrag(*scene, QEvent::GraphicsSceneDrop, "zone.hall", QPointF(500, 400)));
    const QList<QEmapGraphicsZoneItem*> zones = zoneItems(*scene);
    ASSERT_EQ(zones.size(), 1);
    EXPECT_EQ(zones.at(0)->mapToScene(zones.at(0)->polygon()),
        QPolygonF({ QPointF(450, 350), QPointF(550, 350), QPointF(550, 450), QPointF(450, 450) }));
    EXPECT_EQ(zones.at(0)->color().rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(scene->selectedItem(), zones.at(0));
    EXPECT_EQ(scene->selectedItems().size(), 1);
    EXPECT_TRUE(scene->settings()->hasPendingChanges());
    flush();
    EXPECT_EQ(iniOf("emapManager.emap_5")->value("zoneObjects").toStringList(), QStringList({ "zone.hall" }));
}

TEST_F(EmapSceneTest, ItemsAreFoundRemovedAndMarkTheGroupModified)
{
    auto scene = make();
    QAssertCapture asserts;
    EXPECT_FALSE(scene->addItem(QString(), QPointF(), 0, 50, 200, true));
    EXPECT_TRUE(asserts.count() > 0);
    EXPECT_FALSE(scene->addItem("zone.x", QPointF(), 0, 50, 200, true));
    EXPECT_FALSE(scene->addZoneItem("zone.x", QPolygonF(QVector<QPointF>{ QPointF(), QPointF(1, 1) }), Qt::red, true));
    EXPECT_FALSE(scene->addZoneItem(QString(), QPolygonF({ QPointF(), QPointF(1, 1), QPointF(0, 1) }), Qt::red, true));
    EXPECT_FALSE(scene->settings()->hasPendingChanges());

    QEmapGraphicsItem* lower = scene->addItem("output.1", QPointF(100, 100), 0, 50, 200, false);
    QEmapGraphicsItem* upper = scene->addItem("output.1", QPointF(110, 110), 0, 50, 200, false);
    QEmapGraphicsItem* camera = scene->addItem("video.1", QPointF(400, 400), 0, 50, 200, false);
    QEmapGraphicsZoneItem* zone = scene->addZoneItem(
        "zone.1", QPolygonF({ QPointF(600, 600), QPointF(700, 600), QPointF(700, 700), QPointF(600, 700) }), Qt::red,
        false);
    EXPECT_FALSE(scene->settings()->hasPendingChanges());

    // Hits: an icon, not its label or cone; a zone's inside and a point near a vertex.
    EXPECT_EQ(scene->findItemAt(QPointF(115, 115)), upper);
    EXPECT_EQ(scene->findItemAt(QPointF(105, 105)), lower);
    EXPECT_EQ(scene->findItemAt(QPointF(416, 446)), nullptr); // the label
    EXPECT_EQ(scene->findItemAt(QPointF(500, 416)), nullptr); // the cone
    EXPECT_EQ(scene->findItemAt(QPointF(650, 650)), zone);
    EXPECT_EQ(scene->findItemAt(QPointF(599.8, 599.8)), zone);
    EXPECT_EQ(scene->findItemAt(QPointF(589, 600)), nullptr);

    scene->selectOnly(camera);
    scene->selectOnly(upper);
    EXPECT_EQ(scene->selectedItems(), QList<QGraphicsItem*>({ upper }));
    scene->selectOnly(nullptr);
    EXPECT_EQ(scene->selectedItem(), nullptr);

    // Every change of a placed item schedules a save.
    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        { "move", [&] { camera->setPos(401, 400); } },
        { "rotate", [&] { camera->setRotation(10); } },
        { "angle of view", [&] { camera->setAngleOfView(80); } },
        { "radius", [&] { camera->setRadius(90); } },
        { "zone colour", [&] { zone->setColor(Qt::blue); } },
        { "zone polygon", [&] { emit zone->polygonChanged(); } },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(scene->settings()->hasPendingChanges());
        c.apply();
        EXPECT_TRUE(scene->settings()->hasPendingChanges());
        flush();
    }

    // Removal by object takes the topmost item of that object.
    EXPECT_TRUE(scene->removeObject("output.1"));
    EXPECT_EQ(scene->objectIds(), QStringList({ "video.1", "output.1", "zone.1" }));
    EXPECT_EQ(scene->findItem("output.1"), lower);
    EXPECT_TRUE(scene->settings()->hasPendingChanges());
    EXPECT_FALSE(scene->removeObject("output.9"));
    scene->deleteItem(zone);
    EXPECT_EQ(scene->objectIds(), QStringList({ "video.1", "output.1" }));
    flush();
    EXPECT_EQ(iniOf("emapManager.emap_5")->value("objects").toStringList(), QStringList({ "video.1", "output.1" }));
    EXPECT_TRUE(iniOf("emapManager.emap_5")->value("zoneObjects").toStringList().isEmpty());
}

TEST_F(EmapSceneTest, ChangesPendingWhenTheSceneGoesAreWritten)
{
    {
        auto scene = make();
        QSettingsGlobal::setSaveDelay(60000);
        scene->addItem("video.1", QPointF(1, 2), 0, 50, 200, true);
        EXPECT_TRUE(scene->settings()->hasPendingChanges());
    }
    EXPECT_EQ(iniOf("emapManager.emap_5")->value("objects").toStringList(), QStringList({ "video.1" }));
}
