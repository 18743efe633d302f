// Zone items over the engine's own zone objects, fed by a test provider as an alarm panel would.
#include "emaps/qemapgraphicszoneitem.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "assertcapture.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "interfaces/emapmanagerinterface.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakenameddevices.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "actions/qalarmsystemactions.h"
#include "channels/qalarmsystemzone.h"
#include "channels/qchannelinfo.h"
#include "objects/qcoreobjectmanager.h"
#include "qgenericactionfactory.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "objects/qobjectfactory.h"

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QMenu>

#include <cmath>
#include <memory>

namespace {

const QString kZone = QStringLiteral("zone..live..0..panel..4");

QStringList* shownLog = nullptr;

// Stands for the views a double click opens: records its name and parameters when triggered.
class ShowAction : public QAction
{
public:
    ShowAction(HuxInterface*, const QString& name, const QContextData& context, QObject* parent)
        : QAction(parent)
    {
        connect(this, &QAction::triggered, this, [name, context] {
            if (shownLog)
                *shownLog << name + " " + context.value("view").toString() + " "
                        + context.value("window").toString();
        });
    }
};

class Emaps : public EmapManagerInterface
{
public:
    void setActionMonitorId(const QString& id) override { monitor = id; }
    QString actionMonitorId() const override { return monitor; }
    bool isActionMonitorEmpty() const override { return monitor.isEmpty(); }
    bool isActionMonitorChannelInfo() const override
    {
        return monitor == QLatin1String("deviceChannelInfoView");
    }
    QDomElement emapTree() const override { return {}; }
    void appendEmapTree(QDomNode&) const override { }
    QString rootEmapId() const override { return QStringLiteral("emap.root"); }
    QString parentId(const QString&) const override { return {}; }
    QString text(const QString&) const override { return {}; }
    QString icon(const QString&) const override { return {}; }
    QString emapOfObject(const QString&) const override { return {}; }
    bool addObject(const QString&, const QString&) override { return false; }
    bool removeObject(const QString&, const QString&) override { return false; }
    QEmapScene* scene(const QString&) override { return nullptr; }
    QString monitor;
};

class ZoneHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    AdminManagerInterface* admin() override { return &adminManager; }
    EmapManagerInterface* emaps() override { return &emapManager; }
    IfApp* coreApp = nullptr;
    QAdminManager adminManager;
    Emaps emapManager;
};

QColor unboundGrey()
{
    QColor grey(Qt::lightGray);
    grey.setAlpha(80);
    return grey;
}

const QPolygonF Square({ QPointF(0, 0), QPointF(100, 0), QPointF(100, 100), QPointF(0, 100) });

class EmapZoneItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shownLog = &shown;
        registerGeneralMessages(&messages);
        registerMessageFamilies(&messages);
        registerDeviceSettingsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        app.setDevices(&devices);
        ASSERT_TRUE(registry.registerObject(
            "zone", QIfPtr<IfObjectFactory>(new QObjectFactory<QAlarmSystemZone>(&app)).get()));
        devices.nameChannel("panel", "zone", 4, "Hall");
        hux.coreApp = &app;
        actions.init();
        hux.actionManager = &actions;
        actions.addFactory(
            "zone", QString(), "", "", new QGenericActionFactory<QAlarmSystemZoneAction>(&hux));
        actions.addFactory("ShowChannelInfo", QString(), "", "", new QGenericActionFactory<ShowAction>(&hux));
        IfAlarmSystemZone* found = nullptr;
        ASSERT_TRUE(registry.object(kZone, &found) && found);
        zone = QIfPtr<QAlarmSystemZone>::adopt(static_cast<QAlarmSystemZone*>(found));
    }
    void TearDown() override
    {
        shownLog = nullptr;
        provider.reset();
        zone = {};
        messages.exit();
    }
    void bindPanel()
    {
        provider = std::make_unique<FakeIoProvider>(&providerQueue, QChannelInfo(kZone).device);
        ASSERT_TRUE(provider->bind(&registry, kZone));
        mainThread.runPending();
        providerQueue.waitIdle();
        provider->setAnswer(IfCmdBase::Success);
        provider->clear();
    }
    void setStates(int arm, int alarm)
    {
        zone->setZoneState(arm);
        zone->setAlarmState(alarm);
        mainThread.runPending();
    }
    std::unique_ptr<QEmapGraphicsZoneItem> makeZone(const QString& id = kZone)
    {
        auto item = std::make_unique<QEmapGraphicsZoneItem>(&hux, id);
        item->setPolygon(Square);
        return item;
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    FakeNamedDevices devices;
    QFakeThreadQueue providerQueue;
    ZoneHux hux;
    QActionManager actions;
    QIfPtr<QAlarmSystemZone> zone;
    std::unique_ptr<FakeIoProvider> provider;
    QStringList shown;
};

TEST_F(EmapZoneItemTest, ColourAndBlinkFollowArmingAndAlarm)
{
    bindPanel();
    auto item = makeZone();
    item->setColor(QColor(0, 0, 255));
    EXPECT_EQ(item->type(), QGraphicsPolygonItem::Type);
    EXPECT_EQ(item->zValue(), -1);
    EXPECT_EQ(item->property("object").toString(), kZone);
    EXPECT_EQ(item->blinkPeriod(), 400);

    const QColor alarmRed(255, 0, 0, 200);
    auto blue = [](int alpha) { return QColor(0, 0, 255, alpha); };
    struct Case
    {
        int arm, alarm;
        QColor steady; // shown right after the notification and on every second tick
        QColor blinked; // shown on the first tick; invalid: not blinking
    };
    const Case cases[] = {
        { 0, 0, blue(80), {} }, { 1, 0, blue(160), {} }, { 2, 0, blue(160), {} },
        { 3, 0, blue(80), blue(160) }, { 1, 3, blue(160), alarmRed }, { 0, 4, blue(80), alarmRed },
        { 3, 4, blue(80), alarmRed }, { 0, 5, blue(80), {} }, { 1, 2, blue(160), {} },
        { 0, 0, blue(80), {} }, // leaving the alarm stops the blinking at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("arm %1 alarm %2").arg(c.arm).arg(c.alarm).toStdString());
        setStates(c.arm, c.alarm);
        EXPECT_EQ(item->brush().color(), c.steady);
        EXPECT_EQ(item->pen().color(), c.steady);
        EXPECT_EQ(item->pen().widthF(), 2);
        EXPECT_EQ(item->isBlinking(), c.blinked.isValid());
        if (!c.blinked.isValid())
            continue;
        item->changeColor();
        EXPECT_EQ(item->brush().color(), c.blinked);
        item->changeColor();
        EXPECT_EQ(item->brush().color(), c.steady);
        item->changeColor();
        EXPECT_EQ(item->brush().color(), c.blinked);
    }
    EXPECT_EQ(item->toolTip(), item->action()->toolTip());
    EXPECT_FALSE(item->toolTip().isEmpty());

    // A notification in mid-blink starts again from the base colour.
    setStates(1, 3);
    item->changeColor();
    setStates(1, 4);
    EXPECT_EQ(item->brush().color(), blue(160));

    // The panel goes away: light grey, the handles and the vertex editing with it.
    ASSERT_TRUE(provider->unbind());
    mainThread.runPending();
    providerQueue.waitIdle();
    EXPECT_FALSE(item->isAvailable());
    EXPECT_EQ(item->brush().color(), unboundGrey());
}

TEST_F(EmapZoneItemTest, SetColorKeepsTheArmingAlphaAndAnnouncesOnlyChanges)
{
    bindPanel();
    setStates(1, 0);
    auto item = makeZone();
    QSignalSpy changed(item.get(), &QEmapGraphicsZoneItem::colorChanged);
    item->setColor(QColor(0, 128, 0));
    EXPECT_EQ(item->color(), QColor(0, 128, 0, 160));
    EXPECT_EQ(changed.count(), 1);
    item->setColor(item->color());
    EXPECT_EQ(changed.count(), 1);
    setStates(0, 0);
    EXPECT_EQ(item->color(), QColor(0, 128, 0, 80)) << "the disarm lowers the stored alpha";
    item->setColor(QColor(0, 128, 0, 80));
    EXPECT_EQ(changed.count(), 1);
    item->setColor(QColor(200, 0, 0));
    EXPECT_EQ(item->color(), QColor(200, 0, 0, 80));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(EmapZoneItemTest, LabelGivesNameAlarmAndArmingOnTheGrab)
{
    bindPanel();
    auto item = makeZone();
    struct Case
    {
        int arm, alarm;
        bool alarmShown, armShown;
    };
    const Case cases[] = { { 1, 0, false, false }, { 0, 0, false, true }, { 1, 3, true, false },
        { 3, 2, true, true }, { 2, 7, true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("arm %1 alarm %2").arg(c.arm).arg(c.alarm).toStdString());
        setStates(c.arm, c.alarm);
        EXPECT_EQ(item->labelText(), c.alarmShown ? "Hall: " + zone->alarmStateText() : QString("Hall"));
        EXPECT_EQ(item->armText(), c.armShown ? zone->zoneStateText() : QString());
    }

    // On the grab: the fill at the arming alpha over the backdrop, and text ink where the lines go.
    QGraphicsScene scene;
    scene.setSceneRect(-50, -50, 200, 200);
    scene.setBackgroundBrush(Qt::white);
    QEmapGraphicsZoneItem* shownZone = makeZone().release();
    scene.addItem(shownZone);
    shownZone->setColor(QColor(0, 0, 255));
    auto grab = [&] {
        QImage image(200, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 200, 200), scene.sceneRect());
        return image;
    };
    auto inkIn = [](const QImage& image, int y0, int y1) {
        // Label ink is the base colour at full alpha: deep blue, unlike the pale fill.
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 55; x < 145; ++x)
                count += image.pixelColor(x, y).red() < 60;
        return count;
    };
    setStates(1, 0);
    QImage image = grab();
    EXPECT_NEAR(image.pixelColor(60, 60).red(), 95, 3); // 160 of 255 blue over white
    EXPECT_EQ(image.pixelColor(60, 60).blue(), 255);
    EXPECT_GT(inkIn(image, 92, 108), 10);
    EXPECT_EQ(inkIn(image, 112, 128), 0) << "armed: no arming line";
    setStates(0, 0);
    image = grab();
    EXPECT_NEAR(image.pixelColor(60, 60).red(), 175, 3); // 80 of 255
    EXPECT_GT(inkIn(image, 112, 128), 10) << "disarmed: the arming line below";
}

// The label lines are laid out once per text: on every state they sit where the centred text of
// that state goes, within a pixel, and a line wider than the zone is cut at its edges.
TEST_F(EmapZoneItemTest, LabelLinesSitWhereTheCentredTextGoesInEveryState)
{
    bindPanel();
    QGraphicsScene scene;
    scene.setSceneRect(-50, -50, 200, 200);
    scene.setBackgroundBrush(Qt::white);
    QEmapGraphicsZoneItem* item = makeZone().release();
    scene.addItem(item);
    item->setColor(QColor(0, 0, 255));
    auto grab = [&] {
        QImage image(200, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 200, 200), scene.sceneRect());
        return image;
    };
    // Deep blue ink (the pale fill has far more red) within rows y0 to y1 and columns x0 to x1 of
    // the image; the zone's outline, where fill and pen overlap, is as deep at x 50 and 150.
    auto inkBox = [](const QImage& image, int y0, int y1, int x0 = 53, int x1 = 148) {
        QRect box;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.pixelColor(x, y).red() < 60 && image.pixelColor(x, y).blue() > 150)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // What the centred text of a line draws on its own.
    auto reference = [&](const QString& text, int points, int weight, qreal down) {
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(50, 50);
        QFont font(QStringLiteral("Arial"), points);
        font.setWeight(weight);
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 255));
        painter.drawText(item->boundingRect().translated(0, down), Qt::AlignCenter, text);
        return image;
    };
    auto near = [](const QRect& a, const QRect& b) {
        return !a.isEmpty() && std::abs(a.left() - b.left()) <= 1 && std::abs(a.right() - b.right()) <= 1
            && std::abs(a.top() - b.top()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
    };
    struct Case
    {
        int arm, alarm;
    };
    for (const Case& c : { Case { 1, 0 }, Case { 1, 3 }, Case { 0, 0 }, Case { 3, 4 }, Case { 1, 0 } }) {
        SCOPED_TRACE(QString("arm %1 alarm %2").arg(c.arm).arg(c.alarm).toStdString());
        setStates(c.arm, c.alarm);
        const QImage image = grab();
        const QRect name = inkBox(image, 88, 111);
        EXPECT_TRUE(near(name, inkBox(reference(item->labelText(), 11, 75, 0), 88, 111)))
            << name.x() << "," << name.y() << " " << name.width() << "x" << name.height();
        const QString arm = item->armText();
        const QRect armLine = inkBox(image, 111, 131);
        if (arm.isEmpty())
            EXPECT_TRUE(armLine.isEmpty());
        else
            EXPECT_TRUE(near(armLine, inkBox(reference(arm, 10, QFont::Normal, 20), 111, 131)));
    }

    // Narrower than its label, the zone cuts the line at its bounding rectangle.
    setStates(1, 3);
    item->setPolygon(QPolygonF({ QPointF(35, 0), QPointF(65, 0), QPointF(65, 100), QPointF(35, 100) }));
    const QImage narrow = grab();
    const QRectF bounds = item->boundingRect().translated(50, 50);
    EXPECT_GT(inkBox(narrow, 88, 111, int(bounds.left()) + 3, int(bounds.right()) - 3).width(), 15);
    EXPECT_TRUE(inkBox(narrow, 88, 111, 0, int(std::floor(bounds.left()))).isEmpty());
    EXPECT_TRUE(inkBox(narrow, 88, 111, int(std::ceil(bounds.right())) + 1, 200).isEmpty());
    // The same text in the wide zone reaches past the narrow one's sides.
    item->setPolygon(Square);
    const QRect wide = inkBox(grab(), 88, 111);
    EXPECT_LT(wide.left(), int(bounds.left()));
    EXPECT_GT(wide.right(), int(bounds.right()));
}

// The label lines are kept as pictures for their text, font, colour, device scale and fraction of a
// device pixel: through a run of such changes one zone's grab is that of a zone made afresh in that
// state, and no two neighbouring states look alike. Beyond twice the size and under a turn the lines
// are drawn straight.
TEST_F(EmapZoneItemTest, LabelPicturesFollowTextColourScaleAndPlace)
{
    bindPanel();
    struct State
    {
        int arm, alarm;
        QColor colour;
        QPointF position;
        qreal scale;
        qreal turn;
    };
    const State states[] = {
        { 1, 0, QColor(0, 0, 255), { 0, 0 }, 1, 0 },
        { 1, 3, QColor(0, 0, 255), { 0, 0 }, 1, 0 },
        { 0, 3, QColor(0, 0, 255), { 0, 0 }, 1, 0 },
        { 0, 3, QColor(0, 160, 0), { 0, 0 }, 1, 0 },
        { 0, 3, QColor(0, 160, 0), { 0.5, 0.25 }, 1, 0 },
        { 0, 3, QColor(0, 160, 0), { 0.5, 0.25 }, 1.5, 0 },
        { 0, 3, QColor(0, 160, 0), { 0.5, 0.25 }, 3, 0 },
        { 0, 3, QColor(0, 160, 0), { 0.5, 0.25 }, 1, 30 },
        { 1, 0, QColor(0, 0, 255), { 0, 0 }, 1, 0 },
    };
    // The scene at a scale and turned about its centre, on white.
    auto grab = [](QGraphicsScene& scene, qreal scale, qreal turn) {
        QImage image(int(200 * scale), int(200 * scale), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        painter.translate(100, 100);
        painter.rotate(turn);
        painter.translate(-100, -100);
        scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(-50, -50, 200, 200));
        return image;
    };
    auto show = [&](QEmapGraphicsZoneItem* item, const State& state) {
        setStates(state.arm, state.alarm);
        item->setColor(state.colour);
        item->setPos(state.position);
    };
    QGraphicsScene scene;
    scene.setSceneRect(-50, -50, 200, 200);
    QEmapGraphicsZoneItem* item = makeZone().release();
    scene.addItem(item);
    std::vector<QImage> grabs;
    for (const State& state : states) {
        show(item, state);
        grabs.push_back(grab(scene, state.scale, state.turn));
    }
    EXPECT_EQ(grabs.front(), grabs.back()) << "back where it started";
    for (size_t i = 0; i < std::size(states); ++i) {
        SCOPED_TRACE(i);
        QGraphicsScene fresh;
        fresh.setSceneRect(-50, -50, 200, 200);
        QEmapGraphicsZoneItem* made = makeZone().release();
        fresh.addItem(made);
        show(made, states[i]);
        EXPECT_EQ(grab(fresh, states[i].scale, states[i].turn), grabs[i]);
        if (i > 0) {
            EXPECT_NE(grabs[i], grabs[i - 1]);
        }
    }
}

// A channel name of any length comes from the server: a line whose picture would be large is drawn
// straight, cut at the zone's edges, and the zone shows as a zone made afresh with that name.
TEST_F(EmapZoneItemTest, AVeryLongNameIsDrawnStraightWithinTheZone)
{
    bindPanel();
    setStates(1, 0);
    const QString name(20000, QLatin1Char('W'));
    devices.nameChannel("panel", "zone", 4, name);
    auto grab = [](QGraphicsScene& scene) {
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(-50, -50, 200, 200));
        return image;
    };
    QGraphicsScene scene;
    scene.setSceneRect(-50, -50, 200, 200);
    QEmapGraphicsZoneItem* item = makeZone().release();
    scene.addItem(item);
    item->setColor(QColor(0, 0, 255));
    ASSERT_EQ(item->labelText(), name);
    const QImage shown = grab(scene);
    // Deep blue label ink inside the zone's band, none beside it (its outline, as deep, lies on
    // x 49 to 51 and 149 to 151).
    int inside = 0, beside = 0;
    for (int y = 90; y < 110; ++y)
        for (int x = 0; x < 200; ++x)
            if (shown.pixelColor(x, y).red() < 60 && shown.pixelColor(x, y).blue() > 150) {
                if (x > 52 && x < 148)
                    ++inside;
                else if (x < 47 || x > 153)
                    ++beside;
            }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(beside, 0);
    QGraphicsScene fresh;
    fresh.setSceneRect(-50, -50, 200, 200);
    QEmapGraphicsZoneItem* made = makeZone().release();
    fresh.addItem(made);
    made->setColor(QColor(0, 0, 255));
    EXPECT_EQ(grab(fresh), shown);
}

TEST_F(EmapZoneItemTest, VerticesAreFoundInsertedAndRemoved)
{
    bindPanel();
    auto item = makeZone();
    struct Near
    {
        QPointF p;
        int vertex;
    };
    for (const Near& n : { Near { QPointF(5, -9), 0 }, Near { QPointF(95, 9.5), 1 },
             Near { QPointF(50, 50), -1 }, Near { QPointF(111, 100), -1 } })
        EXPECT_EQ(item->vertexAt(n.p), n.vertex) << n.p.x() << "," << n.p.y();

    struct Insert
    {
        QPointF p;
        int index; // where it lands; -1: refused
    };
    const Insert inserts[] = {
        { QPointF(50, 0.2), 1 }, // top edge, within tolerance
        { QPointF(100, 50), 2 }, // on the right edge
        { QPointF(0, 50), 0 }, // the closing edge inserts at the front
        { QPointF(50, 50), -1 }, // the interior
        { QPointF(50, 7), 1 }, // the detour is 0.98 longer than the edge
        { QPointF(50, 7.2), -1 }, // 1.03: too far from the top edge
    };
    for (const Insert& in : inserts) {
        item->setPolygon(Square);
        EXPECT_EQ(item->insertVertex(in.p), in.index >= 0) << in.p.x() << "," << in.p.y();
        if (in.index < 0) {
            EXPECT_EQ(item->polygon(), Square);
            continue;
        }
        ASSERT_EQ(item->polygon().size(), 5);
        EXPECT_EQ(item->polygon().at(in.index), in.p);
    }

    // "Remove vertex" only on a vertex, for the administrator, and while more than three remain.
    item->setPolygon(Square);
    QSignalSpy changed(item.get(), &QEmapGraphicsZoneItem::polygonChanged);
    auto entries = [&](const QPointF& at) {
        QMenu menu;
        item->addMenuActions(&menu, at);
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << a->text();
        return texts;
    };
    EXPECT_FALSE(entries(QPointF(100, 100)).contains("Remove vertex")) << "not logged in";
    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    EXPECT_EQ(item->boundingRect(), QRectF(-7, -7, 114, 114)) << "room for the handles";
    EXPECT_EQ(entries(QPointF(100, 100)), QStringList { "Remove vertex" });
    EXPECT_NE(entries(QPointF(50, 50)), QStringList { "Remove vertex" })
        << "not on a vertex: the zone's menu";
    {
        QMenu menu;
        ASSERT_TRUE(item->addMenuActions(&menu, QPointF(100, 100)));
        menu.actions().first()->trigger();
    }
    EXPECT_EQ(item->polygon(), QPolygonF({ QPointF(0, 0), QPointF(100, 0), QPointF(0, 100) }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(entries(QPointF(0, 100)).contains("Remove vertex")) << "three left";

    // Unbound: no handles, no removal; the zone's own menu is still offered.
    item->setPolygon(Square);
    ASSERT_TRUE(provider->unbind());
    mainThread.runPending();
    providerQueue.waitIdle();
    EXPECT_EQ(item->boundingRect(), QRectF(-1, -1, 102, 102));
    EXPECT_FALSE(entries(QPointF(100, 100)).contains("Remove vertex"));
}

TEST_F(EmapZoneItemTest, TheZoneMenuSendsThePanelsCommands)
{
    bindPanel();
    zone->setFlags(15);
    setStates(0, 0);
    auto item = makeZone();
    auto* zoneAction = qobject_cast<QAlarmSystemZoneAction*>(item->action());
    ASSERT_NE(zoneAction, nullptr);
    QStringList ran;
    zoneAction->setCommandRunner([&](IfCmd* cmd) {
        ran << (cmd ? QString::fromLatin1(cmd->name()) : QString("null"));
        return cmd != nullptr;
    });
    QMenu menu;
    ASSERT_TRUE(item->addMenuActions(&menu, QPointF(50, 50)));
    QAction* arm = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == "Arm zone")
            arm = a;
    ASSERT_NE(arm, nullptr);
    arm->trigger();
    providerQueue.waitIdle();
    const QList<QIfPtr<IfAlarmSystemArmZone>> arms = provider->receivedOf<IfAlarmSystemArmZone>();
    ASSERT_EQ(arms.size(), 1);
    EXPECT_TRUE(arms[0]->req().on && !arms[0]->req().force);
}

class EmapZoneItemMouseTest : public EmapZoneItemTest
{
protected:
    void SetUp() override
    {
        EmapZoneItemTest::SetUp();
        scene.setSceneRect(-100, -100, 400, 400);
        view.setScene(&scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(400, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint at(qreal x, qreal y) const { return view.mapFromScene(QPointF(x, y)); }
    void drag(QPointF from, QPointF to)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(from.x(), from.y()));
        QMouseEvent move(QEvent::MouseMove, at(to.x(), to.y()), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(to.x(), to.y()));
    }

    QGraphicsScene scene;
    QGraphicsView view;
};

TEST_F(EmapZoneItemMouseTest, AdministratorDragsVerticesAndTheZoneAndEveryChangeIsAnnounced)
{
    bindPanel();
    QEmapGraphicsZoneItem* item = makeZone().release();
    scene.addItem(item);
    QSignalSpy changed(item, &QEmapGraphicsZoneItem::polygonChanged);

    drag(QPointF(50, 50), QPointF(80, 50));
    EXPECT_EQ(item->pos(), QPointF(0, 0)) << "not logged in: nothing moves";

    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIsSelectable);
    changed.clear();
    drag(QPointF(100, 100), QPointF(130, 120));
    EXPECT_EQ(item->polygon().at(2), QPointF(130, 120));
    EXPECT_EQ(item->pos(), QPointF(0, 0)) << "a held vertex moves alone";
    EXPECT_EQ(changed.count(), 1);

    drag(QPointF(50, 50), QPointF(70, 60));
    EXPECT_EQ(item->pos(), QPointF(20, 10));
    EXPECT_EQ(item->polygon().at(2), QPointF(130, 120));
    EXPECT_EQ(changed.count(), 2) << "the moved zone is announced for storage";

    // A double click on an edge inserts a vertex, and the release after it announces it.
    // (A mouse sends press, release, double click, release.)
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(70, 10));
    EXPECT_EQ(item->polygon().size(), 5);
    EXPECT_EQ(item->polygon().at(1), QPointF(50, 0));
    EXPECT_EQ(changed.count(), 2);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(70, 10));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(shown.isEmpty());

    hux.adminManager.logOut();
    EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIsMovable);
}

TEST_F(EmapZoneItemMouseTest, DoubleClickAwayFromTheEdgesShowsTheZone)
{
    bindPanel();
    QEmapGraphicsZoneItem* item = makeZone().release();
    scene.addItem(item);
    hux.emapManager.monitor = "deviceChannelInfoView";
    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at(50, 50));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown, QStringList { "ShowChannelInfo." + kZone + " emap deviceChannelInfoView" });
    EXPECT_EQ(item->polygon(), Square);

    // Without the channel information monitor the zone's linked view is shown; it has none here.
    QAssertCapture asserts;
    shown.clear();
    hux.emapManager.monitor = "window.1";
    item->activate();
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(EmapZoneItemTest, AZoneTheEngineDoesNotKnowStaysGreyAndMovable)
{
    QAssertCapture asserts;
    auto item = makeZone("nosuch..live..0..panel..9");
    EXPECT_FALSE(item->isAvailable());
    EXPECT_EQ(item->action(), nullptr);
    EXPECT_EQ(item->labelText(), "nosuch..live..0..panel..9");
    EXPECT_TRUE(item->armText().isEmpty());
    EXPECT_EQ(item->brush().color(), unboundGrey());
    item->changeColor();
    EXPECT_FALSE(item->isBlinking());
    EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIsMovable);
    ASSERT_TRUE(hux.adminManager.logIn(QString()));
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_EQ(item->boundingRect(), QRectF(-1, -1, 102, 102)) << "no handles";
    QMenu menu;
    EXPECT_FALSE(item->addMenuActions(&menu, QPointF(100, 100)));
}

} // namespace
