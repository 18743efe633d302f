// The door layer over a display stand-in whose layout is the real layout settings, with the engine's
// real door objects; the GUI thread and the video thread are fake clocks driven by the test.
#include "nullgridlayoutmanager.h"
#include "qvideolayerdoors.h"

#include "doorkit.h"
#include "qdoorvideoaction.h"
#include "qhuxplugindoorcontrol.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "layouts/qgriddata.h"
#include "layouts/qgridlayoutsettings.h"
#include "video/qvideodisplaygridlayout.h"
#include "videotestdisplay.h"

#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>

using namespace doorkit;

namespace {

const QString kCamera = QStringLiteral("video..live..0..acs..0");

// Notes every draw and fill: "t<texture> x,y wxh opacity" and "fill x,y wxh r,g,b,a"; textures keep
// their last picture, and the log knows which of them still live.
class DrawLog : public VideoRendererGlInterface
{
public:
    class Texture : public VideoRendererTextureRGBInterface
    {
    public:
        Texture(DrawLog* log, int id, const QSize& size)
            : m_log(log)
            , m_id(id)
            , m_size(size)
        {
            m_log->live[id] = this;
        }
        ~Texture() override { m_log->live.erase(m_id); }
        bool draw(const QPointF&, double) override { return false; }
        bool draw(const QPoint&, double) override { return false; }
        bool draw(const QRectF&, double) override { return false; }
        bool draw(const QRect& rect, double opacity) override
        {
            m_log->draws << QStringLiteral("t%1 %2,%3 %4x%5 %6")
                                .arg(m_id).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).arg(opacity);
            return true;
        }
        bool draw(const QPoint&, const QSize&, double) override { return false; }
        QSize textureSize() const override { return m_size; }
        QSize size() const override { return m_size; }
        bool update(const QImage& image) override
        {
            picture = image;
            ++uploads;
            return true;
        }
        bool update(const uchar*, int, const QSize&) override { return false; }
        QImage picture;
        int uploads = 0;

    private:
        DrawLog* m_log;
        int m_id;
        QSize m_size;
    };

    bool supportsOwnThread() const override { return true; }
    void initialize() override { }
    void release() override { }
    VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) override
    {
        return new Texture(this, made++, QSize(cx, cy));
    }
    VideoRendererTextureYUVInterface* createTextureYUV(int, int) override { return nullptr; }
    VideoRendererTextureYUVInterface* createFisheyeTexture(const QSize&, bool, const QPointF&, double, double) override
    {
        return nullptr;
    }
    VideoRendererTextureYUVInterface* createFisheyePTZTexture(const QSize&, bool, const QPointF&, double, double) override
    {
        return nullptr;
    }
    bool isDesktopOpenGL() const override { return true; }
    bool shadersSupported() const override { return true; }
    void clear(const QColor&) override { }
    void drawLine(const QPointF&, const QPointF&, const QColor&, float) override { }
    void drawLine(const QPoint&, const QPoint&, const QColor&, float) override { }
    void fillRect(const QRectF&, const QColor&) override { }
    void fillRect(const QRect& r, const QColor& c) override
    {
        draws << QStringLiteral("fill %1,%2 %3x%4 %5,%6,%7,%8")
                     .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                     .arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    }
    void fillTriangles(const QVector<QPointF>&, const QColor&) override { }
    void drawPolylineScaled(const qint16*, int, const QColor&, const QRect&) override { }
    void drawPolyline(const QVector<QPointF>&, const QColor&, float, bool) override { }
    void drawRect(const QRectF&, const QColor&) override { }
    void drawRect(const QRect&, const QColor&) override { }
    void drawCalibration(const QMatrix4x4&, const QPointF&) override { }
    void setPoints(const QVector<QPointF>&) override { }
    void drawPoints(const QColor&) override { }
    int scale() const override { return 1; }
    QSize size() const override { return QSize(1920, 1080); }
    void resize(const QSize&, int) override { }
    void present() override { }
    QOpenGLContext* context() const override { return nullptr; }
    QString description() override { return QString(); }

    // The texture a "t<id> ..." entry drew, while it lives.
    Texture* drawn(const QString& entry) const
    {
        const auto it = live.find(entry.section(' ', 0, 0).mid(1).toInt());
        return entry.startsWith('t') && it != live.end() ? it->second : nullptr;
    }

    QStringList draws;
    int made = 0;
    std::map<int, Texture*> live;
};

// Areas flagged "video" count as showing video.
class DoorDisplay : public TestDisplay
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

// Knows the layouts the test gives it; everything else is empty.
class Layouts : public NullGridLayoutManager
{
public:
    bool isEditableLayout(const QString& id) override { return isLayout(id); }
    bool isLayout(const QString& id) override { return known.contains(id); }
    QString addLayout(const QString&, const QString&, const QString&, int, const QString&) override { return {}; }
    bool contains(const QString& id) override { return isLayout(id); }
    QString rootGroupId() override { return QString(); }
    QGridLayoutSettings* layoutSettings(const QString& id) override { return known.value(id); }
    QGridLayoutSettings* layoutSettingsObject(const QString& id) override { return known.value(id); }
    QHash<QString, QGridLayoutSettings*> known;
};

class DoorLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bench.hux.guiScheduler = &gui;
        bench.hux.layoutManager = &layouts;
        bench.hux.currentItem.setDevice(QStringLiteral("acs"));
        plugin.initialize(QString(), &bench.hux);
        display.renderer = &renderer;
        display.layout = &oneCellLayout;
        bench.link(0, kCamera);
        bench.link(1, kCamera);
        for (int n : { 0, 1 })
            bench.provide(n);
        gui.runPending();
    }
    void TearDown() override
    {
        if (layer)
            stopLayer();
    }
    void showCells(const QList<QRect>& rects, const QString& name = kCamera)
    {
        display.areas.clear();
        for (const QRect& r : rects) {
            TestDisplay::Area area;
            area.rect = r;
            area.name = name;
            area.video = true;
            display.areas << area;
        }
    }
    void startLayer()
    {
        layer = std::make_unique<QVideoLayerDoors>(&bench.hux, &widget, &display);
        layer->setDragRunner([this](QDrag* drag) {
            drags << drag->mimeData()->text();
            if (duringDrag)
                duringDrag();
            delete drag;
        });
        layer->start(&video);
        QMutexLocker lock(display.mutex());
        layer->areasChanged();
    }
    void stopLayer()
    {
        {
            QMutexLocker lock(display.mutex());
            layer->stop();
        }
        layer.reset();
    }
    QStringList rects(int area)
    {
        QStringList out;
        for (QDoorVideoAction* item : layer->items(area)) {
            const QRect r = item->rect();
            out << (r.isNull() ? QStringLiteral("null")
                               : QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
        }
        return out;
    }
    bool send(QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(type, pos, button, button, Qt::NoModifier);
        return layer->handleEvent(&event);
    }
    bool dragTo(QEvent::Type type, const QPoint& pos, const QString& text)
    {
        QMimeData data;
        data.setText(text);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            return layer->handleEvent(&event);
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent event(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            return layer->handleEvent(&event);
        }
        QDropEvent event(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        return layer->handleEvent(&event);
    }
    QStringList render()
    {
        renderer.draws.clear();
        QMutexLocker lock(display.mutex());
        layer->render();
        return renderer.draws;
    }
    // The door, key and bell icons a group shows in a picture, its g x g squares from at: the icon
    // whose colour is at each square's centre (the key overlaps the door by s = g / 20), "?" for none;
    // then "title" when the group's lower half holds any drawing. g 0: the picture is the group's.
    QStringList shown(const DrawLog::Texture* texture, const QPoint& at = QPoint(), int g = 0)
    {
        if (!texture || texture->picture.isNull())
            return { "no picture" };
        const QImage& picture = texture->picture;
        if (g == 0)
            g = picture.height() / 2;
        const int s = int(g * 0.05);
        QStringList out;
        for (const int left : { 0, g - s, 2 * g }) {
            const QColor colour = picture.pixelColor(at + QPoint(left + g / 2, g / 2));
            QString name = QStringLiteral("?");
            for (const char* icon : { "door_green", "door_red", "door_yellow", "door_gray", "key_gray", "key_green",
                     "key_yellow", "key_red", "bell_gray", "bell_red" }) {
                const QColor expected = bench.hux.iconManager.pixmap(icon).toImage().pixelColor(0, 0);
                if (std::abs(colour.red() - expected.red()) <= 2 && std::abs(colour.green() - expected.green()) <= 2
                    && std::abs(colour.blue() - expected.blue()) <= 2 && std::abs(colour.alpha() - 204) <= 1)
                    name = icon;
            }
            out << name;
        }
        bool title = false;
        for (int y = g; y < 2 * g && !title; ++y)
            for (int x = 0; x < 3 * g && !title; ++x)
                title = picture.pixelColor(at + QPoint(x, y)).alpha() > 0;
        if (title)
            out << QStringLiteral("title");
        return out;
    }
    // Draws without their texture ids.
    static QStringList places(QStringList draws)
    {
        return draws.replaceInStrings(QRegularExpression("^t\\d+ "), "");
    }
    // The pictures the last render drew, in drawing order.
    std::vector<DrawLog::Texture*> drawnPictures() const
    {
        std::vector<DrawLog::Texture*> out;
        for (const QString& entry : renderer.draws)
            if (DrawLog::Texture* texture = renderer.drawn(entry))
                out.push_back(texture);
        return out;
    }
    int uploads() const
    {
        int n = 0;
        for (const auto& texture : renderer.live)
            n += texture.second->uploads;
        return n;
    }

    DoorBench bench;
    QFakeClockScheduler gui;
    QFakeClockScheduler video;
    Layouts layouts;
    QHuxPluginDoorControl plugin;
    DrawLog renderer;
    DoorDisplay display;
    QGridLayoutSettings oneCell { &bench.hux, QStringLiteral("layout.one"), nullptr };
    QVideoDisplayGridLayout oneCellLayout { &oneCell };
    QWidget widget;
    std::unique_ptr<QVideoLayerDoors> layer;
    QStringList drags;
    std::function<void()> duringDrag;
};

} // namespace

TEST_F(DoorLayerTest, GroupsTakeTheirSizeFromTheCellAndStackUpwardsInTheLowerRightCorner)
{
    struct Case
    {
        QSize cell;
        QStringList rects; // door 0, door 1
    };
    const Case cases[] = {
        { { 209, 150 }, { "null", "null" } }, // g 9
        { { 210, 149 }, { "null", "null" } },
        // g 10, mx 8, my 4: right 201, tops 149 - 24 and 149 - 44.
        { { 210, 150 }, { "171,125 30x20", "171,105 30x20" } },
        // g 38, mx 27, my 16.
        { { 800, 600 }, { "658,507 114x76", "658,431 114x76" } },
        // g 64 from 1344 x 960 on.
        { { 1344, 960 }, { "1106,806 192x128", "1106,678 192x128" } },
        { { 1920, 1080 }, { "1663,923 192x128", "1663,795 192x128" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.cell.width()).arg(c.cell.height()).toStdString());
        showCells({ QRect(QPoint(0, 0), c.cell) });
        startLayer();
        EXPECT_EQ(rects(0), c.rects);
        stopLayer();
    }
    EXPECT_EQ(QVideoLayerDoors::iconSide(1344, 960), 64);
    EXPECT_EQ(QVideoLayerDoors::iconSide(1343, 2000), 63);

    // A resize moves the groups with the cell.
    showCells({ QRect(0, 0, 800, 600) });
    startLayer();
    display.areas[0].rect = QRect(100, 50, 1344, 960);
    {
        QMutexLocker lock(display.mutex());
        layer->resized();
    }
    EXPECT_EQ(rects(0)[0].section(' ', 1), "192x128");
}

TEST_F(DoorLayerTest, EachGroupDrawsItsStateIconsAndTitleAndUploadsOnlyChanges)
{
    showCells({ QRect(0, 0, 800, 600) });
    startLayer();
    ASSERT_EQ(layer->items(0).size(), 2);
    // The two stacked groups (3g x 2g each, g 38) are one picture drawn pixel for pixel at full
    // opacity: the icons in it carry their own 0.8. Door 0 is the lower.
    EXPECT_EQ(render(), QStringList({ "t0 658,431 114x152 1" }));
    ASSERT_EQ(drawnPictures().size(), 1u);
    EXPECT_EQ(drawnPictures()[0]->size(), QSize(114, 152));
    const QPoint first(0, 76);
    const QPoint second(0, 0);
    EXPECT_EQ(shown(drawnPictures()[0], first, 38), QStringList({ "door_gray", "key_gray", "bell_gray", "title" }));
    EXPECT_EQ(shown(drawnPictures()[0], second, 38), QStringList({ "door_gray", "key_gray", "bell_gray", "title" }));

    const QIfPtr<QDoor> door = bench.door(0);
    struct Case
    {
        int alarm, physical, access, mode;
        const char* door;
        const char* key;
        const char* bell;
    };
    const Case cases[] = {
        { 10, 20, 47, 0, "door_gray", "key_gray", "bell_gray" },
        { 11, 21, 47, 1, "door_red", "key_gray", "bell_red" }, // forced open whatever the physical state
        { 12, 22, 42, 1, "door_yellow", "key_yellow", "bell_red" },
        { 10, 21, 43, 3, "door_green", "key_red", "bell_gray" },
        { 10, 21, 40, 3, "door_green", "key_green", "bell_gray" },
        { 10, 23, 41, 2, "door_gray", "key_gray", "bell_red" },
        // Codes outside every range, as a peer may post them: the gray icons, and the bell of an alarm.
        { 99, 99, 99, 99, "door_gray", "key_gray", "bell_red" },
        { -1, -5, 1000, -3, "door_gray", "key_gray", "bell_red" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("a%1 p%2 l%3 m%4").arg(c.alarm).arg(c.physical).arg(c.access).arg(c.mode).toStdString());
        door->setAlarmState(c.alarm);
        door->setPhysicalState(c.physical);
        door->setLastAccessState(c.access);
        door->setMode(c.mode);
        render();
        const std::vector<DrawLog::Texture*> pictures = drawnPictures();
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(shown(pictures[0], first, 38), QStringList({ c.door, c.key, c.bell, "title" }));
        // The other door stays as it was.
        EXPECT_EQ(shown(pictures[0], second, 38), QStringList({ "door_gray", "key_gray", "bell_gray", "title" }));
    }
    const int made = renderer.made;
    const int uploaded = uploads();
    render();
    render();
    EXPECT_EQ(renderer.made, made);
    EXPECT_EQ(uploads(), uploaded);
}

// The display draws a tick only when a layer asks: the groups ask when a door's state, a group's
// place or the dragged rectangle would show otherwise, and not on the ticks in between.
TEST_F(DoorLayerTest, ATickIsAskedForOnlyWhenAGroupOrTheDragWouldLookOtherwise)
{
    showCells({ QRect(0, 0, 800, 600) });
    startLayer();
    const auto asks = [&] {
        QMutexLocker lock(display.mutex());
        return layer->wantsRedraw();
    };
    EXPECT_TRUE(asks()) << "the first groups";
    render();
    const QIfPtr<QDoor> door = bench.door(0);
    struct Step
    {
        const char* what;
        std::function<void()> make;
        bool asks;
    };
    const Step steps[] = {
        { "nothing new", [] {}, false },
        { "forced open", [&] { door->setAlarmState(11); }, true },
        { "the same state again", [&] { door->setAlarmState(11); }, false },
        { "closed, its key green", [&] {
             door->setAlarmState(10);
             door->setPhysicalState(21);
             door->setLastAccessState(40);
             door->setMode(3);
         }, true },
        { "a larger cell", [&] {
             QMutexLocker lock(display.mutex());
             display.areas[0].rect = QRect(0, 0, 1280, 960);
             layer->resized();
         }, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.make();
        EXPECT_EQ(asks(), step.asks);
        render();
        EXPECT_FALSE(asks()) << "drawn";
    }

    // The administrator's drag: each move of the rectangle asks, a move to where it is does not.
    logInAdmin(bench.hux.adminManager);
    QList<bool> moves;
    duringDrag = [&] {
        const QString text = drags.last();
        dragTo(QEvent::DragEnter, QPoint(300, 300), text);
        for (const QPoint& p : { QPoint(300, 300), QPoint(300, 300), QPoint(10, 10) }) {
            dragTo(QEvent::DragMove, p, text);
            moves << asks();
            render();
        }
        QDragLeaveEvent leave;
        layer->handleEvent(&leave);
        moves << asks();
    };
    EXPECT_TRUE(send(QEvent::MouseButtonPress, layer->items(0)[0]->rect().center()));
    gui.advance(QVideoLayerDoors::ClickMsec);
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(moves, QList<bool>({ true, false, true, true }));
}

TEST_F(DoorLayerTest, AGroupKeepsAPicturePerSetOfIconsUntilItsSizeChanges)
{
    // Door 0 placed far from door 1's corner: each group is drawn on its own.
    oneCell.setParam(doorName(0), QPointF(0.1, 0.1));
    showCells({ QRect(0, 0, 800, 600) });
    startLayer();
    EXPECT_EQ(render(), QStringList({ "t0 80,60 114x76 1", "t1 658,431 114x76 1" }));
    const QIfPtr<QDoor> door = bench.door(0);
    auto setForced = [&](bool forced) {
        door->setAlarmState(forced ? 11 : 10);
        door->setPhysicalState(forced ? 21 : 20);
    };
    ASSERT_EQ(renderer.made, 2);

    // Blinking switches between two kept pictures: one more made and uploaded once, none after.
    std::vector<const DrawLog::Texture*> blinked;
    for (int i = 0; i < 6; ++i) {
        setForced(i % 2 == 0);
        render();
        blinked.push_back(drawnPictures().at(0));
    }
    EXPECT_EQ(renderer.made, 3);
    EXPECT_EQ(uploads(), 3);
    EXPECT_NE(blinked[0], blinked[1]);
    for (size_t i = 2; i < blinked.size(); ++i)
        EXPECT_EQ(blinked[i], blinked[i % 2]) << i;
    EXPECT_EQ(shown(blinked[0]).value(0), "door_red");
    EXPECT_EQ(shown(blinked[1]).value(0), "door_gray");

    // More sets of icons than a group keeps: the least recently drawn goes and is made again when
    // needed; door 1's picture is never touched.
    const DrawLog::Texture* other = drawnPictures().at(1);
    struct Icons
    {
        int access, mode;
        bool forced;
        int made; // pictures made by this render
    };
    const Icons steps[] = {
        { 43, 1, false, 1 }, // key_red: kept with closed and forced
        { 42, 1, false, 1 }, // key_yellow: four kept
        { 40, 3, false, 1 }, // key_green: forced, the oldest, goes
        { 47, 1, false, 0 }, // closed is still kept
        { 47, 1, true, 1 }, // forced again; key_red goes
        { 42, 1, false, 0 },
        { 43, 1, false, 1 },
    };
    for (const Icons& step : steps) {
        SCOPED_TRACE(QString("l%1 m%2 %3").arg(step.access).arg(step.mode).arg(step.forced).toStdString());
        door->setLastAccessState(step.access);
        door->setMode(step.mode);
        setForced(step.forced);
        const int made = renderer.made;
        render();
        EXPECT_EQ(renderer.made - made, step.made);
        EXPECT_LE(int(renderer.live.size()), QDoorPictures::Max + 1);
        EXPECT_EQ(drawnPictures().at(1), other);
    }
    EXPECT_EQ(int(renderer.live.size()), QDoorPictures::Max + 1);
    EXPECT_EQ(shown(drawnPictures().at(0)), QStringList({ "door_gray", "key_red", "bell_gray", "title" }));

    // A cell that only moves keeps g and the pictures; a new size drops them all, and the next
    // render draws new ones of the new g.
    const std::vector<DrawLog::Texture*> kept = drawnPictures();
    const int made = renderer.made;
    display.areas[0].rect = QRect(100, 50, 800, 600);
    {
        QMutexLocker lock(display.mutex());
        layer->resized();
    }
    EXPECT_EQ(places(render()), QStringList({ "180,110 114x76 1", "758,481 114x76 1" }));
    EXPECT_EQ(drawnPictures(), kept);
    EXPECT_EQ(renderer.made, made);
    display.areas[0].rect = QRect(0, 0, 1344, 960);
    {
        QMutexLocker lock(display.mutex());
        layer->resized();
    }
    EXPECT_TRUE(renderer.live.empty());
    // (At the places relative to the cell that the first layout gave them.)
    EXPECT_EQ(places(render()), QStringList({ "134,96 192x128 1", "1105,689 192x128 1" }));
    EXPECT_EQ(renderer.made, made + 2);
    ASSERT_EQ(drawnPictures().size(), 2u);
    EXPECT_EQ(drawnPictures()[0]->size(), QSize(192, 128));
    EXPECT_EQ(shown(drawnPictures()[0]), QStringList({ "door_gray", "key_red", "bell_gray", "title" }));

    // Too small a cell: no group, nothing drawn, nothing kept.
    display.areas[0].rect = QRect(0, 0, 200, 140);
    {
        QMutexLocker lock(display.mutex());
        layer->resized();
    }
    EXPECT_TRUE(render().isEmpty());
    EXPECT_TRUE(renderer.live.empty());
}

TEST_F(DoorLayerTest, TheGroupsOfACellCloseTogetherAreOnePictureKeptPerStateAndPlace)
{
    // Door 1 stays in its corner, 658,431 114x76; door 0's stored place decides.
    struct Case
    {
        QVariant place; // door 0's
        QStringList draws;
    };
    const Case cases[] = {
        { QVariant(), { "658,431 114x152 1" } }, // stacked in the corner: one picture
        { QPointF(0.68, 0.72), { "544,431 228x77 1" } }, // beside door 1, a pixel lower: still one
        { QPointF(0.1, 0.1), { "80,60 114x76 1", "658,431 114x76 1" } }, // apart: each its own
        { QPointF(0.68, 0.5), { "544,300 114x76 1", "658,431 114x76 1" } }, // the box over twice theirs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place.toString().toStdString());
        oneCell.setParam(doorName(0), c.place);
        showCells({ QRect(0, 0, 800, 600) });
        startLayer();
        const QStringList draws = places(render());
        EXPECT_EQ(draws, c.draws);
        // Each picture drawn pixel for pixel.
        const std::vector<DrawLog::Texture*> pictures = drawnPictures();
        ASSERT_EQ(pictures.size(), size_t(draws.size()));
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(QStringLiteral("%1x%2").arg(pictures[i]->size().width()).arg(pictures[i]->size().height()),
                draws[int(i)].section(' ', 1, 1));
        stopLayer();
        EXPECT_TRUE(renderer.live.empty()) << "the layer's pictures go with it";
    }

    // Stacked: door 0 blinking switches between two pictures of the pair; door 1's change makes a
    // new one that shows both; nothing is uploaded for a picture that comes back.
    oneCell.setParam(doorName(0), QVariant());
    showCells({ QRect(0, 0, 800, 600) });
    startLayer();
    const QIfPtr<QDoor> door = bench.door(0);
    const int made = renderer.made;
    std::vector<const DrawLog::Texture*> blinked;
    for (int i = 0; i < 6; ++i) {
        door->setAlarmState(i % 2 ? 10 : 11);
        render();
        ASSERT_EQ(drawnPictures().size(), 1u);
        blinked.push_back(drawnPictures()[0]);
    }
    EXPECT_EQ(renderer.made - made, 2);
    EXPECT_EQ(uploads(), 2);
    EXPECT_NE(blinked[0], blinked[1]);
    for (size_t i = 2; i < blinked.size(); ++i)
        EXPECT_EQ(blinked[i], blinked[i % 2]) << i;
    EXPECT_EQ(shown(blinked[0], QPoint(0, 76), 38), QStringList({ "door_red", "key_gray", "bell_red", "title" }));
    EXPECT_EQ(shown(blinked[1], QPoint(0, 76), 38), QStringList({ "door_gray", "key_gray", "bell_gray", "title" }));
    bench.door(1)->setMode(3);
    render();
    EXPECT_EQ(renderer.made - made, 3);
    EXPECT_EQ(shown(drawnPictures().at(0), QPoint(0, 0), 38), QStringList({ "door_gray", "key_green", "bell_gray", "title" }));
    EXPECT_EQ(shown(drawnPictures().at(0), QPoint(0, 76), 38), QStringList({ "door_gray", "key_gray", "bell_gray", "title" }));

    // A resize drops the cell's pictures; the next render makes one of the new size.
    display.areas[0].rect = QRect(0, 0, 1344, 960);
    {
        QMutexLocker lock(display.mutex());
        layer->resized();
    }
    EXPECT_TRUE(renderer.live.empty());
    // (The groups keep their places relative to the cell, so the pair is no longer exactly 2 x 128.)
    EXPECT_EQ(places(render()).size(), 1);
    EXPECT_EQ(drawnPictures().at(0)->size().width(), 192);
    EXPECT_GT(drawnPictures().at(0)->size().height(), 128);
}

TEST_F(DoorLayerTest, AClickOpensTheMenuAndTheAdministratorDragsAGroupToAFreePlace)
{
    const QIfPtr<QDoor> door = bench.door(0);
    door->setSupportedActions({ 1, 2 });
    showCells({ QRect(0, 0, 800, 600) });
    startLayer();
    const QPoint onFirst(700, 520);
    const QPoint beside(300, 300);
    PopupCloser popups;

    // Not the administrator: the menu at once; other buttons and double clicks only consumed.
    EXPECT_TRUE(send(QEvent::MouseButtonPress, onFirst));
    ASSERT_EQ(popups.menus.size(), 1);
    EXPECT_EQ(popups.menus[0], QStringList({ "Locked", "-", "Unlocked" }));
    EXPECT_FALSE(send(QEvent::MouseButtonPress, beside));
    EXPECT_TRUE(send(QEvent::MouseButtonPress, onFirst, Qt::RightButton));
    EXPECT_FALSE(send(QEvent::MouseButtonPress, beside, Qt::RightButton));
    EXPECT_TRUE(send(QEvent::MouseButtonDblClick, onFirst));
    EXPECT_FALSE(send(QEvent::MouseButtonDblClick, beside));
    EXPECT_FALSE(send(QEvent::MouseButtonRelease, onFirst));
    EXPECT_EQ(popups.menus.size(), 1);

    // The administrator's click released within 220 ms: the menu, no drag.
    logInAdmin(bench.hux.adminManager);
    EXPECT_TRUE(send(QEvent::MouseButtonPress, onFirst));
    EXPECT_TRUE(send(QEvent::MouseButtonRelease, onFirst));
    gui.advance(QVideoLayerDoors::ClickMsec);
    EXPECT_EQ(popups.menus.size(), 2);
    EXPECT_TRUE(drags.isEmpty());

    // Held: a drag. Over the other group and outside the cell the rectangle is red, at a free place
    // black; the drop there stores the place in the one-cell layout's parameters.
    QStringList fills;
    duringDrag = [&] {
        const QString text = drags.last();
        EXPECT_FALSE(dragTo(QEvent::DragEnter, QPoint(700, 520), "door..live..0..acs..0")) << "not a group's drag";
        EXPECT_TRUE(dragTo(QEvent::DragEnter, QPoint(700, 520), text));
        EXPECT_TRUE(layer->isDragActive());
        for (const QPoint& p : { QPoint(715, 470), QPoint(10, 10), QPoint(156, 187) }) {
            EXPECT_TRUE(dragTo(QEvent::DragMove, p, text));
            fills << render().filter("fill");
        }
        EXPECT_TRUE(dragTo(QEvent::Drop, QPoint(156, 187), text));
    };
    EXPECT_TRUE(send(QEvent::MouseButtonPress, onFirst));
    gui.advance(QVideoLayerDoors::ClickMsec);
    EXPECT_EQ(drags, QStringList({ "doorEx..live..0..acs..0" }));
    EXPECT_EQ(fills,
        QStringList({ "fill 659,433 114x76 255,0,0,60", "fill -46,-27 114x76 255,0,0,60",
            "fill 100,150 114x76 0,0,0,196" }));
    EXPECT_EQ(oneCell.param(doorName(0)).toPointF(), QPointF(0.125, 0.25));
    video.runPending();
    EXPECT_EQ(rects(0), QStringList({ "100,150 114x76", "658,431 114x76" }));
    EXPECT_FALSE(layer->isDragActive());

    // Refused drops: onto the other group, and out of the cell; the group stays.
    for (const QPoint& target : { QPoint(715, 470), QPoint(790, 590) }) {
        duringDrag = [&] {
            const QString text = drags.last();
            dragTo(QEvent::DragEnter, target, text);
            dragTo(QEvent::DragMove, target, text);
            EXPECT_FALSE(dragTo(QEvent::Drop, target, text));
        };
        EXPECT_TRUE(send(QEvent::MouseButtonPress, QPoint(120, 160)));
        gui.advance(QVideoLayerDoors::ClickMsec);
        video.runPending();
        EXPECT_EQ(rects(0)[0], "100,150 114x76");
    }
    EXPECT_EQ(oneCell.param(doorName(0)).toPointF(), QPointF(0.125, 0.25));

    // A new layer (as after a restart) reads the place back from the layout.
    stopLayer();
    startLayer();
    EXPECT_EQ(rects(0), QStringList({ "100,150 114x76", "658,431 114x76" }));
}

TEST_F(DoorLayerTest, StoredPlacesOutsideTheCellOrNotNumbersAreIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        QVariant stored;
        bool used;
    };
    const Case cases[] = {
        { QPointF(0.5, 0.5), true },
        { QPointF(0.999, 0), true },
        { QPointF(1.0, 0.5), false },
        { QPointF(0.5, -0.1), false },
        { QPointF(0, 0), false },
        { QPointF(nan, 0.5), false },
        { QPointF(0.5, std::numeric_limits<double>::infinity()), false },
        { QVariant(QStringLiteral("0.5,0.5")), false },
        { QVariant(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(QVideoLayerDoors::isStoredPosition(c.stored, nullptr), c.used);
    }
    // Through the layout: an ignored place gives the default corner.
    oneCell.setParam(doorName(0), QPointF(nan, 0.5));
    oneCell.setParam(doorName(1), QPointF(0.5, 0.5));
    showCells({ QRect(0, 0, 800, 600) });
    startLayer();
    EXPECT_EQ(rects(0), QStringList({ "658,507 114x76", "400,300 114x76" }));
}

TEST_F(DoorLayerTest, ArchiveCellsShowNoGroupsAndALayoutsDoorShowsOnItsVideoCellsOnly)
{
    // Door 1 is linked to a 2x2 layout whose cells show two cameras, an e-map and nothing.
    QGridData grid;
    grid.size() = QSize(2, 2);
    grid.rects() = { QRect(0, 0, 1, 1), QRect(1, 0, 1, 1), QRect(0, 1, 1, 1), QRect(1, 1, 1, 1) };
    QGridLayoutSettings quad(&bench.hux, QStringLiteral("layout.quad"), &grid);
    const QString other = QStringLiteral("video..live..0..acs..1");
    quad.setView(0, kCamera);
    quad.setView(1, other);
    quad.setView(2, QStringLiteral("emap.hall"));
    layouts.known.insert(QStringLiteral("layout.quad"), &quad);
    bench.link(1, QString(), QStringLiteral("layout.quad"));
    // A device change makes the layer read the links again.
    bench.hux.currentItem.setDevice(QString());
    bench.hux.currentItem.setDevice(QStringLiteral("acs"));
    gui.runPending();

    QVideoDisplayGridLayout quadLayout(&quad);
    display.layout = &quadLayout;
    showCells({ QRect(0, 0, 800, 600), QRect(800, 0, 800, 600), QRect(0, 600, 800, 600), QRect(800, 600, 800, 600) });
    display.areas[1].name = other;
    display.areas[2].name = QStringLiteral("emap.hall");
    display.areas[2].video = false;
    display.areas[3].name = kCamera;
    display.areas[3].archive = true;
    startLayer();
    auto names = [&](int area) {
        QStringList out;
        for (QDoorVideoAction* item : layer->items(area))
            out << item->name();
        return out;
    };
    EXPECT_EQ(names(0), QStringList({ doorName(0), doorName(1) }));
    EXPECT_EQ(names(1), QStringList({ doorName(1) }));
    EXPECT_EQ(names(2), QStringList());
    EXPECT_EQ(names(3), QStringList()) << "archive";

    // In a layout of several cells a drop is stored as the cell's value.
    logInAdmin(bench.hux.adminManager);
    duringDrag = [&] {
        const QString text = drags.last();
        dragTo(QEvent::DragEnter, QPoint(900, 100), text);
        dragTo(QEvent::DragMove, QPoint(956, 187), text);
        EXPECT_TRUE(dragTo(QEvent::Drop, QPoint(956, 187), text));
    };
    EXPECT_TRUE(send(QEvent::MouseButtonPress, QPoint(1500, 550)));
    gui.advance(QVideoLayerDoors::ClickMsec);
    video.runPending();
    EXPECT_EQ(quad.value(1, doorName(1)).toPointF(), QPointF(0.125, 0.25));
    EXPECT_FALSE(quad.param(doorName(1)).isValid());
}
