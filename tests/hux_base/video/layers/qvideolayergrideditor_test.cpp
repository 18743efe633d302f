#include "video/layers/qvideolayergrideditor.h"

#include "fakehux.h"
#include "fakelog.h"
#include "glchildprocess.h"
#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "tasks/qcoretaskscheduler.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "services/settings/qsettingsmanager.h"
#include "video/qvideodisplay.h"
#include "video/qvideodisplaygridlayout.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "videotestredraw.h"
#include "videotestrenderer.h"
#include "videotestpicture.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <algorithm>

TEST(QVideoLayerGridEditorTest, HandlesAndSnapping)
{
    using M = QVideoLayerGridEditor::Mode;
    // An area at (100, 0) of 100 x 100 pixels: right edge x 199, bottom edge y 99.
    const QRect r(100, 0, 100, 100);
    struct Hit
    {
        QPoint pos;
        M mode;
    };
    const Hit hits[] = {
        { { 197, 97 }, M::Corner },     { { 206, 106 }, M::Corner },     { { 207, 50 }, M::Idle },
        { { 197, 50 }, M::RightEdge },  { { 201, 0 }, M::RightEdge },    { { 202, 50 }, M::Idle },
        { { 150, 97 }, M::BottomEdge }, { { 100, 101 }, M::BottomEdge }, { { 150, 102 }, M::Idle },
        { { 150, 50 }, M::Idle },       { { 99, 97 }, M::Idle },
    };
    for (const Hit& h : hits)
        EXPECT_EQ(QVideoLayerGridEditor::hitTest(r, h.pos), h.mode) << h.pos.x() << "," << h.pos.y();

    struct Snap
    {
        M mode;
        QPoint pos;
        QSize display;
        QRect out;
    };
    const QRect cell(0, 0, 1, 1);
    const Snap snaps[] = {
        // 400 pixels, four columns: 280 is nearer the third boundary, 240 the second.
        { M::RightEdge, { 280, 999 }, { 400, 400 }, QRect(0, 0, 3, 1) },
        { M::RightEdge, { 240, 999 }, { 400, 400 }, QRect(0, 0, 2, 1) },
        { M::BottomEdge, { 999, 151 }, { 400, 400 }, QRect(0, 0, 1, 2) },
        { M::Corner, { 280, 180 }, { 400, 400 }, QRect(0, 0, 3, 2) },
        // Past the left edge: an invalid rectangle, which the editor ignores.
        { M::RightEdge, { 10, 0 }, { 400, 400 }, QRect(QPoint(0, 0), QPoint(-1, 0)) },
        { M::RightEdge, { 280, 0 }, { 0, 400 }, cell },
        { M::Idle, { 280, 280 }, { 400, 400 }, cell },
    };
    for (const Snap& s : snaps)
        EXPECT_EQ(QVideoLayerGridEditor::resized(cell, s.mode, s.pos, s.display, QSize(4, 4)), s.out)
            << int(s.mode) << " " << s.pos.x() << "," << s.pos.y();
}

namespace {

class EditorHux : public FakeHux
{
public:
    AdminManagerInterface* admin() override { return adminManager; }
    AdminManagerInterface* adminManager = nullptr;
};

// A real display on a video thread over a real layout's settings, 400 x 400 pixels.
class GridEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.adminManager = &admin;
        types.loadGridTypes(folder.path(), nullptr);
        thread.start();
        widget.resize(400, 400);
    }
    void TearDown() override
    {
        editor.reset();
        display.reset();
        adapter.reset();
        settings.reset();
        thread.stop();
        manager.reset();
    }
    void show(const QString& id, const QString& grid, int areas)
    {
        settings = std::make_unique<QGridLayoutSettings>(&hux, id, types.gridData(grid));
        adapter = std::make_unique<QVideoDisplayGridLayout>(settings.get());
        display = std::make_unique<QVideoDisplay>(&hux, &thread, nullptr, nullptr, &widget, QContextData());
        display->setLayout(adapter.get());
        display->setSize(QSize(400, 400), 1);
        ASSERT_TRUE(display->start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return display->areaCount() == areas; }, 10000));
        editor = std::make_unique<QVideoLayerGridEditor>(&hux, &widget, display.get());
        editor->start(nullptr);
    }
    bool send(QEvent::Type type, const QPoint& pos)
    {
        QMouseEvent e(type, pos, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        return editor->handleEvent(&e);
    }
    QRect storedRect(int area) const
    {
        QSize size;
        QList<QRect> rects;
        settings->gridData(size, rects);
        return rects.value(area);
    }
    // The right edge's handle of an area.
    QPoint rightEdge(int area) const { return display->areaRect(area).topRight() + QPoint(0, 20); }

    GuiTestHome home;
    QTemporaryDir folder;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    EditorHux hux;
    QAdminManager admin;
    QGridTypes types;
    QCoreTaskScheduler thread;
    QWidget widget;
    std::unique_ptr<QGridLayoutSettings> settings;
    std::unique_ptr<QVideoDisplayGridLayout> adapter;
    std::unique_ptr<QVideoDisplay> display;
    std::unique_ptr<QVideoLayerGridEditor> editor;
};

} // namespace

TEST_F(GridEditorTest, DraggingAnEdgeWritesTheSnappedRectangle)
{
    ASSERT_TRUE(admin.logIn(QString()));
    show(QStringLiteral("layout.first"), QStringLiteral("layout.grid4x4c16"), 16);
    ASSERT_EQ(display->areaGridRect(0), QRect(0, 0, 1, 1));

    // Hovering a handle shows its cursor; elsewhere the cursor goes.
    EXPECT_TRUE(send(QEvent::MouseMove, rightEdge(0)));
    EXPECT_EQ(widget.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_TRUE(send(QEvent::MouseMove, display->areaRect(0).bottomRight()));
    EXPECT_EQ(widget.cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_FALSE(send(QEvent::MouseMove, display->areaRect(0).center()));
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);

    EXPECT_TRUE(send(QEvent::MouseButtonPress, rightEdge(0)));
    EXPECT_EQ(editor->mode(), QVideoLayerGridEditor::RightEdge);
    EXPECT_EQ(editor->area(), 0);
    EXPECT_EQ(editor->highlight(), QRectF(display->mapFromGrid(QRect(0, 0, 1, 1))));

    struct Step
    {
        QPoint pos;
        QRect rect; // the rectangle held afterwards
    };
    const Step steps[] = {
        { { 280, 20 }, QRect(0, 0, 3, 1) },
        { { 240, 20 }, QRect(0, 0, 2, 1) },
        // Outside the grid: refused by the layout, the last accepted one stays.
        { { 900, 20 }, QRect(0, 0, 2, 1) },
        // Past the left edge: invalid, ignored.
        { { 5, 20 }, QRect(0, 0, 2, 1) },
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(send(QEvent::MouseMove, s.pos));
        EXPECT_EQ(editor->gridRect(), s.rect) << s.pos.x();
    }
    // The layout has not changed yet.
    EXPECT_EQ(storedRect(0), QRect(0, 0, 1, 1));
    EXPECT_TRUE(send(QEvent::MouseButtonRelease, QPoint(240, 20)));
    EXPECT_EQ(storedRect(0), QRect(0, 0, 2, 1));
    EXPECT_EQ(editor->mode(), QVideoLayerGridEditor::Idle);
    EXPECT_EQ(editor->area(), -1);
    EXPECT_TRUE(editor->highlight().isNull());
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    // The display rebuilds its areas from the changed grid.
    EXPECT_TRUE(QTest::qWaitFor([&] { return display->areaGridRect(0) == QRect(0, 0, 2, 1); }, 10000));
    // A release without a resize is not taken.
    EXPECT_FALSE(send(QEvent::MouseButtonRelease, QPoint(240, 20)));
}

TEST_F(GridEditorTest, TheCornerAndLeavingTheDisplay)
{
    ASSERT_TRUE(admin.logIn(QString()));
    show(QStringLiteral("layout.first"), QStringLiteral("layout.grid4x4c16"), 16);
    EXPECT_TRUE(send(QEvent::MouseButtonPress, display->areaRect(5).bottomRight()));
    EXPECT_EQ(editor->mode(), QVideoLayerGridEditor::Corner);
    EXPECT_EQ(editor->gridRect(), QRect(1, 1, 1, 1));
    EXPECT_TRUE(send(QEvent::MouseMove, QPoint(280, 290)));
    EXPECT_EQ(editor->gridRect(), QRect(1, 1, 2, 2));
    QEvent leave(QEvent::Leave);
    EXPECT_TRUE(editor->handleEvent(&leave));
    EXPECT_EQ(editor->mode(), QVideoLayerGridEditor::Idle);
    EXPECT_TRUE(editor->highlight().isNull());
    EXPECT_FALSE(send(QEvent::MouseButtonRelease, QPoint(280, 290)));
    EXPECT_EQ(storedRect(5), QRect(1, 1, 1, 1));
}

TEST_F(GridEditorTest, OnlyTheAdministratorOnAnEditableGrid)
{
    struct Case
    {
        const char* what;
        bool administrator;
        const char* id;
        const char* grid;
        int areas;
    };
    const Case cases[] = {
        { "an operator", false, "layout.first", "layout.grid4x4c16", 16 },
        { "a 1 x 1 grid", true, "layout.first", "layout.grid1x1", 1 },
        { "a generated all-cameras layout", true, "layout.allCameras.1", "layout.grid4x4c16", 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        admin.logOut();
        if (c.administrator) {
            ASSERT_TRUE(admin.logIn(QString()));
        }
        show(QString::fromLatin1(c.id), QString::fromLatin1(c.grid), c.areas);
        EXPECT_FALSE(send(QEvent::MouseMove, rightEdge(0)));
        EXPECT_FALSE(send(QEvent::MouseButtonPress, rightEdge(0)));
        EXPECT_EQ(editor->mode(), QVideoLayerGridEditor::Idle);
        EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
        editor.reset();
        display.reset();
    }
}

namespace {

// A 4 x 4 grid of 100-pixel cells, as the display maps it.
class GridDisplay : public TestDisplay
{
public:
    GridDisplay()
    {
        for (int i = 0; i < 16; ++i) {
            Area a;
            a.rect = QRect(i % 4 * 100, i / 4 * 100, 100, 100);
            areas << a;
        }
    }
    QSize gridSize() const override { return QSize(4, 4); }
    QRect areaGridRect(int area) const override
    {
        return area >= 0 && area < areas.size() ? QRect(area % 4, area / 4, 1, 1) : QRect();
    }
    QRect mapFromGrid(const QRect& r) const override
    {
        return QRect(r.x() * 100, r.y() * 100, r.width() * 100, r.height() * 100);
    }
};

// The highlight of a resize drawn through the real renderer (run by
// VideoLayerGridEditorGl.OnDesktopAndEsUnderXvfb), over a real layout's settings.
class VideoLayerGridEditorChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoLayerGridEditorGl.OnDesktopAndEsUnderXvfb";
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.adminManager = &admin;
        ASSERT_TRUE(admin.logIn(QString()));
        types.loadGridTypes(folder.path(), nullptr);
        settings = std::make_unique<QGridLayoutSettings>(&hux, QStringLiteral("layout.first"),
                                                         types.gridData(QStringLiteral("layout.grid4x4c16")));
        adapter = std::make_unique<QVideoDisplayGridLayout>(settings.get());
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &widget);
        renderer->resize(QSize(400, 400), 1);
        renderer->initialize();
        ASSERT_TRUE(renderer->shadersSupported());
        widget.resize(400, 400);
        display.layout = adapter.get();
        display.renderer = renderer.get();
        display.admin = true;
    }
    void TearDown() override
    {
        if (renderer)
            renderer->release();
        adapter.reset();
        settings.reset();
        manager.reset();
    }
    QImage draw(QVideoLayerGridEditor& editor)
    {
        renderer->clear(QColor(100, 100, 100));
        editor.render();
        return renderer->readBack();
    }
    bool send(QVideoLayerGridEditor& editor, QEvent::Type type, const QPoint& pos)
    {
        QMouseEvent e(type, pos, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        return editor.handleEvent(&e);
    }
    // Translucent green over grey 100: the green up, the red down.
    static bool tinted(const QColor& c) { return c.green() > 110 && c.red() < 95; }
    // The last tinted column along a row, -1 when none.
    static int tintedUpTo(const QImage& image, int y)
    {
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (tinted(image.pixelColor(x, y)))
                last = x;
        return last;
    }

    GuiTestHome home;
    QTemporaryDir folder;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    EditorHux hux;
    QAdminManager admin;
    QGridTypes types;
    std::unique_ptr<QGridLayoutSettings> settings;
    std::unique_ptr<QVideoDisplayGridLayout> adapter;
    QOpenGLContext share;
    QWidget widget;
    std::unique_ptr<QVideoRendererGl> renderer;
    GridDisplay display;
};

} // namespace

// The editor asks for drawn ticks only while its highlight is set, moves or goes; a hovered
// handle changes only the cursor.
TEST_F(GridEditorTest, WantsARedrawOnlyWhileTheHighlightChanges)
{
    ASSERT_TRUE(admin.logIn(QString()));
    settings = std::make_unique<QGridLayoutSettings>(&hux, QStringLiteral("layout.first"),
                                                     types.gridData(QStringLiteral("layout.grid4x4c16")));
    adapter = std::make_unique<QVideoDisplayGridLayout>(settings.get());
    RecordingRenderer renderer;
    GridDisplay grid;
    grid.layout = adapter.get();
    grid.renderer = &renderer;
    grid.admin = true;
    QVideoLayerGridEditor layer(&hux, &widget, &grid);
    layer.start(nullptr);
    const auto mouse = [&](QEvent::Type type, const QPoint& pos) {
        QMouseEvent e(type, pos, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        layer.handleEvent(&e);
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int renders;
    };
    const Step steps[] = {
        { "idle: nothing to draw", [] {}, 0 },
        { "a hovered handle", [&] { mouse(QEvent::MouseMove, QPoint(99, 20)); }, 0 },
        { "a press highlights the area", [&] { mouse(QEvent::MouseButtonPress, QPoint(99, 20)); }, 1 },
        { "a drag grows it over 10 ticks", [&] { mouse(QEvent::MouseMove, QPoint(280, 20)); }, 10 },
        { "a size the layout refuses", [&] { mouse(QEvent::MouseMove, QPoint(900, 20)); }, 0 },
        { "the release takes it away", [&] { mouse(QEvent::MouseButtonRelease, QPoint(280, 20)); }, 1 },
        { "a release without a drag", [&] { mouse(QEvent::MouseButtonRelease, QPoint(280, 20)); }, 0 },
        { "pressed again", [&] { mouse(QEvent::MouseButtonPress, QPoint(99, 120)); }, 1 },
        { "the pointer leaves the display", [&] {
             QEvent leave(QEvent::Leave);
             layer.handleEvent(&leave);
         }, 1 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(layer.wantsRedraw(), s.renders > 0);
        EXPECT_EQ(rendersUntilStill(layer, grid), s.renders);
    }
}

// A press on an edge highlights the area at once; dragging it grows the highlight to the snapped
// cells over 10 ticks with a brighter 3-pixel frame; a refused size leaves it; the release clears it.
TEST_F(VideoLayerGridEditorChild, DISABLED_TheHighlightFollowsTheSnappedSize)
{
    QVideoLayerGridEditor editor(&hux, &widget, &display);
    editor.start(nullptr);
    EXPECT_EQ(tintedUpTo(draw(editor), 50), -1) << "nothing while idle";
    ASSERT_TRUE(send(editor, QEvent::MouseButtonPress, QPoint(99, 20)));
    QImage image = draw(editor);
    const QColor inside = image.pixelColor(50, 50);
    EXPECT_NEAR(inside.red(), 100 * (255 - 32) / 255, 3) << qPrintable(describeColour(inside));
    EXPECT_NEAR(inside.green(), 100 + (155 * 32) / 255, 3) << qPrintable(describeColour(inside));
    EXPECT_NEAR(tintedUpTo(image, 50), 100, 2);
    EXPECT_EQ(image.pixelColor(150, 50).rgb(), qRgb(100, 100, 100));
    EXPECT_EQ(image.pixelColor(50, 150).rgb(), qRgb(100, 100, 100));
    // The frame: its three lines around the edge are much greener than the inside.
    int frame = 0;
    for (int x = 96; x <= 103; ++x)
        frame = std::max(frame, image.pixelColor(x, 50).green());
    EXPECT_GT(frame, 170);

    // Dragged to x = 280: three columns, reached in 10 ticks, past half of the way in 5.
    ASSERT_TRUE(send(editor, QEvent::MouseMove, QPoint(280, 20)));
    EXPECT_NEAR(tintedUpTo(draw(editor), 50), 100, 2) << "no jump";
    display.ticks += 5;
    const int half = tintedUpTo(draw(editor), 50);
    EXPECT_GT(half, 200);
    EXPECT_LT(half, 297);
    display.ticks += 5;
    image = draw(editor);
    EXPECT_NEAR(tintedUpTo(image, 50), 300, 2);
    EXPECT_EQ(image.pixelColor(50, 150).rgb(), qRgb(100, 100, 100)) << "one row only";
    // Outside the grid: refused, the highlight stays.
    ASSERT_TRUE(send(editor, QEvent::MouseMove, QPoint(900, 20)));
    display.ticks += 10;
    EXPECT_NEAR(tintedUpTo(draw(editor), 50), 300, 2);

    ASSERT_TRUE(send(editor, QEvent::MouseButtonRelease, QPoint(280, 20)));
    EXPECT_EQ(tintedUpTo(draw(editor), 50), -1);
}

TEST(VideoLayerGridEditorGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoLayerGridEditorChild.*"), 1, 180000);
}
