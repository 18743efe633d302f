#include "interfaces/actionwithmenuinterface.h"
#include "assertcapture.h"
#include "interfaces/emapmanagerinterface.h"
#include "fakehux.h"
#include "services/qactionmanager.h"
#include "services/qiconmanager.h"
#include "app/qadminmanager.h"
#include "emaps/qemapgraphicsitem.h"
#include "qgenericactionfactory.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPixmapCache>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QGraphicsColorizeEffect>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QMenu>

#include <cmath>
#include <functional>

// Outside any namespace: the macro declares the library's resource initialiser.
static void initPictures() { Q_INIT_RESOURCE(hux_base); }

namespace {

// What the test actions record: every action made (name, parameters) and every trigger.
struct Journal
{
    QStringList created;
    QList<QContextData> parameters;
    QStringList triggered;
};
Journal* journal = nullptr;

QIcon solidIcon(const QColor& colour)
{
    QPixmap picture(64, 64);
    picture.fill(colour);
    return QIcon(picture);
}

// An object's action as the real families make them: text, icon and enabled state, `changed` on
// every change. Names that contain "off" start disabled.
class ObjectAction : public QAction
{
public:
    ObjectAction(HuxInterface*, const QString& name, const QContextData& context, QObject* parent)
        : QAction(parent)
    {
        setText(QStringLiteral("Object ") + name);
        setIcon(solidIcon(Qt::red));
        setEnabled(!name.contains(QLatin1String("off")));
        if (journal) {
            journal->created << name;
            journal->parameters << context;
        }
        connect(this, &QAction::triggered, this, [name] {
            if (journal)
                journal->triggered << name;
        });
    }
};

// A zone-like action that offers a menu.
class MenuAction : public ObjectAction, public ActionWithMenuInterface
{
public:
    MenuAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent)
        : ObjectAction(app, name, context, parent)
        , m_arm(QStringLiteral("Arm"), this)
        , m_disarm(QStringLiteral("Disarm"), this)
    {
    }
    QList<QAction*> menuActions() override { return { &m_arm, &m_disarm }; }

private:
    QAction m_arm;
    QAction m_disarm;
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

class Hux : public FakeHux
{
public:
    AdminManagerInterface* admin() override { return adminManager; }
    EmapManagerInterface* emaps() override { return emapManager; }
    IconManagerInterface* icons() override { return iconManager; }
    AdminManagerInterface* adminManager = nullptr;
    EmapManagerInterface* emapManager = nullptr;
    IconManagerInterface* iconManager = nullptr;
};

// A camera's action as the camera family makes it for a connected camera with a picture: its
// icon is the icon service's picture of the channel name in the "off" state.
class CameraAction : public QAction
{
public:
    CameraAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
        : QAction(parent)
    {
        setText(name);
        if (IconManagerInterface* icons = app ? app->icons() : nullptr)
            setIcon(icons->icon(name, 2, 0));
    }
};

const QColor Backdrop(0, 0, 255);
// The grabbed part of the scene; scene point (x, y) is pixel (x + 300, y + 300).
const QRectF Area(-300, -300, 600, 600);

class EmapGraphicsItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        journal = &m_journal;
        actions.init();
        app.actionManager = &actions;
        app.adminManager = &admin;
        for (const char* family : { "video", "layout", "output", "emap", "ShowChannelInfo" })
            actions.addFactory(family, QString(), "", "", new QGenericActionFactory<ObjectAction>(&app));
        actions.addFactory("zone", QString(), "", "", new QGenericActionFactory<MenuAction>(&app));
        scene.setSceneRect(Area);
        scene.setBackgroundBrush(Backdrop);
    }
    void TearDown() override { journal = nullptr; }

    QEmapGraphicsItem* place(const QString& id, qreal rotation = 0, int angle = 50, qreal radius = 200)
    {
        auto* item = new QEmapGraphicsItem(&app, id, QPointF(0, 0), rotation, angle, radius);
        scene.addItem(item);
        return item;
    }
    // The area at the given device scale (pixels per scene unit), in the given font.
    QImage grab(qreal scale = 1, const QFont* font = nullptr)
    {
        const int side = int(600 * scale);
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        if (font)
            painter.setFont(*font);
        scene.render(&painter, QRectF(0, 0, side, side), Area);
        return image;
    }
    static QColor at(const QImage& image, qreal x, qreal y)
    {
        return image.pixelColor(int(std::floor(x + 300)), int(std::floor(y + 300)));
    }

    Journal m_journal;
    Hux app;
    QActionManager actions;
    QAdminManager admin;
    Emaps emaps;
    QGraphicsScene scene;
};

TEST_F(EmapGraphicsItemTest, BoundingRectangleFollowsKindAndRadius)
{
    struct Case
    {
        const char* id;
        qreal radius;
        QRectF bounds;
        qreal storedRadius;
    };
    const Case cases[] = {
        { "video.k1.1", 200, QRectF(-170, -184, 400, 400), 200 },
        { "video.k1.1", 0, QRectF(-100, 0, 232, 54), 0 },
        { "video.k1.1", 50, QRectF(-100, -34, 232, 100), 50 },
        { "video.k1.1", 120, QRectF(-100, -104, 240, 240), 120 },
        // Only cameras have a cone: the given radius is ignored.
        { "output.k1.1", 200, QRectF(-100, 0, 232, 54), 0 },
        { "emap.5", 300, QRectF(-100, 0, 232, 54), 0 },
    };
    for (const Case& c : cases) {
        QEmapGraphicsItem item(&app, c.id, QPointF(10, 20), 0, 50, c.radius);
        EXPECT_EQ(item.boundingRect(), c.bounds) << c.id << " " << c.radius;
        EXPECT_EQ(item.radius(), c.storedRadius) << c.id;
        EXPECT_EQ(item.pos(), QPointF(10, 20));
        EXPECT_EQ(item.transformOriginPoint(), QPointF(16, 16));
        EXPECT_EQ(item.type(), QGraphicsItem::UserType + 1);
        EXPECT_EQ(item.property("object").toString(), c.id);
    }

    QEmapGraphicsItem camera(&app, "video.k1.1", QPointF(), 0, 50, 0);
    int boundsSignals = 0, angleSignals = 0;
    QObject::connect(&camera, &QEmapGraphicsItem::boundingRectChanged, [&] { ++boundsSignals; });
    QObject::connect(&camera, &QEmapGraphicsItem::angleOfViewChanged, [&] { ++angleSignals; });
    camera.setRadius(200);
    EXPECT_EQ(camera.boundingRect(), QRectF(-170, -184, 400, 400));
    camera.setAngleOfView(45);
    EXPECT_EQ(camera.startAngle(), 338);
    camera.setAngleOfView(91);
    EXPECT_EQ(camera.startAngle(), 315);
    EXPECT_EQ(boundsSignals, 1);
    EXPECT_EQ(angleSignals, 2);
}

TEST_F(EmapGraphicsItemTest, ConeCoversItsAngleAndRadiusOnly)
{
    place("video.k1.1", 0, 45, 200);
    const QImage image = grab();
    const QPointF apex(32, 16);
    auto onRay = [&](qreal degrees, qreal distance) {
        // Qt's angles turn counter-clockwise on screen, where y grows downward.
        const qreal a = degrees * M_PI / 180;
        return at(image, apex.x() + distance * std::cos(a), apex.y() - distance * std::sin(a));
    };
    // 45° from 338° reaches 383°: 22° below the axis and 23° above it.
    for (qreal degrees : { 0.0, 20.0, -20.0, 21.5, -20.5 }) {
        const QColor c = onRay(degrees, 150);
        EXPECT_NE(c, Backdrop) << degrees;
        EXPECT_LT(c.blue(), 250) << degrees;
        EXPECT_GT(c.red(), 20) << degrees; // grey laid over the blue backdrop
    }
    for (qreal degrees : { 25.0, -24.5, 90.0, 180.0 })
        EXPECT_EQ(onRay(degrees, 150), Backdrop) << degrees;
    EXPECT_EQ(onRay(0, 210), Backdrop);
    // The gradient fades outward.
    EXPECT_GT(onRay(0, 40).red(), onRay(0, 190).red());

    scene.clear();
    place("video.k1.1", 0, 45, 0);
    const QImage none = grab();
    EXPECT_EQ(at(none, 100, 16), Backdrop);
}

TEST_F(EmapGraphicsItemTest, IconSquareAndShadowFollowTheRotation)
{
    struct Case
    {
        qreal rotation;
        QPointF shadowed; // scene point only the shadow covers
        QPointF bare; // its mirror, which the shadow must not cover
    };
    // The item turns about the icon centre; the shadow offset is chosen so that it still falls
    // below the icon when the item points left.
    const Case cases[] = {
        { 0, QPointF(33, 33), QPointF(-1.5, -1.5) },
        { 90, QPointF(-1.5, 33), QPointF(33, -1.5) },
        { 180, QPointF(33, 33), QPointF(-1.5, -1.5) },
        { 270, QPointF(33, -1.5), QPointF(-1.5, 33) },
    };
    for (const Case& c : cases) {
        scene.clear();
        place("layout.grid4x4c16", c.rotation);
        const QImage image = grab();
        EXPECT_EQ(at(image, 16, 16), QColor(Qt::red)) << c.rotation;
        const QColor shade = at(image, c.shadowed.x(), c.shadowed.y());
        EXPECT_NEAR(shade.red(), 102, 3) << c.rotation;
        EXPECT_NEAR(shade.blue(), 153, 3) << c.rotation;
        EXPECT_EQ(at(image, c.bare.x(), c.bare.y()), Backdrop) << c.rotation;
    }

    // Without an action only the white square shows.
    scene.clear();
    QAssertCapture asserts;
    QEmapGraphicsItem* bare = place("nothing.1");
    EXPECT_EQ(bare->action(), nullptr);
    const QImage image = grab();
    EXPECT_EQ(at(image, 16, 16), QColor(Qt::white));
    EXPECT_EQ(at(image, 33, 33), Backdrop);
    EXPECT_TRUE(bare->toolTip().isEmpty());
}

TEST_F(EmapGraphicsItemTest, LabelShowsThirtyTwoCharactersUprightBelowTheIcon)
{
    auto labelBand = [&](QEmapGraphicsItem* item, const QString& text, qreal rotation) {
        item->action()->setText(text);
        item->setRotation(rotation);
        return grab().copy(0, 300 + 35, 600, 30);
    };
    QEmapGraphicsItem* item = place("layout.grid4x4c16");
    const QString forty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ");
    const QImage shown = labelBand(item, forty, 0);
    EXPECT_EQ(shown, labelBand(item, forty.left(32), 0));
    EXPECT_NE(shown, labelBand(item, forty.left(31), 0));
    EXPECT_NE(shown, labelBand(item, QString(), 0));
    // Wider than its rectangle (-100 to 132), the label is cut at its sides, not drawn past them,
    // also after a short label that fitted.
    labelBand(item, QStringLiteral("C1"), 0);
    const QImage wide = labelBand(item, forty, 0);
    for (int y = 0; y < wide.height(); ++y) {
        for (int x : { 150, 180, 198, 434, 450, 480 })
            ASSERT_EQ(wide.pixelColor(x, y), Backdrop) << x << ", " << y;
    }

    // Turned round, the label is mirrored back: the same text in the same place.
    EXPECT_EQ(labelBand(item, forty, 180), shown);
    // At a quarter turn either way it is not flipped: it runs beside the icon, on the side the
    // item's own "below" turns to (left at 90, right at 270).
    auto inked = [&](const QImage& image, int x0, int x1) {
        int count = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = -100; y < 132; ++y)
                count += at(image, x, y) != Backdrop;
        return count;
    };
    struct Side
    {
        qreal rotation;
        int inkLeft, inkRight;
    };
    for (const Side& side : { Side { 90, 1, 0 }, Side { 270, 0, 1 } }) {
        item->setRotation(side.rotation);
        const QImage image = grab();
        EXPECT_EQ(inked(image, -22, -4) > 20, bool(side.inkLeft)) << side.rotation;
        EXPECT_EQ(inked(image, 36, 54) > 20, bool(side.inkRight)) << side.rotation;
    }
}

TEST_F(EmapGraphicsItemTest, DisabledObjectsAreGreyedButCamerasAreNot)
{
    struct Case
    {
        const char* id;
        bool greyed;
    };
    const Case cases[] = { { "output.off.1", true }, { "output.on.1", false }, { "video.off.1", false },
        { "zone.off.1", true } };
    for (const Case& c : cases) {
        scene.clear();
        QEmapGraphicsItem* item = place(c.id, 0, 50, 0);
        EXPECT_EQ(qobject_cast<QGraphicsColorizeEffect*>(item->graphicsEffect()) != nullptr, c.greyed)
            << c.id;
        const QColor icon = at(grab(), 16, 16);
        if (c.greyed)
            EXPECT_LT(std::abs(icon.red() - icon.green()), 40) << c.id << " " << icon.name().toStdString();
        else
            EXPECT_EQ(icon, QColor(Qt::red)) << c.id;
    }

    // The item follows its action both ways, picture and tool tip included.
    scene.clear();
    QEmapGraphicsItem* output = place("output.on.1");
    EXPECT_EQ(output->toolTip(), QStringLiteral("Object output.on.1"));
    output->action()->setToolTip(QStringLiteral("Siren"));
    output->action()->setEnabled(false);
    EXPECT_NE(output->graphicsEffect(), nullptr);
    EXPECT_EQ(output->toolTip(), QStringLiteral("Siren"));
    output->action()->setIcon(solidIcon(Qt::green));
    output->action()->setEnabled(true);
    EXPECT_EQ(output->graphicsEffect(), nullptr);
    EXPECT_EQ(at(grab(), 16, 16), QColor(Qt::green));

    QEmapGraphicsItem* camera = place("video.on.2");
    camera->action()->setToolTip(QStringLiteral("Gate"));
    EXPECT_TRUE(camera->toolTip().isEmpty());
}

class EmapGraphicsItemMouseTest : public EmapGraphicsItemTest
{
protected:
    void SetUp() override
    {
        EmapGraphicsItemTest::SetUp();
        view.setScene(&scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(600, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint point(qreal x, qreal y) const { return view.mapFromScene(QPointF(x, y)); }
    void press(qreal x, qreal y) { QTest::mousePress(view.viewport(), Qt::LeftButton, {}, point(x, y)); }
    void release(qreal x, qreal y) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, point(x, y)); }
    void doubleClick(qreal x, qreal y)
    {
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, point(x, y));
    }

    QGraphicsView view;
};

TEST_F(EmapGraphicsItemMouseTest, OnlyTheIconSelectsAndMovesOnlyForTheAdministrator)
{
    QEmapGraphicsItem* camera = place("video.k1.1", 0, 50, 200);
    press(16, 16);
    release(16, 16);
    EXPECT_TRUE(camera->isSelected());
    // The label and the cone let go of the item.
    for (const QPointF& p : { QPointF(16, 45), QPointF(150, 16) }) {
        camera->setSelected(true);
        press(p.x(), p.y());
        release(p.x(), p.y());
        EXPECT_FALSE(camera->isSelected()) << p.x() << "," << p.y();
    }

    auto drag = [&] {
        press(16, 16);
        QMouseEvent move(QEvent::MouseMove, point(66, 16), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
        release(66, 16);
    };
    drag();
    EXPECT_EQ(camera->pos(), QPointF(0, 0));
    ASSERT_TRUE(admin.logIn(QString()));
    EXPECT_TRUE(camera->flags() & QGraphicsItem::ItemIsMovable);
    drag();
    EXPECT_EQ(camera->pos(), QPointF(50, 0));
    admin.logOut();
    EXPECT_FALSE(camera->flags() & QGraphicsItem::ItemIsMovable);

    // Made while logged in: movable from the start.
    admin.logIn(QString());
    QEmapGraphicsItem late(&app, "output.1", QPointF(), 0, 50, 0);
    EXPECT_TRUE(late.flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(late.flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_TRUE(late.flags() & QGraphicsItem::ItemSendsGeometryChanges);
}

TEST_F(EmapGraphicsItemMouseTest, DoubleClickShowsTheObjectOrTriggersItsAction)
{
    app.emapManager = &emaps;
    struct Case
    {
        const char* id;
        const char* monitor;
        QString shown; // the action made and triggered for the click; empty: none made
        QString window; // its "window" parameter
        QString ownTrigger;
    };
    const Case cases[] = {
        { "video.k1.1", "deviceChannelInfoView", "ShowChannelInfo.video.k1.1", "deviceChannelInfoView", "" },
        { "video.k1.1", "window.2", "video.k1.1", "window.2", "" },
        { "video.k1.1", "", "video.k1.1", "", "" },
        { "layout.grid4x4c16", "window.1", "layout.grid4x4c16", "window.1", "" },
        { "output.k1.1", "window.1", "", "", "output.k1.1" },
        { "emap.5", "deviceChannelInfoView", "", "", "emap.5" },
        // A zone offers a menu: it shows its linked view, and without an engine it has none.
        { "zone.k1.1", "window.1", "", "", "" },
        { "zone.k1.1", "deviceChannelInfoView", "ShowChannelInfo.zone.k1.1", "deviceChannelInfoView", "" },
    };
    for (const Case& c : cases) {
        scene.clear();
        emaps.monitor = c.monitor;
        place(c.id, 0, 50, 0);
        m_journal = {};
        doubleClick(16, 16);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString label = QString("%1 on %2").arg(c.id, c.monitor);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(m_journal.created.isEmpty()) << label.toStdString();
        } else {
            ASSERT_EQ(m_journal.created, QStringList { c.shown }) << label.toStdString();
            const QContextData& p = m_journal.parameters.first();
            EXPECT_EQ(p.value("view").toString(), QStringLiteral("emap")) << label.toStdString();
            EXPECT_EQ(p.contains("window"), !c.window.isEmpty()) << label.toStdString();
            EXPECT_EQ(p.value("window").toString(), c.window) << label.toStdString();
            EXPECT_EQ(m_journal.triggered, QStringList { c.shown }) << label.toStdString();
        }
        if (!c.ownTrigger.isEmpty()) {
            EXPECT_EQ(m_journal.triggered, QStringList { c.ownTrigger }) << label.toStdString();
        }
    }

    // Outside the icon nothing happens; without an action a double click only logs.
    scene.clear();
    emaps.monitor.clear();
    place("video.k1.1", 0, 50, 200);
    m_journal = {};
    doubleClick(150, 16);
    doubleClick(16, 45);
    EXPECT_TRUE(m_journal.created.isEmpty());
    scene.clear();
    QAssertCapture asserts;
    place("nothing.1");
    doubleClick(16, 16);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_action)"));
    EXPECT_TRUE(m_journal.created.isEmpty());
}

TEST_F(EmapGraphicsItemTest, ContextMenuTakesTheActionsMenuEntries)
{
    QMenu menu;
    QEmapGraphicsItem* zone = place("zone.k1.1");
    ASSERT_TRUE(zone->addMenuActions(&menu));
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList { "Arm", "Disarm" }));
    QMenu other;
    EXPECT_FALSE(place("output.k1.1")->addMenuActions(&other));
    EXPECT_TRUE(other.actions().isEmpty());
}

// The camera item in the real program: the built-in camera picture, found through the search
// path the application object registers, fills the white square.
TEST(EmapGraphicsItemPicture, TheCameraItemShowsTheBuiltInCameraPicture)
{
    initPictures();
    if (!QDir::searchPaths(QStringLiteral("icons")).contains(QStringLiteral(":/icons")))
        QDir::addSearchPath(QStringLiteral("icons"), QStringLiteral(":/icons"));
    QTemporaryDir home;
    QTemporaryDir program;
    QSettingsManager settings;
    settings.init(home.path() + QStringLiteral("/settings"));
    Hux app;
    app.settingsManager = &settings;
    QIconManager icons(program.path());
    icons.init(&app, 0);
    app.iconManager = &icons;
    QActionManager actions;
    actions.init();
    app.actionManager = &actions;
    QAdminManager admin;
    app.adminManager = &admin;
    actions.addFactory("video", QString(), "", "", new QGenericActionFactory<CameraAction>(&app));
    QGraphicsScene scene;
    scene.setSceneRect(Area);
    scene.setBackgroundBrush(Backdrop);
    auto* item = new QEmapGraphicsItem(&app, QStringLiteral("video..live..0..kols.1..2"), QPointF(0, 0), 0, 50, 0);
    scene.addItem(item);
    QImage image(600, 600, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 600, 600), Area);
    }
    const QImage picture = QImage(QStringLiteral(":/icons/video.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(32, 32));
    // Where the picture is opaque the grab shows its pixels; elsewhere the square stays light.
    int opaque = 0;
    int matching = 0;
    int dark = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor want = picture.pixelColor(x, y);
            const QColor got = image.pixelColor(300 + x, 300 + y);
            if (got.lightness() < 160)
                ++dark;
            if (want.alpha() < 255)
                continue;
            ++opaque;
            if (std::abs(got.red() - want.red()) <= 8 && std::abs(got.green() - want.green()) <= 8
                && std::abs(got.blue() - want.blue()) <= 8)
                ++matching;
        }
    }
    EXPECT_GT(opaque, 200) << "the camera picture covers a good part of its square";
    EXPECT_GE(matching, opaque * 95 / 100) << matching << " of " << opaque;
    EXPECT_GT(dark, 100) << "not only a white square";
}

// The item keeps what it draws as pictures (icon square with shadow and picture, cone, label): after
// every change its grab is that of an item made in the new state, and differs from the old one.
TEST_F(EmapGraphicsItemTest, KeptPicturesAreMadeAgainOnEveryChange)
{
    const QString forty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ");
    // Whether any pixel of a scene rectangle differs from the backdrop.
    auto inked = [](const QImage& image, const QRectF& area) {
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            for (int x = int(area.left()); x < int(area.right()); ++x)
                if (at(image, x, y) != Backdrop)
                    return true;
        return false;
    };
    struct Change
    {
        const char* what;
        std::function<void(QEmapGraphicsItem*)> apply;
        std::function<bool(const QImage&)> shows; // what the grab after it must show
    };
    const Change changes[] = {
        { "text", [](QEmapGraphicsItem* i) { i->action()->setText(QStringLiteral("Gate 7")); },
            [&](const QImage& g) { return !inked(g, QRectF(-40, 38, 25, 14)) && inked(g, QRectF(0, 38, 32, 14)); } },
        { "long text", [&](QEmapGraphicsItem* i) { i->action()->setText(forty); },
            [&](const QImage& g) { return inked(g, QRectF(-98, 38, 20, 14)) && !inked(g, QRectF(-120, 38, 19, 14)); } },
        { "icon", [](QEmapGraphicsItem* i) { i->action()->setIcon(solidIcon(Qt::green)); },
            [](const QImage& g) { return at(g, 16, 16) == QColor(Qt::green); } },
        { "turned round", [](QEmapGraphicsItem* i) { i->setRotation(180); },
            [&](const QImage& g) { return inked(g, QRectF(-100, 14, 4, 4)) && !inked(g, QRectF(130, 14, 4, 4)); } },
        { "turned a little", [](QEmapGraphicsItem* i) { i->setRotation(37); },
            [&](const QImage& g) { return !inked(g, QRectF(180, 14, 4, 4)); } },
        { "radius", [](QEmapGraphicsItem* i) { i->setRadius(120); },
            [&](const QImage& g) { return !inked(g, QRectF(180, 14, 4, 4)) && inked(g, QRectF(140, 14, 4, 4)); } },
        { "angle", [](QEmapGraphicsItem* i) { i->setAngleOfView(90); },
            [&](const QImage& g) {
                return inked(g, QRectF(32 + 150 * std::cos(0.7) - 2, 16 - 150 * std::sin(0.7) - 2, 4, 4));
            } },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        scene.clear();
        QEmapGraphicsItem* kept = place("video.k1.1", 0, 50, 200);
        const QImage before = grab();
        c.apply(kept);
        const QImage after = grab();
        EXPECT_NE(after, before);
        EXPECT_FALSE(c.shows(before));
        EXPECT_TRUE(c.shows(after));

        scene.clear();
        QPixmapCache::clear();
        QEmapGraphicsItem* made = place("video.k1.1", 0, 50, 200);
        c.apply(made);
        EXPECT_EQ(grab(), after);
    }
}

// The label pictures share pages and one scratch picture: with the pages partly filled by a crowd
// of other labels, labels long and short made one after the other in one item each show exactly as
// the label of an item made in that state, whose picture lands elsewhere on the pages.
TEST_F(EmapGraphicsItemTest, LabelsOnSharedPagesShowAsMadeAlone)
{
    const QString forty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ");
    QGraphicsScene crowd;
    for (int i = 0; i < 150; ++i) {
        auto* other = new QEmapGraphicsItem(&app, QStringLiteral("output.c%1").arg(i), QPointF(0, 60 * i), i, 50, 0);
        other->action()->setText(forty.left(1 + i % 40));
        crowd.addItem(other);
    }
    QImage crowded(600, 9000, QImage::Format_ARGB32);
    QPainter painter(&crowded);
    crowd.render(&painter, QRectF(0, 0, 600, 9000), QRectF(-300, -50, 600, 9000));
    painter.end();

    struct Shown
    {
        QString text;
        qreal rotation;
    };
    std::vector<Shown> states;
    for (int i = 0; i < 24; ++i)
        states.push_back({ forty.mid(i % 5, 1 + (i * 7) % 34), qreal(i % 3 == 0 ? 0 : i % 3 == 1 ? 37 : 200) });
    // Glyphs past their line: an accented capital and a descender, and marks stacked high over a
    // letter (past the scratch picture's top); each label after them starts on a clear picture.
    states.push_back({ QStringLiteral("\u01FAgjy"), 37 });
    states.push_back({ QStringLiteral("C1"), 0 });
    states.push_back({ QStringLiteral("A\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301 v\u0323\u0323\u0323\u0323"), 0 });
    states.push_back({ QStringLiteral("C1"), 0 });
    std::vector<QImage> grabs;
    QEmapGraphicsItem* item = place("output.k1.1");
    for (const Shown& state : states) {
        item->action()->setText(state.text);
        item->setRotation(state.rotation);
        grabs.push_back(grab());
    }
    for (size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(states[i].text.toStdString() + " at " + std::to_string(states[i].rotation));
        scene.clear();
        QEmapGraphicsItem* made = place("output.k1.1", states[i].rotation);
        made->action()->setText(states[i].text);
        EXPECT_EQ(grab(), grabs[i]);
        if (i > 0) {
            EXPECT_NE(grabs[i], grabs[i - 1]);
        }
    }
    // The same label before and after the ones reaching past their line: nothing of theirs stayed.
    const size_t last = states.size() - 1;
    EXPECT_EQ(grabs[last - 2], grabs[last]);
}

// The icon square and a narrow cone are kept already turned for their transformation to the
// device: its turn, its scale and the fraction of a pixel the item lies off the device's pixels.
// Through a run of such changes each grab is that of an item made afresh in that state (the picture
// cache emptied first), and no two neighbouring states look alike.
TEST_F(EmapGraphicsItemTest, TurnedPicturesFollowTheTurnTheScaleAndTheFractionOfAPixel)
{
    struct State
    {
        QPointF position;
        qreal rotation;
        qreal scale;
        int angle;
        qreal radius;
    };
    const State states[] = {
        { { 0, 0 }, 37, 1, 50, 60 },
        { { 0.5, 0 }, 37, 1, 50, 60 },
        { { 0.5, 0.25 }, 37, 1, 50, 60 },
        { { 0.5, 0.25 }, 38, 1, 50, 60 },
        { { 0.5, 0.25 }, 38.5, 1, 50, 60 },
        { { 0.5, 0.25 }, 38.5, 1, 50, 50 },
        { { 0.5, 0.25 }, 38.5, 1, 40, 50 },
        { { 0.5, 0.25 }, 38.5, 1, 300, 30 },
        { { 0.5, 0.25 }, 38.5, 1, 360, 30 },
        { { 0.5, 0.25 }, 38.5, 1, 40, 50 },
        { { 0.5, 0.25 }, 38.5, 1.5, 40, 50 },
        { { 3, 2 }, 38.5, 1.5, 40, 50 },
        { { 3, 2 }, 200, 1, 40, 50 },
        { { 0, 0 }, 37, 1, 50, 60 },
    };
    QEmapGraphicsItem* item = place("video.k1.1", 0, 50, 60);
    std::vector<QImage> grabs;
    for (const State& state : states) {
        item->setPos(state.position);
        item->setRotation(state.rotation);
        item->setAngleOfView(state.angle);
        item->setRadius(state.radius);
        grabs.push_back(grab(state.scale));
    }
    EXPECT_EQ(grabs.front(), grabs.back()) << "back where it started";
    for (size_t i = 0; i < std::size(states); ++i) {
        const State& state = states[i];
        SCOPED_TRACE(i);
        scene.clear();
        QPixmapCache::clear();
        QEmapGraphicsItem* made = place("video.k1.1", state.rotation, state.angle, state.radius);
        made->setPos(state.position);
        EXPECT_EQ(grab(state.scale), grabs[i]);
        if (i > 0 && i + 1 < std::size(states)) {
            EXPECT_NE(grabs[i], grabs[i - 1]);
        }
    }
}

// The turned pictures live in the application's picture cache, which may let them go at any time,
// and the handles to them are let go at once past a limit: either way an item still shows as one
// made afresh.
TEST_F(EmapGraphicsItemTest, TurnedPicturesAreMadeAgainWhenTheCacheLetsThemGo)
{
    QEmapGraphicsItem* item = place("video.k1.1", 37, 50, 60);
    const QImage shown = grab();
    QPixmapCache::clear();
    EXPECT_EQ(grab(), shown) << "made again after the cache was emptied";

    // Past the limit: two turned pictures (square and cone) at each of 4200 turns.
    QImage corner(64, 64, QImage::Format_ARGB32);
    QPainter painter(&corner);
    for (int i = 0; i < 4200; ++i) {
        item->setRotation(i / 100.0);
        scene.render(&painter, QRectF(0, 0, 64, 64), QRectF(-16, -16, 64, 64));
    }
    painter.end();
    item->setRotation(37);
    EXPECT_EQ(grab(), shown);
    scene.clear();
    QPixmapCache::clear();
    place("video.k1.1", 37, 50, 60);
    EXPECT_EQ(grab(), shown);
}

TEST_F(EmapGraphicsItemTest, KeptPicturesFollowTheFontAndTheDeviceScale)
{
    place("video.k1.1", 0, 50, 200);
    const QImage plain = grab();
    const QFont large(QStringLiteral("DejaVu Sans"), 16);
    const QImage inLarge = grab(1, &large);
    EXPECT_NE(inLarge, plain);
    // The label's band only: a larger font inks further out.
    auto bandInk = [](const QImage& image) {
        int count = 0;
        for (int y = 336; y < 354; ++y)
            for (int x = 200; x < 432; ++x)
                count += image.pixelColor(x, y) != Backdrop;
        return count;
    };
    EXPECT_GT(bandInk(inLarge), bandInk(plain));
    EXPECT_EQ(grab(), plain) << "back in the first font";

    // Each scale gets pictures of its own (above twice the size the item draws straight): a
    // zoomed grab after one at scale 1 is that of an item never drawn before.
    for (qreal scale : { 1.5, 2.0, 3.0 }) {
        SCOPED_TRACE(scale);
        grab();
        const QImage zoomed = grab(scale);
        EXPECT_EQ(zoomed.pixelColor(int(316 * scale), int(316 * scale)), QColor(Qt::red));
        EXPECT_NEAR(zoomed.pixelColor(int(333.5 * scale), int(333.5 * scale)).red(), 102, 3);
        scene.clear();
        QPixmapCache::clear();
        place("video.k1.1", 0, 50, 200);
        EXPECT_EQ(grab(scale), zoomed);
    }
}

TEST_F(EmapGraphicsItemTest, ARealPictureShowsInTheIconSquareTurnedWithTheItem)
{
    // A 48 x 48 PNG of four coloured quarters, as the icon manager's pictures are files.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage quarters(48, 48, QImage::Format_ARGB32);
    const QColor topLeft(Qt::red), topRight(Qt::green), bottomLeft(Qt::yellow), bottomRight(Qt::magenta);
    {
        QPainter painter(&quarters);
        painter.fillRect(0, 0, 24, 24, topLeft);
        painter.fillRect(24, 0, 24, 24, topRight);
        painter.fillRect(0, 24, 24, 24, bottomLeft);
        painter.fillRect(24, 24, 24, 24, bottomRight);
    }
    const QString file = dir.filePath(QStringLiteral("quarters.png"));
    ASSERT_TRUE(quarters.save(file));

    QEmapGraphicsItem* item = place("output.k1.1");
    grab();
    item->action()->setIcon(QIcon(file));
    struct Case
    {
        qreal rotation;
        QColor at8x8, at24x8, at8x24, at24x24;
    };
    // Turned by a quarter clockwise about the icon centre, the top-left quarter goes top right.
    const Case cases[] = { { 0, topLeft, topRight, bottomLeft, bottomRight },
        { 90, bottomLeft, topLeft, bottomRight, topRight }, { 180, bottomRight, bottomLeft, topRight, topLeft } };
    for (const Case& c : cases) {
        item->setRotation(c.rotation);
        const QImage image = grab();
        EXPECT_EQ(at(image, 8, 8), c.at8x8) << c.rotation;
        EXPECT_EQ(at(image, 24, 8), c.at24x8) << c.rotation;
        EXPECT_EQ(at(image, 8, 24), c.at8x24) << c.rotation;
        EXPECT_EQ(at(image, 24, 24), c.at24x24) << c.rotation;
    }
}

TEST_F(EmapGraphicsItemTest, SelectionFrameShowsOnlyWhileSelected)
{
    QEmapGraphicsItem* item = place("layout.grid4x4c16");
    EXPECT_EQ(at(grab(), 16, -0.5), Backdrop);
    item->setSelected(true);
    QImage image = grab();
    EXPECT_EQ(at(image, 16, -0.5), QColor(255, 77, 77));
    EXPECT_EQ(at(image, -0.5, 16), QColor(255, 77, 77));
    // The picture and its shadow still lie over the frame.
    EXPECT_EQ(at(image, 16, 16), QColor(Qt::red));
    EXPECT_NEAR(at(image, 33, 33).red(), 102, 3);
    item->setSelected(false);
    image = grab();
    EXPECT_EQ(at(image, 16, -0.5), Backdrop);
    EXPECT_EQ(at(image, 16, 16), QColor(Qt::red));
}

} // namespace
