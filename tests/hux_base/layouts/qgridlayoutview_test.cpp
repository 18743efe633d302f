// The grid layout view in a real GUI root: its catalogue over a set server tree, its window
// states, its administrator switch, its view manager and its video display factory; and the view
// over a display whose video thread a held tick holds.
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "glchildprocess.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "app/qadminmanager.h"
#include "actions/qaudiobackaction.h"
#include "channels/qchannelinfo.h"
#include "app/connection/qconnectionmanager.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "emaps/qemapmanager.h"
#include "emaps/qemapview.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridlayoutview.h"
#include "layouts/qgridlayouttoolbar.h"
#include "windows/qmainapplicationwindow.h"
#include "objects/qobjectfactory.h"
#include "views/qtoolareaview.h"
#include "channels/qvideochannel.h"
#include "app/qhux.h"
#include "video/qvideodisplay.h"
#include "videothreadgate.h"
#include "videotestlayout.h"
#include "tasks/qcoretaskscheduler.h"
#include "video/renderer/qvideorenderergl.h"
#include "windows/qwindowmanager.h"
#include "recordingarchiveplayer.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QOpenGLWidget>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <memory>

#include "gridlayoutviewfixture.h"

TEST_F(GridLayoutViewTest, GroupsCycleTheirTimedLayoutsAndResumeAfterACamera)
{
    const QString a = add("a", "layout.grid2x2c4", 5);
    const QString b = add("b", "layout.grid1x1", 0);
    const QString c = add("c", "layout.grid1x1", 1);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(c.isEmpty());
    makeView();
    struct Step {
        const char* what;
        std::function<void()> act;
        QString shown;
        int interval;
    };
    const QString group = "layoutGroup.kols.0";
    const Step steps[] = {
        { "the group starts at its first timed layout", [&] { view->setGridLayoutSettings(group); }, a, 5000 },
        { "B has no time and is never shown", [&] { QMetaObject::invokeMethod(view->groupTimer(), "timeout"); }, c, 1000 },
        { "the last wraps to the first", [&] { view->nextLayout(); }, a, 5000 },
        { "previous from the first is the last", [&] { view->previousLayout(); }, c, 1000 },
        { "a camera out of the group", [&] { view->setGridLayoutSettings("video..live..0..kols.0..0"); },
            "video..live..0..kols.0..0", -1 },
        { "back from the camera: the same entry", [&] { view->setGridLayoutSettings(group); }, c, 1000 },
        { "the group again: its first entry", [&] { view->setGridLayoutSettings(group); }, a, 5000 },
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(view->settingsObject(), settingsOf(s.shown)) << s.what;
        EXPECT_EQ(view->groupTimer()->isActive(), s.interval > 0) << s.what;
        if (s.interval > 0) {
            EXPECT_EQ(view->groupTimer()->interval(), s.interval) << s.what;
        }
    }
    EXPECT_NE(settingsOf(b), view->settingsObject());
}

TEST_F(GridLayoutViewTest, EditModeHoldsTheGroupAndLeavingItRestartsIt)
{
    const QString a = add("a", "layout.grid1x1", 2);
    const QString c = add("c", "layout.grid1x1", 3);
    makeView();
    view->setGridLayoutSettings("layoutGroup.kols.0");
    view->nextLayout();
    ASSERT_EQ(view->settingsObject(), settingsOf(c));
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    ASSERT_TRUE(view->isEditMode()) << "edit mode follows the administrator login";
    view->nextLayout();
    view->previousLayout();
    QMetaObject::invokeMethod(view->groupTimer(), "timeout");
    EXPECT_EQ(view->settingsObject(), settingsOf(c)) << "no step in edit mode";
    hux->adminManager()->logOut();
    EXPECT_FALSE(view->isEditMode());
    EXPECT_EQ(view->settingsObject(), settingsOf(a)) << "cycling starts again";
    EXPECT_TRUE(view->groupTimer()->isActive());
}

TEST_F(GridLayoutViewTest, EmptyOrUnknownGroupsAndEmptyIdsShowTheEmptyLayout)
{
    makeView();
    for (const char* id : { "layoutGroup.kols.0", "layoutGroup.nowhere", "" }) {
        view->setGridLayoutSettings("video..live..0..kols.0..0");
        view->setGridLayoutSettings(id);
        EXPECT_EQ(view->currentId(), "empty") << id;
        EXPECT_EQ(view->settingsObject(), settingsOf("empty")) << id;
        EXPECT_FALSE(view->groupTimer()->isActive()) << id;
    }
}

TEST_F(GridLayoutViewTest, FollowsTheWindowStateAndKeepsTheDisplayForTheSameLayout)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    state()->setView(a);
    makeView();
    EXPECT_EQ(view->settingsObject(), settingsOf(a)) << "the window's view at construction";
    showView(4);
    QVideoDisplay* display = view->display();
    ASSERT_TRUE(display);
    view->setGridLayoutSettings(a);
    EXPECT_EQ(view->display(), display) << "the same settings object keeps its display";

    const QString b = add("b", "layout.grid1x1", 0);
    state()->setView(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->settingsObject() == settingsOf(b); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->areaRects().count() == 1; }, 10000));

    view->hide();
    EXPECT_EQ(view->display(), nullptr) << "no display while hidden";
}

TEST_F(GridLayoutViewTest, HostsRegisteredViewsButNeverAGridViewInsideItself)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    QGridLayoutSettings* settings = settingsOf(a);
    settings->setView(0, "testview.one");
    settings->setView(1, "WindowMainView.inner");
    settings->setView(2, "video..live..0..kols.0..0");
    settings->setView(3, "WindowMainView");
    state()->setView(a);
    makeView();
    showView(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->proxies().value(0); }, 5000));
    const QVector<QGridLayoutViewProxy*> proxies = view->proxies();
    EXPECT_TRUE(proxies[0]);
    EXPECT_FALSE(proxies[1]) << "a grid view nested in an area";
    EXPECT_FALSE(proxies[2]) << "cameras are drawn by the display";
    EXPECT_FALSE(proxies[3]);
    made.removeDuplicates();
    EXPECT_EQ(made, QStringList { "testview.one" });
    EXPECT_EQ(proxies[0]->geometry(), view->areaRects()[0].adjusted(0, 1, 0, 0));
    ASSERT_TRUE(proxies[0]->closeButton());
    EXPECT_TRUE(proxies[0]->closeButton()->isHidden()) << "close buttons only in edit mode";
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    EXPECT_FALSE(proxies[0]->closeButton()->isHidden());
    EXPECT_EQ(proxies[0]->closeButton()->geometry(), QRect(proxies[0]->width() - 24, 0, 24, 24));
}

TEST_F(GridLayoutViewTest, ASingleEmapFillsTheViewWithoutDisplayOrCloseButton)
{
    // The server's e-map ("kols.0" of the tree is emap.0), shown by the e-map view on its scene.
    ASSERT_TRUE(hux->emapManager()->scene("emap.0"));
    state()->setView("emap.0");
    makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->proxies().value(0); }, 5000));
    QGridLayoutViewProxy* proxy = view->proxies()[0];
    EXPECT_EQ(view->display(), nullptr);
    EXPECT_EQ(proxy->closeButton(), nullptr);
    EXPECT_EQ(proxy->geometry(), QRect(0, 1, 400, 299));
    auto* emap = qobject_cast<QEmapView*>(proxy->view());
    ASSERT_TRUE(emap);
    EXPECT_EQ(emap->geometry(), QRect(0, 3, 400, 296));
    EXPECT_EQ(emap->scene(), hux->emapManager()->scene("emap.0"));
    EXPECT_TRUE(emap->isEnabled());
    view->resize(500, 200);
    EXPECT_EQ(proxy->geometry(), QRect(0, 1, 500, 199)) << "follows resizes";
    EXPECT_EQ(proxy->view(), emap) << "the same e-map view after a resize";
    EXPECT_TRUE(made.isEmpty()) << "no stand-in view";
}

TEST_F(GridLayoutViewTest, RemovingAnAreasViewAsksFirst)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    settingsOf(a)->setView(1, "testview.x");
    state()->setView(a);
    makeView();
    showView(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->proxies().value(1); }, 5000));
    int asked = 0;
    bool answer = false;
    view->setConfirm([&] {
        ++asked;
        return answer;
    });
    view->removeView(0);
    EXPECT_EQ(asked, 0) << "an area without a view is not asked about";
    view->removeView(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(settingsOf(a)->view(1), "testview.x") << "cancelled";
    answer = true;
    view->proxies()[1]->onClose();
    EXPECT_EQ(settingsOf(a)->view(1), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->proxies().value(1); }, 10000)) << "the display rebuilt the grid";
}

TEST_F(GridLayoutViewTest, DropsOfViewNamesNeedAnAdministratorAndADragFromThisProgram)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    state()->setView(a);
    makeView();
    showView(4);
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    // A synthetic drop has no source widget, as a drop from another program.
    struct Case {
        const char* text;
        QPoint at;
    };
    const Case cases[] = {
        { "testview.x", view->areaRects()[0].center() },
        { "testview.x\ntestview.y", view->areaRects()[0].center() },
        { "testview.x", QPoint(-5, -5) },
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setText(c.text);
        QDropEvent drop(c.at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &drop);
        EXPECT_EQ(settingsOf(a)->view(0), "") << c.text;
    }
    QMimeData camera;
    camera.setText("video..live..0..kols.0..0");
    QDragEnterEvent enter(view->areaRects()[0].center(), Qt::CopyAction, &camera, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "cameras and layouts are offered to the display";
}

TEST_F(GridLayoutViewTest, DoubleClickEnlargesTheAreaUnderThePointer)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    settingsOf(a)->setView(3, "video..live..0..kols.0..0");
    state()->setView(a);
    makeView();
    showView(4);
    QTest::mouseDClick(view.get(), Qt::LeftButton, Qt::NoModifier, view->areaRects()[3].center());
    EXPECT_EQ(state()->view(), "video..live..0..kols.0..0");
    EXPECT_TRUE(state()->isEnlarged());
}

TEST_F(GridLayoutViewTest, TheViewGoingWhileItsMenuRunsTakesTheMenuWithIt)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    settingsOf(a)->setView(3, "video..live..0..kols.0..0");
    state()->setView(a);
    makeView();
    showView(4);
    ASSERT_TRUE(hux->adminManager()->logIn(QString())) << "the administrator's menu has entries of its own";
    // The program closing deletes the main view while a tile's menu runs its own event loop.
    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        menuShown = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        view.reset();
    });
    const QPoint at = view->areaRects()[3].center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view.get(), &event);
    QCoreApplication::processEvents();
    EXPECT_TRUE(menuShown);
    EXPECT_FALSE(view);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

namespace {

void moveTo(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

TEST_F(GridLayoutViewTest, CameraToolbarOnlyOverCameraAreasLargeEnoughForIt)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    const QString camera = "video..live..0..kols.0..0";
    settingsOf(a)->setView(0, camera);
    settingsOf(a)->setView(1, "testview.x");
    state()->setView(a);
    // Around the bar's limits: wider than 150 and higher than 144 pixels.
    const QSize sizes[] = { { 400, 300 }, { 300, 400 }, { 304, 400 }, { 400, 288 }, { 400, 292 } };
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        makeView();
        view->resize(size);
        showView(4);
        const QRect cell = view->areaRects()[0];
        const bool fits = cell.width() > 150 && cell.height() > 144;
        moveTo(view.get(), cell.topLeft() + QPoint(10, 10));
        EXPECT_EQ(view->toolBar()->timer()->isActive(), fits) << cell.width() << "x" << cell.height();
        EXPECT_EQ(view->toolBar()->channel(), fits ? camera : QString());
        view.reset();
    }
    makeView();
    showView(4);
    QGridLayoutToolBar* bar = view->toolBar();
    const QRect cell = view->areaRects()[0];
    moveTo(view.get(), view->areaRects()[1].topLeft() + QPoint(10, 10));
    EXPECT_FALSE(bar->timer()->isActive()) << "a hosted view is no camera";
    moveTo(view.get(), cell.topLeft() + QPoint(3, 3));
    EXPECT_FALSE(bar->timer()->isActive()) << "outside the bar's place at (5, 5)";
    moveTo(view.get(), cell.topLeft() + QPoint(5 + 149, 5 + 35));
    ASSERT_TRUE(bar->timer()->isActive());
    EXPECT_EQ(bar->pos(), view->mapToGlobal(cell.topLeft() + QPoint(5, 5)));
    bar->onTimer();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->size(), QSize(150, 36));
    ASSERT_TRUE(bar->toolArea());
    EXPECT_EQ(bar->toolArea()->objectName(), "ToolArea");
    // Of the channel's actions only the back channel's has its class so far.
    ASSERT_EQ(bar->toolBar()->actions().count(), 1);
    EXPECT_NE(qobject_cast<QAudioBackAction*>(bar->toolBar()->actions().first()), nullptr);
    bar->setCursorPosition([&] { return bar->frameGeometry().center(); });
    bar->onTimer();
    EXPECT_TRUE(bar->isVisible()) << "kept while the cursor is over it";
    bar->setCursorPosition([] { return QPoint(-100, -100); });
    bar->onTimer();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(bar->channel().isEmpty());
    EXPECT_FALSE(bar->timer()->isActive());
}

TEST_F(GridLayoutViewTest, CameraToolbarHoldsTheContextSwitchesAndNoToolAreaForAnUnsafeName)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    settingsOf(a)->setView(0, "video..live..0..kols.0..0");
    settingsOf(a)->setView(3, "video.a/b..0..x..1");
    state()->setView(a);
    makeView({ { "GridLayoutToolBar.InputDeviceContextActions", true } });
    showView(4);
    QGridLayoutToolBar* bar = view->toolBar();
    struct Case {
        int area;
        int actions;
        bool toolArea;
    };
    // The back channel's action and the three context switches.
    const Case cases[] = { { 0, 4, true }, { 3, 4, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        moveTo(view.get(), view->areaRects()[c.area].topLeft() + QPoint(10, 10));
        ASSERT_TRUE(bar->timer()->isActive());
        bar->onTimer();
        ASSERT_TRUE(bar->isVisible());
        QStringList names;
        for (QAction* action : bar->toolBar()->actions())
            names << action->objectName();
        EXPECT_EQ(bar->toolBar()->actions().count(), c.actions) << names.join(",").toStdString();
        EXPECT_EQ(bar->toolArea() != nullptr, c.toolArea);
        bar->setCursorPosition([] { return QPoint(-100, -100); });
        bar->onTimer();
        ASSERT_FALSE(bar->isVisible());
    }
}

TEST_F(GridLayoutViewTest, NoCameraToolbarWhileAGroupCyclesOrWhenSwitchedOff)
{
    add("a", "layout.grid2x2c4", 5);
    settingsOf(layouts()->groupLayouts("layoutGroup.kols.0").value(0).first)->setView(0, "video..live..0..kols.0..0");
    state()->setView("layoutGroup.kols.0");
    makeView();
    showView(4);
    ASSERT_TRUE(view->groupTimer()->isActive());
    moveTo(view.get(), view->areaRects()[0].topLeft() + QPoint(10, 10));
    EXPECT_FALSE(view->toolBar()->timer()->isActive());
    view.reset();

    const QString b = add("b", "layout.grid2x2c4", 0);
    settingsOf(b)->setView(0, "video..live..0..kols.0..0");
    state()->setView(b);
    makeView({ { "showCameraToolbar", false } });
    showView(4);
    moveTo(view.get(), view->areaRects()[0].topLeft() + QPoint(10, 10));
    EXPECT_FALSE(view->toolBar()->timer()->isActive());
    moveTo(view.get(), view->panel()->place().center());
    EXPECT_FALSE(view->panel()->showTimer()->isActive());
}

TEST_F(GridLayoutViewTest, NavigationPanelStepsThroughTheWindowsHistory)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    state()->setView(a);
    makeView();
    showView(4);
    QGridLayoutPanel* panel = view->panel();
    EXPECT_EQ(panel->size(), panel->sizeHint());
    EXPECT_EQ(panel->place(), QRect(QPoint(400 - panel->width(), 0), panel->size()));
    const QString camera = "video..live..0..kols.0..0";
    state()->enlargeRestoreView(camera);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentId() == camera; }, 5000));
    moveTo(view.get(), panel->place().center());
    EXPECT_TRUE(panel->showTimer()->isActive());
    EXPECT_TRUE(panel->button("closeButton")->isEnabled()) << "an enlarged camera can be closed";
    EXPECT_TRUE(panel->button("prevButton")->isEnabled());
    EXPECT_FALSE(panel->button("nextButton")->isEnabled());
    EXPECT_EQ(panel->button("prevButton")->toolTip(), "Previous layout");
    panel->button("closeButton")->click();
    EXPECT_EQ(state()->view(), a) << "back to the layout";
    EXPECT_TRUE(panel->button("nextButton")->isEnabled());
    panel->button("nextButton")->click();
    EXPECT_EQ(state()->view(), camera);
    moveTo(view.get(), QPoint(5, 200));
    EXPECT_FALSE(panel->showTimer()->isActive());
    EXPECT_FALSE(panel->isVisible());
    view->resize(500, 300);
    EXPECT_EQ(panel->place().topRight(), QPoint(499, 0)) << "follows the view's size";
}

namespace {

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) { return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

class GridLayoutViewChild : public GridLayoutViewTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qgetenv("HUX_GL_CHILD").isEmpty()) << "run by GridLayoutViewGl.UnderXvfb";
        GridLayoutViewTest::SetUp();
    }
};

} // namespace

// The view only presents what the display's video thread drew; a hosted view covers its area. On a
// software rasterizer the view paints the display's images itself; otherwise an OpenGL child under
// the hosted views copies them. Both ways show the same.
TEST_F(GridLayoutViewChild, DISABLED_PresentsTheDisplaysFrameUnderItsHostedViews)
{
    const QString a = add("a", "layout.grid2x2c4", 0);
    settingsOf(a)->setView(1, "testview.x");
    state()->setView(a);
    for (const auto surface : { QGridLayoutView::Surface::Auto, QGridLayoutView::Surface::OpenGL }) {
        const bool gl = surface == QGridLayoutView::Surface::OpenGL;
        SCOPED_TRACE(gl ? "an OpenGL child" : "images");
        QGridLayoutView::setSurface(surface);
        makeView();
        QGridLayoutView::setSurface(QGridLayoutView::Surface::Auto);
        // Mesa's llvmpipe under Xvfb: the view paints images unless told otherwise.
        ASSERT_EQ(view->surface() != nullptr, gl);
        if (gl) {
            EXPECT_EQ(view->surface()->objectName(), "videoSurface");
            EXPECT_TRUE(view->surface()->testAttribute(Qt::WA_TransparentForMouseEvents))
                << "the view takes the input";
            // The paint writes every pixel itself; a clear by Qt before it would cost a software
            // rasterizer one more pass over the view for every picture.
            auto* surfaceWidget = qobject_cast<QOpenGLWidget*>(view->surface());
            ASSERT_TRUE(surfaceWidget);
            EXPECT_EQ(surfaceWidget->updateBehavior(), QOpenGLWidget::PartialUpdate);
        }
        view->move(0, 0);
        showView(4);
        glChildStep("view shown");
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->display() && view->display()->glRenderer(); }, 10000))
            << "the display has the widget's renderer";
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->proxies().value(1); }, 10000));
        auto* renderer = dynamic_cast<QVideoRendererGl*>(view->display()->glRenderer());
        ASSERT_TRUE(renderer);
        EXPECT_EQ(renderer->publishesImages(), !gl);
        ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->presentedCount() > 2; }, 20000))
            << "the display draws";
        if (gl) {
            const QObjectList children = view->children();
            EXPECT_TRUE(view->proxies()[1]->geometry().intersects(view->surface()->geometry())
                        && children.indexOf(view->proxies()[1]) > children.indexOf(view->surface()))
                << "the hosted view lies over the surface";
        }
        // Both empty areas show the same branding picture on the same background; the view is
        // black until it presents the display's frame.
        const QRect first = view->areaRects()[0];
        const QRect last = view->areaRects()[3];
        QImage frame;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                frame = view->grab().toImage();
                if (frame.isNull())
                    return false;
                for (const QPoint& at : { QPoint(2, 2), first.center() - first.topLeft() }) {
                    const QColor a = frame.pixelColor(first.topLeft() + at);
                    if (a == QColor(0, 0, 0, 0) || a == QColor(Qt::black)
                        || !near(a, frame.pixelColor(last.topLeft() + at), 8))
                        return false;
                }
                return true;
            },
            20000))
            << "corner " << describe(frame.pixelColor(first.topLeft() + QPoint(2, 2))).toStdString() << " and "
            << describe(frame.pixelColor(last.topLeft() + QPoint(2, 2))).toStdString();
        glChildStep("frame presented");

        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        const QColor window = view->proxies()[1]->palette().color(QPalette::Window);
        const QPoint hosted = view->mapToGlobal(view->areaRects()[1].center());
        const QPoint camera = view->mapToGlobal(first.topLeft() + QPoint(2, 2));
        const QColor drawn = frame.pixelColor(first.topLeft() + QPoint(2, 2));
        QImage shot;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                shot = screen->grabWindow(0).toImage();
                return near(shot.pixelColor(hosted), window, 8) && near(shot.pixelColor(camera), drawn, 8);
            },
            20000))
            << "on the screen " << describe(shot.pixelColor(hosted)).toStdString()
            << ", hosted view's window colour " << describe(window).toStdString() << "; the area "
            << describe(shot.pixelColor(camera)).toStdString();
        view.reset();
    }
}

TEST(GridLayoutViewGl, UnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    const QProcessEnvironment env = desktopGlChildEnvironment(xvfb.environment());
    const GlChildResult child = runGlChild(env, QStringLiteral("GridLayoutViewChild.*"), 180000);
    EXPECT_TRUE(child.passed(1)) << child.report().constData();
}

// A connected window's title names the layout it shows, with the layout's text as it was when the
// window last refreshed its title.
TEST_F(GridLayoutViewTest, TheWindowTitleNamesTheLayoutItShows)
{
    // The engine's objects are there before the windows, whose displays read them on their threads.
    QCoreObjectManager registry;
    ASSERT_TRUE(registry.registerObject(
        "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&root.app)).get()));
    root.app.setObjects(&registry);
    const QString a = add("a", "layout.grid2x2c4", 0);
    layouts()->setText(a, "Gate");
    hux->windowManager()->openStartupWindows();
    auto* window = dynamic_cast<QMainApplicationWindow*>(hux->windowManager()->window("window.n0"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "");
    state()->setView(a);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "Gate");
    // The current camera follows, by the title the device registry gives its channel.
    const QString camera = QChannelInfo("kols.0", "video", 0, -1).name();
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.0", &raw));
        QIfPtr<IfDeviceInfo>::adopt(raw)->setItemName("video", 0, "Entrance");
    }
    const QString cameraTitle = devices.channelName(camera);
    ASSERT_EQ(cameraTitle, "Entrance");
    hux->current()->setVideoChannel(camera);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "Gate - " + cameraTitle);
    hux->current()->setVideoChannel(QString());
    state()->setView("testview");
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "") << "a view that is no layout has no text";
    // The windows and their displays go before the objects they read.
    hux->connectionManager()->disconnect();
    hux.reset();
    root.app.setObjects(nullptr);
}

// The wheel reaches a player only over a camera tile that shows recorded video, not while the input
// context zooms; the tile's "archnum" names the player, and one out of range means the first.
TEST_F(GridLayoutViewTest, TheWheelStepsTheTilesArchivePlayerOnlyOverARecordedCamera)
{
    RecordingArchive archive(2);
    hux->players = &archive;
    QCoreObjectManager registry;
    ASSERT_TRUE(registry.registerObject(
        "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&root.app)).get()));
    const QString live = QChannelInfo("kols.0", "video", 0, -1).name();
    const QString recorded = QChannelInfo("kols.0", "video", 0, 1).name();
    struct Case {
        const char* what;
        QString view;
        QContextData context;
        bool registered; // the channel is in the object registry
        InputContext input;
        int delta;
        QStringList first, second; // the two players' commands
    };
    const QStringList none;
    const Case cases[] = {
        { "a recorded camera, no archnum", recorded, {}, true, InputContextDefault, 120, { "stepForw" }, none },
        { "archnum names the second player", recorded, { { "archnum", 1 } }, true, InputContextDefault, -240, none,
            { "stepBack", "stepBack" } },
        { "archnum past the last player", recorded, { { "archnum", 2 } }, true, InputContextDefault, 120, { "stepForw" },
            none },
        { "a negative archnum", recorded, { { "archnum", -3 } }, true, InputContextDefault, 120, { "stepForw" }, none },
        { "the PTZ context still steps", recorded, {}, true, InputContextPtz, 120, { "stepForw" }, none },
        { "the zoom context", recorded, { { "archnum", 1 } }, true, InputContextZoom, 120, none, none },
        { "a live camera", live, {}, true, InputContextDefault, 120, none, none },
        { "the tile's context makes a camera live", recorded, { { "archmode", 0 } }, true, InputContextDefault, 120,
            none, none },
        { "the tile's context makes a camera recorded", live, { { "archmode", 1 }, { "archnum", 1 } }, true,
            InputContextDefault, 120, none, { "stepForw" } },
        { "a recorded camera the registry does not know", recorded, {}, false, InputContextDefault, 120, none, none },
        { "a hosted view", "testview.x", {}, true, InputContextDefault, 120, none, none },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root.app.setObjects(c.registered ? &registry : nullptr);
        hux->input()->setContext(c.input);
        const QString id = add(QByteArray::number(++n).constData(), "layout.grid2x2c4", 0);
        settingsOf(id)->setView(0, c.view);
        settingsOf(id)->setContext(0, c.context);
        state()->setView(id);
        makeView();
        showView(4);
        ASSERT_TRUE(view->display());
        ASSERT_EQ(view->display()->inputContext(), int(c.input));
        for (RecordingArchivePlayer& player : archive.players)
            player.reset(ArchivePlayerInterface::Stopped, 16);
        const QPointF at = view->areaRects()[0].center();
        QWheelEvent wheel(at, QPointF(view->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &wheel);
        EXPECT_EQ(archive.players[0].calls, c.first) << archive.players[0].calls.join(", ").toStdString();
        EXPECT_EQ(archive.players[1].calls, c.second) << archive.players[1].calls.join(", ").toStdString();
        view.reset();
    }
    hux->input()->setContext(InputContextDefault);
    root.app.setObjects(nullptr);
    hux->players = nullptr;
}

namespace {

// The tile's middle row on the view's own picture: the pale band of a status across black, with the
// status's dark text in it.
bool showsStatusBand(QWidget* view, const QRect& tile)
{
    const QImage shot = view->grab().toImage();
    const int y = tile.center().y();
    const QRgb band = shot.pixel(tile.left() + 8, y);
    const QRgb outside = shot.pixel(tile.left() + 8, tile.top() + 8);
    int dark = 0;
    for (int x = tile.left() + 10; x < tile.right() - 10; ++x)
        dark += qGray(shot.pixel(x, y - 3)) < 60 || qGray(shot.pixel(x, y + 3)) < 60 ? 1 : 0;
    return qAbs(qGray(band) - 128) <= 8 && qGray(outside) == 0 && dark > 10;
}

} // namespace

// Another thread holds the display's mutex as a tick does that a frozen X server holds in its present
// (so the display's video thread stops at its next tick): the GUI resizes the view, reads its areas,
// hovers a camera tile and switches the layout, none of it waiting for the holder, though the stop
// wait is longer than the holder's patience. The switch leaves the old display's end to the loop and
// the new display's start queued behind the held thread: its camera tile says that the video is late.
// Once the mutex is let go the old display stops and goes, the new one starts, and the tile shows no
// status.
TEST_F(GridLayoutViewTest, AHeldTickHoldsNeitherTheViewsResizeNorItsReadsNorALayoutSwitch)
{
    struct Waits
    {
        Waits()
        {
            QVideoDisplay::setGuiLockWaitMsec(100);
            QVideoDisplay::setStopWaitMsec(120000);
            QVideoDisplay::setLateMsec(100);
            QGridLayoutView::setLateCheckMsec(10);
        }
        ~Waits()
        {
            QGridLayoutView::setLateCheckMsec(0);
            QVideoDisplay::setLateMsec(0);
            QVideoDisplay::setStopWaitMsec(5000);
            QVideoDisplay::setGuiLockWaitMsec(0);
        }
    } waits;
    const QString a = add("a", "layout.grid2x2c4", 0);
    settingsOf(a)->setView(0, "video..live..0..kols.0..0");
    const QString b = add("b", "layout.grid1x1", 0);
    settingsOf(b)->setView(0, "video..live..0..kols.0..1");
    state()->setView(a);
    makeView();
    showView(4);
    QVideoDisplay* held = view->display();
    IfTaskScheduler* thread = held->videoThread();
    const QList<QRect> before = held->areaRects();
    EXPECT_FALSE(view->showsLateDisplay());

    MutexHolder tick(held->mutex());
    view->resize(500, 400);
    EXPECT_EQ(held->size(), QSize(500, 400)) << "recorded for the thread";
    EXPECT_EQ(held->areaRects(), before) << "the copy the thread published";
    EXPECT_EQ(view->areaRects(), before);
    moveTo(view.get(), before[0].topLeft() + QPoint(10, 10));
    state()->setView(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->settingsObject() == settingsOf(b); }, 5000));
    ASSERT_TRUE(view->display());
    EXPECT_NE(view->display(), held);
    EXPECT_FALSE(view->display()->isStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->showsLateDisplay(); }, 10000)) << "the new display's start waits";
    EXPECT_TRUE(showsStatusBand(view.get(), QRect(1, 1, 498, 398))) << "its camera tile says so";
    EXPECT_FALSE(tick.release()) << "an act of the GUI thread waited for the display's mutex";

    ASSERT_TRUE(QTest::qWaitFor([&] { return view->display()->isStarted(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->areaRects().count() == 1; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->showsLateDisplay(); }, 10000));
    EXPECT_FALSE(showsStatusBand(view.get(), QRect(1, 1, 498, 398)));
    ASSERT_TRUE(drained(thread));
    EXPECT_EQ(QVideoDisplay::settleEnds(), 0) << "nothing of the old display is left to its thread";
}

// The view goes while its shown display and another display made for it, whose end a switch left to
// the loop, are on held threads: the view's end waits one stop wait for both together, not one for
// each, and leaves both to their threads, which stop and free them once they run again.
TEST_F(GridLayoutViewTest, TheViewsEndWaitsOneStopWaitForAllItsDisplays)
{
    const int stopWait = 2000;
    QVideoDisplay::setStopWaitMsec(stopWait);
    const QString a = add("a", "layout.grid1x1", 0);
    settingsOf(a)->setView(0, "video..live..0..kols.0..0");
    state()->setView(a);
    makeView();
    showView(1);
    QVideoDisplay* shown = view->display();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isStarted(); }, 10000));

    QCoreTaskScheduler otherThread;
    otherThread.start();
    TestLayout layout;
    auto* ending = new QVideoDisplay(hux.get(), &otherThread, nullptr, nullptr, view.get(), {});
    ending->setLayout(&layout);
    ASSERT_TRUE(ending->start());
    ThreadGate otherGate;
    ASSERT_TRUE(otherGate.close(&otherThread));
    QVideoDisplay::endLater(ending);
    IfTaskScheduler* shownThread = shown->videoThread();
    ThreadGate gate;
    ASSERT_TRUE(gate.close(shownThread));

    QElapsedTimer ended;
    ended.start();
    view.reset();
    const qint64 took = ended.elapsed();
    EXPECT_GE(took, stopWait) << "both stops were waited for";
    EXPECT_LT(took, stopWait * 3 / 2) << "one stop wait for the whole end";
    otherGate.release();
    gate.release();
    ASSERT_TRUE(drained(&otherThread));
    ASSERT_TRUE(drained(shownThread));
    EXPECT_EQ(QVideoDisplay::cutOffLeftDisplays(), 0) << "both were freed on their threads";
    QVideoDisplay::setStopWaitMsec(5000);
    otherThread.stop();
}

// A right-click on a tile of the display a switch made while its video thread is held: the display
// has not started and has no action yet, and the tile's menu opens all the same, saying why.
TEST_F(GridLayoutViewTest, ATilesMenuBeforeItsHeldDisplayStartsSaysWhyItHasNoAction)
{
    const QString a = add("a", "layout.grid1x1", 0);
    settingsOf(a)->setView(0, "video..live..0..kols.0..0");
    const QString b = add("b", "layout.grid1x1", 0);
    settingsOf(b)->setView(0, "video..live..0..kols.0..1");
    state()->setView(a);
    makeView();
    showView(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->display()->isStarted(); }, 10000));
    IfTaskScheduler* thread = view->display()->videoThread();
    ThreadGate gate;
    ASSERT_TRUE(gate.close(thread));
    state()->setView(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->settingsObject() == settingsOf(b) && view->display(); }, 5000));
    ASSERT_FALSE(view->display()->isStarted());
    QStringList entries;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    entries << action->text() + (action->isEnabled() ? "" : " (disabled)");
            menu->close();
        }
    });
    const QPoint at = view->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view.get(), &event);
    EXPECT_EQ(entries.join(", "), QGridLayoutView::lateText() + " (disabled)");
    gate.release();
    ASSERT_TRUE(drained(thread));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->display()->isStarted(); }, 10000));
}
