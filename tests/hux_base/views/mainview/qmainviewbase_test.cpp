// The main views' panels inside the real GUI root and its connection settings: the layout rules,
// the edge zones and leave checks, clicks into the centre, what the panels store and read back,
// and the panel items with their tabs.
#include "guitestkit.h"
#include "app/qadminmanager.h"
#include "app/qhux.h"
#include "views/mainview/qmainviewbase.h"
#include "views/mainview/qmainviewpanel.h"
#include "views/mainview/qmainviewpanelitem.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "services/qviewmanager.h"
#include "interfaces/viewmanagerinterface.h"
#include "widgets/qflowlayout.h"

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRubberBand>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Plain pages for the names the panels and the centre ask for; each remembers its context.
class PageFactory : public ViewFactoryInterface
{
public:
    explicit PageFactory(QStringList* made)
        : m_made(made)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local,
        GlobalSettingsInterface* global, const QContextData& context) override
    {
        delete local;
        delete global;
        *m_made << name;
        auto* page = new QWidget(parent);
        page->setObjectName(name);
        page->setProperty("archmode", context.value("archmode", -1));
        page->setProperty("archnum", context.value("archnum", -1));
        page->setProperty("panelBar", context.value("MainViewPanel", false));
        return page;
    }

private:
    QStringList* m_made;
};

// A view with a row of buttons above a list: 14 that wrap onto further rows in a narrow panel, or 6
// in a row that does not wrap, wider than a side panel's default width.
class RowPageFactory : public ViewFactoryInterface
{
public:
    explicit RowPageFactory(bool wraps)
        : m_wraps(wraps)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString&, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        delete local;
        delete global;
        auto* page = new QWidget(parent);
        auto* column = new QVBoxLayout(page);
        QLayout* row = m_wraps ? static_cast<QLayout*>(new QFlowLayout) : new QHBoxLayout;
        for (int i = 0; i < (m_wraps ? 14 : 6); ++i)
            row->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i + 1), page));
        column->addLayout(row);
        auto* list = new QListWidget(page);
        list->setObjectName("list");
        column->addWidget(list, 1);
        return page;
    }

private:
    bool m_wraps;
};

class MainViewPanelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(0);
        QMainViewPanel::setAnimationDuration(0);
        QMainViewBase::setCursorSource([this] { return cursor; });
        QMainViewBase::setDelayedCall([this](int msec, QObject* receiver, const char* slot) {
            delayed.push_back({ msec, receiver, slot });
        });
        QMainViewPanelItem::setQuestion([this](const QString& title, const QString&) {
            questions << title;
            return answer;
        });
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        for (const char* name : { "WindowMainView", "GridLayoutManager", "ArchPlayerView", "LayoutsToolBar", "Page" }) {
            const QString n = QString::fromLatin1(name);
            std::unique_ptr<ViewFactoryInterface> old(hux->viewManager()->factory(n));
            hux->viewManager()->removeFactory(n);
            hux->viewManager()->addFactory(n, QString(), n == "Page" ? QString("Page text") : QString(), QString(),
                new PageFactory(&made));
        }
        hux->viewManager()->addFactory("FlowPage", QString(), QString("Flow page"), QString(), new RowPageFactory(true));
        hux->viewManager()->addFactory("WidePage", QString(), QString("Wide page"), QString(), new RowPageFactory(false));
        hux->settingsManager()->connect("conn1");
    }
    void TearDown() override
    {
        view.reset();
        container.reset();
        hux.reset();
        QMainViewPanelItem::setQuestion({});
        QMainViewPanelItem::setChooser({});
        QMainViewBase::setCursorSource({});
        QMainViewBase::setDelayedCall({});
        QMainViewPanel::setAnimationDuration(300);
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    GlobalSettingsInterface* group(const QString& name) { return hux->settingsManager()->globalSettings(name); }
    LocalSettingsInterface* local(const QString& name) { return hux->settingsManager()->localSettings(name); }
    // A child group of a root group (the caller owns it; the root goes at once).
    GlobalSettingsInterface* child(const QString& root, const QString& name)
    {
        std::unique_ptr<GlobalSettingsInterface> g(group(root));
        return g->subgroup(name);
    }
    template <class T>
    T* open(const QString& name, QSize size = QSize(1000, 600), const QContextData& context = {})
    {
        view.reset();
        view = std::make_unique<T>(hux.get(), name, local(name), group(name), context, nullptr);
        view->resize(size);
        view->show();
        QApplication::processEvents();
        return static_cast<T*>(view.get());
    }
    // before: what a subclass's constructor does, before the first layout stores the panels.
    QMainViewBase* openBase(const QString& name, QSize size = QSize(1000, 600), int archmode = -1,
        const std::function<void(QMainViewBase*)>& before = {})
    {
        view.reset();
        container = std::make_unique<QWidget>();
        auto* base = new QMainViewBase(hux.get(), name, local(name), group(name), QContextData(), archmode,
            container.get());
        view.reset(base);
        if (before)
            before(base);
        container->resize(size);
        base->resize(size);
        container->show();
        view->show();
        QApplication::processEvents();
        return static_cast<QMainViewBase*>(view.get());
    }
    QPoint global(QMainViewBase* v, QPoint p) const { return v->mapToGlobal(p); }
    void move(QMainViewBase* v, QWidget* over, QPoint inView, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const QPoint g = v->mapToGlobal(inView);
        cursor = g;
        QMouseEvent e(QEvent::MouseMove, over->mapFromGlobal(g), g,
            buttons == Qt::NoButton ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        emit hux->mouseMoved(over, &e);
    }
    void press(QMainViewBase* v, QPoint inView)
    {
        const QPoint g = v->mapToGlobal(inView);
        cursor = g;
        QMouseEvent e(QEvent::MouseButtonPress, inView, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        emit hux->mousePressed(v, &e);
    }
    void release(QMainViewBase* v, QPoint inView)
    {
        const QPoint g = v->mapToGlobal(inView);
        QMouseEvent e(QEvent::MouseButtonRelease, inView, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        emit hux->mouseReleased(v, &e);
    }
    void runDelayed()
    {
        auto calls = std::move(delayed);
        delayed.clear();
        for (const Delayed& d : calls) {
            EXPECT_EQ(d.msec, 500);
            QMetaObject::invokeMethod(d.receiver, QByteArray(d.slot + 1).replace("()", "").constData());
        }
    }
    void logIn()
    {
        hux->adminManager()->setLoginAllowed(true);
        ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    }

    struct Delayed
    {
        int msec;
        QObject* receiver;
        const char* slot;
    };
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QWidget> container;
    std::unique_ptr<QWidget> view;
    QStringList made;
    QStringList questions;
    bool answer = true;
    QPoint cursor { -10000, -10000 };
    std::vector<Delayed> delayed;
};

} // namespace

TEST_F(MainViewPanelsTest, FirstStartDefaultsAndTheLayoutRules)
{
    // A bare main view: three empty undocked panels out of sight, 320 wide / 200 high by default.
    QMainViewBase* v = openBase("Bare");
    ASSERT_NE(v->centralView(), nullptr);
    EXPECT_EQ(v->centralView()->objectName(), "WindowMainView");
    EXPECT_EQ(v->leftPanel()->objectName(), "MainViewPanel");
    EXPECT_EQ(v->leftPanel()->orientation(), Qt::Vertical);
    EXPECT_EQ(v->bottomPanel()->orientation(), Qt::Horizontal);
    EXPECT_EQ(v->leftPanel()->geometry(), QRect(-320, 0, 320, 600));
    EXPECT_EQ(v->rightPanel()->geometry(), QRect(1000, 0, 320, 600));
    EXPECT_EQ(v->bottomPanel()->geometry(), QRect(0, 600, 1000, 200));
    EXPECT_EQ(v->centralView()->geometry(), QRect(0, 0, 1000, 600));
    for (QToolButton* b : { v->leftButton(), v->rightButton(), v->bottomButton() })
        EXPECT_TRUE(b->isHidden());

    // Never below the minimum size hint, never above 3840 x 2160.
    QMainViewPanel* left = v->leftPanel();
    left->setPanelGeometry(0, 0, 1, 1);
    EXPECT_EQ(left->size(), left->minimumSizeHint());
    left->setPanelGeometry(0, 0, 5000, 3000);
    EXPECT_EQ(left->size(), QSize(3840, 2160));
    // A stored width below the minimum comes back at the minimum.
    EXPECT_EQ(v->leftPanel()->panelWidth(3), left->minimumSizeHint().width());

    // Docked panels take their room; two docked side panels above 90 % give up half the excess
    // each, an odd excess leaving the pair one pixel wider than the limit.
    struct Case
    {
        int width;
        int left, right;
        QRect leftRect, rightRect, central;
    };
    const Case cases[] = {
        { 1000, 320, 320, QRect(0, 0, 320, 600), QRect(680, 0, 320, 600), QRect(320, 0, 360, 400) },
        // limit 900: 500 + 500 - 900 = 100, 50 each
        { 1000, 500, 500, QRect(0, 0, 450, 600), QRect(550, 0, 450, 600), QRect(450, 0, 100, 400) },
        // limit 900: 500 + 501 - 900 = 101, 50 each: 901 together
        { 1000, 500, 501, QRect(0, 0, 450, 600), QRect(549, 0, 451, 600), QRect(450, 0, 99, 400) },
    };
    for (const Case& c : cases) {
        QMainViewBase* d = openBase(QStringLiteral("Docked%1").arg(c.right), QSize(c.width, 600));
        d->leftPanel()->dockButton()->setChecked(true);
        d->rightPanel()->dockButton()->setChecked(true);
        d->bottomPanel()->dockButton()->setChecked(true);
        d->leftPanel()->setPanelGeometry(0, 0, c.left, 600);
        d->rightPanel()->setPanelGeometry(0, 0, c.right, 600);
        d->updateWidgetsGeometry();
        EXPECT_EQ(d->leftPanel()->geometry(), c.leftRect) << c.right;
        EXPECT_EQ(d->rightPanel()->geometry(), c.rightRect) << c.right;
        EXPECT_EQ(d->bottomPanel()->geometry(), QRect(c.leftRect.width(), 400, c.central.width(), 200)) << c.right;
        EXPECT_EQ(d->centralView()->geometry(), c.central) << c.right;
    }

}

// A docked panel that changes its size by itself (a new view's minimum size, a restored geometry)
// moves the central view's edge and the bottom panel with it, without a resize of the main view.
TEST_F(MainViewPanelsTest, TheCentralViewFollowsADockedPanelThatResizesItself)
{
    QMainViewBase* v = openBase("Follows");
    for (QMainViewPanel* panel : { v->leftPanel(), v->rightPanel(), v->bottomPanel() })
        panel->dockButton()->setChecked(true);
    v->updateWidgetsGeometry();
    ASSERT_EQ(v->centralView()->geometry(), QRect(320, 0, 360, 400));

    struct Step
    {
        QMainViewPanel* panel;
        QRect geometry;
        QRect central;
        QRect bottom;
    };
    const Step steps[] = {
        { v->leftPanel(), QRect(0, 0, 500, 600), QRect(500, 0, 180, 400), QRect(500, 400, 180, 200) },
        { v->leftPanel(), QRect(0, 0, 300, 600), QRect(300, 0, 380, 400), QRect(300, 400, 380, 200) },
        { v->rightPanel(), QRect(600, 0, 400, 600), QRect(300, 0, 300, 400), QRect(300, 400, 300, 200) },
        { v->bottomPanel(), QRect(300, 300, 300, 300), QRect(300, 0, 300, 300), QRect(300, 300, 300, 300) },
    };
    for (const Step& step : steps) {
        step.panel->setGeometry(step.geometry);
        EXPECT_EQ(v->centralView()->geometry(), step.central) << step.panel->objectName().toStdString();
        EXPECT_EQ(v->centralRect(), step.central);
        EXPECT_EQ(v->bottomPanel()->geometry(), step.bottom);
    }
}

// Stacked in a narrow side panel, a view whose rows wrap gets the height of its wrapped rows: the
// splitter cannot squeeze it until its rows lie over its list, whatever sizes it is given.
TEST_F(MainViewPanelsTest, AStackedViewWhoseRowsWrapKeepsTheirHeightInTheSplitter)
{
    QMainViewBase* v = openBase("Wraps", QSize(1000, 600));
    QMainViewPanel* left = v->leftPanel();
    left->dockButton()->setChecked(true);
    left->newPanelItem("top")->addView("Page", "Top", "t1", {});
    QMainViewPanelItem* flow = left->newPanelItem("flow");
    flow->addView("FlowPage", "Flow", "f1", {});
    v->updateWidgetsGeometry();
    auto* splitter = left->findChild<QSplitter*>("splitter");
    ASSERT_TRUE(splitter);
    QApplication::processEvents();
    for (const QList<int>& sizes : { QList<int> { 550, 50 }, QList<int> { 300, 300 }, QList<int> { 590, 10 } }) {
        splitter->setSizes(sizes);
        QApplication::processEvents();
        QWidget* page = flow->tabWidget()->currentWidget();
        const QWidget* list = page->findChild<QListWidget*>("list");
        int lowest = 0;
        for (const QPushButton* button : page->findChildren<QPushButton*>())
            lowest = qMax(lowest, button->geometry().bottom());
        EXPECT_LT(lowest, list->geometry().top()) << sizes.at(0) << "/" << sizes.at(1) << ": the rows end at " << lowest
                                                  << ", the list starts at " << list->geometry().top();
        EXPECT_GE(list->height(), list->minimumSizeHint().height());
        EXPECT_LE(page->mapTo(v, QPoint(0, page->height())).y(), 600);
    }
}

namespace {

// The panel's splitter lies where the grid's cell for it is: its place before the stack held it.
QRect cellOfTheSplitter(QMainViewPanel* panel)
{
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    return grid ? grid->cellRect(1, 1) : QRect();
}

QRect placeInPanel(QMainViewPanel* panel, QWidget* widget)
{
    return QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size());
}

// The main view laid out twice, as a first show and the window's own resizes lay it out.
void layOut(QMainViewBase* v)
{
    for (int i = 0; i < 2; ++i) {
        v->updateWidgetsGeometry();
        QApplication::processEvents();
    }
}

} // namespace

// Stacked views that fit keep the geometry the splitter had in the panel's grid (panel, cell and
// splitter alike, no bar), a row wider than the panel widens it to the row's minimum as before, and
// only views whose minimum lengths together exceed the panel's make it scroll: then the panel keeps
// the window's height, asks for the bar's room across, and every view comes into the window.
TEST_F(MainViewPanelsTest, StackedViewsScrollOnlyWhereTheirMinimumsExceedThePanel)
{
    struct Case
    {
        const char* name;
        QStringList views; // one panel item each
        bool scrolls;
    };
    const Case cases[] = {
        { "fits", { "Page", "FlowPage" }, false },
        { "wide", { "Page", "WidePage" }, false },
        { "long", { "FlowPage", "FlowPage", "FlowPage", "FlowPage" }, true },
        { "long and wide", { "FlowPage", "WidePage", "FlowPage", "FlowPage", "WidePage" }, true },
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMainViewBase* v = openBase(QStringLiteral("Stack%1").arg(++made), QSize(1000, 600));
        QMainViewPanel* left = v->leftPanel();
        left->dockButton()->setChecked(true);
        QList<QMainViewPanelItem*> items;
        for (const QString& type : c.views) {
            items << left->newPanelItem(QStringLiteral("item%1").arg(items.size()));
            items.last()->addView(type, type, QStringLiteral("u%1").arg(items.size()), {});
        }
        layOut(v);
        QSplitter* splitter = left->splitter();
        QScrollBar* bar = left->stackScrollBar();
        const QSize least = splitter->minimumSizeHint();
        const QWidget* header = left->findChild<QWidget*>("horizontalHeader");
        ASSERT_TRUE(header);
        ASSERT_EQ(least.height() > 600 - 6 - header->height(), c.scrolls);
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        EXPECT_EQ(left->height(), 600) << "the panel runs past the window";
        if (!c.scrolls) {
            // The panel's old rule: 320 wide, or the splitter's minimum and the margins where wider.
            EXPECT_EQ(left->width(), qMax(320, least.width() + 6));
            EXPECT_EQ(placeInPanel(left, splitter), cellOfTheSplitter(left));
            continue;
        }
        // Across, the splitter keeps its minimum beside the bar; along, the stack's minimum length.
        EXPECT_EQ(left->width(), qMax(320, least.width() + bar->width() + 6));
        EXPECT_GE(splitter->width(), least.width());
        EXPECT_EQ(splitter->width() + bar->width(), cellOfTheSplitter(left).width());
        EXPECT_EQ(splitter->height(), splitter->minimumSizeHint().height());
        EXPECT_EQ(placeInPanel(left, bar).right(), cellOfTheSplitter(left).right());
        for (int end : { 0, 1 }) {
            bar->setValue(end ? bar->maximum() : 0);
            QApplication::processEvents();
            QMainViewPanelItem* item = end ? items.last() : items.first();
            QWidget* page = item->tabWidget()->currentWidget();
            const QWidget* list = page->findChild<QListWidget*>();
            ASSERT_TRUE(list);
            int lowest = 0;
            for (const QPushButton* button : page->findChildren<QPushButton*>())
                lowest = qMax(lowest, button->geometry().bottom());
            EXPECT_LT(lowest, list->geometry().top()) << end;
            // Scrolled to it, the view lies inside the window, nowhere under the bar.
            const QRect inView(page->mapTo(v, QPoint(0, 0)), page->size());
            EXPECT_GE(inView.top(), 0) << end;
            EXPECT_LE(inView.bottom(), 599) << end;
            EXPECT_LT(inView.right(), bar->mapTo(v, QPoint(0, 0)).x()) << end;
        }
        // A wheel over a part of a view that does not scroll by itself (Qt hands it on to the
        // parents) scrolls the stack.
        bar->setValue(0);
        QWidget* stack = left->findChild<QWidget*>("splitterStack");
        ASSERT_TRUE(stack);
        QWheelEvent wheel(QPointF(5, 5), stack->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(stack, &wheel);
        EXPECT_GT(bar->value(), 0);
        // With room for them all again, the bar goes and the splitter fills the cell.
        container->resize(1000, 2000);
        v->resize(1000, 2000);
        layOut(v);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(left->height(), 2000);
        EXPECT_EQ(placeInPanel(left, splitter), cellOfTheSplitter(left));
    }
}

// A tab with a row wider than the panel, added to a panel that is laid out, is squeezed into the
// panel's width as in the splitter alone (the window's controls stay where they were) until the main
// view lays the panel out again and widens it to the row.
TEST_F(MainViewPanelsTest, AWideTabIsSqueezedUntilThePanelIsLaidOutAgain)
{
    QMainViewBase* v = openBase("Squeezed", QSize(1000, 600));
    QMainViewPanel* left = v->leftPanel();
    left->dockButton()->setChecked(true);
    QMainViewPanelItem* item = left->newPanelItem("item");
    item->addView("Page", "Page", "u1", {});
    layOut(v);
    ASSERT_EQ(left->width(), 320);
    item->addView("WidePage", "Wide", "u2", {});
    item->tabWidget()->setCurrentIndex(1);
    QApplication::processEvents();
    QSplitter* splitter = left->splitter();
    ASSERT_GT(splitter->minimumSizeHint().width() + 6, 320);
    EXPECT_EQ(left->width(), 320);
    EXPECT_EQ(placeInPanel(left, splitter), cellOfTheSplitter(left));
    EXPECT_EQ(splitter->width(), 314);
    EXPECT_FALSE(left->stackScrollBar()->isVisible());
    layOut(v);
    EXPECT_EQ(left->width(), splitter->minimumSizeHint().width() + 6);
    EXPECT_EQ(placeInPanel(left, splitter), cellOfTheSplitter(left));
}

// The bottom panel's items side by side, wider together than the view: they scroll across it, the
// panel keeps the view's width and takes the bar's room in its height, its lower edge on the view's.
TEST_F(MainViewPanelsTest, ABottomPanelsItemsWiderThanTheViewScrollAlongIt)
{
    QMainViewBase* v = openBase("Bottom", QSize(1000, 600));
    QMainViewPanel* bottom = v->bottomPanel();
    bottom->dockButton()->setChecked(true);
    for (int i = 0; i < 3; ++i)
        bottom->newPanelItem(QStringLiteral("item%1").arg(i))->addView("WidePage", "Wide", QStringLiteral("u%1").arg(i), {});
    layOut(v);
    QScrollBar* bar = bottom->stackScrollBar();
    const QSize least = bottom->splitter()->minimumSizeHint();
    ASSERT_GT(least.width(), 1000);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bottom->width(), 1000);
    EXPECT_EQ(bottom->height(), qMax(200, least.height() + bar->height() + 6));
    EXPECT_EQ(bottom->geometry().bottom(), 599);
    EXPECT_EQ(bottom->splitter()->width(), least.width());
    EXPECT_EQ(bottom->splitter()->height() + bar->height(), cellOfTheSplitter(bottom).height());
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    QWidget* last = bottom->items().last()->tabWidget()->currentWidget();
    EXPECT_LE(last->mapTo(v, QPoint(last->width(), 0)).x(), 1000);
}

TEST_F(MainViewPanelsTest, AutoShowOffShowsTheButtonsOfPanelsThatCanComeIn)
{
    QMainViewBase* v = openBase("Buttons", QSize(1000, 600), -1,
        [](QMainViewBase* b) { b->leftPanel()->setViews({ "Page" }, "small", false); });
    // The defaults dock the panel; undocked it lies over the centre until it slides out.
    ASSERT_TRUE(v->leftPanel()->isDocked());
    v->leftPanel()->dockButton()->setChecked(false);
    v->hideLeftPanel(true);
    EXPECT_EQ(v->leftPanel()->pos(), QPoint(-320, 0));
    v->setAutoShowPanels(false);
    // Outside administrator mode only a panel with items has a button.
    EXPECT_FALSE(v->leftButton()->isHidden());
    EXPECT_TRUE(v->rightButton()->isHidden());
    EXPECT_TRUE(v->bottomButton()->isHidden());
    EXPECT_EQ(v->leftButton()->geometry(), QRect(0, 0, 16, 600));
    EXPECT_EQ(v->centralView()->geometry(), QRect(16, 0, 984, 600));
    logIn();
    EXPECT_FALSE(v->rightButton()->isHidden());
    EXPECT_FALSE(v->bottomButton()->isHidden());
    EXPECT_EQ(v->centralView()->geometry(), QRect(16, 0, 968, 584));
    EXPECT_EQ(v->bottomButton()->geometry(), QRect(0, 584, 1000, 16));
    // The button brings the panel in, also without auto-show.
    v->leftButton()->click();
    EXPECT_FALSE(v->leftPanel()->isPanelHidden());
    EXPECT_EQ(v->leftPanel()->pos(), QPoint(0, 0));
    v->setAutoShowPanels(true);
    EXPECT_TRUE(v->leftButton()->isHidden());
    EXPECT_EQ(v->centralView()->geometry(), QRect(0, 0, 1000, 600));
}

TEST_F(MainViewPanelsTest, EdgeZonesSlideInAndLeavingSlidesOutAfterTheCheck)
{
    QMainViewBase* v = openBase("Zones");
    QWidget* centre = v->centralView();
    // Empty panels come in only for the administrator.
    move(v, centre, QPoint(2, 300));
    EXPECT_TRUE(v->leftPanel()->isPanelHidden());
    logIn();
    struct Case
    {
        QPoint at;
        bool left, right, bottom;
    };
    // Left zone (-3,-3) 11 x H-6; right (W-8,-3) 11 x H+6; bottom (-3,H-8) W+6 x 11.
    const Case cases[] = {
        { QPoint(500, 300), false, false, false },
        { QPoint(7, 10), true, false, false },
        { QPoint(8, 10), false, false, false },
        { QPoint(0, 590), true, false, false },
        { QPoint(0, 591), false, false, false },
        { QPoint(992, 599), false, true, true },
        { QPoint(991, 300), false, false, false },
        { QPoint(500, 592), false, false, true },
        { QPoint(500, 591), false, false, false },
    };
    for (const Case& c : cases) {
        v->hideLeftPanel(true);
        v->hideRightPanel(true);
        v->hideBottomPanel(true);
        delayed.clear();
        move(v, centre, c.at);
        EXPECT_EQ(!v->leftPanel()->isPanelHidden(), c.left) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(!v->rightPanel()->isPanelHidden(), c.right) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(!v->bottomPanel()->isPanelHidden(), c.bottom) << c.at.x() << "," << c.at.y();
    }
    v->hideRightPanel(true);
    v->hideBottomPanel(true);
    move(v, centre, QPoint(2, 300));
    ASSERT_EQ(v->leftPanel()->pos(), QPoint(0, 0));

    // Moving off the panel schedules the check; the cursor back inside the rectangle grown by
    // 3 px on every side but the inner one by then keeps it, outside hides it.
    for (QPoint back : { QPoint(319, 300), QPoint(-3, -3), QPoint(-3, 602) }) {
        move(v, centre, QPoint(600, 300));
        ASSERT_EQ(delayed.size(), 1u);
        cursor = global(v, back);
        runDelayed();
        EXPECT_FALSE(v->leftPanel()->isPanelHidden()) << back.x() << "," << back.y();
    }
    move(v, centre, QPoint(600, 300));
    cursor = global(v, QPoint(320, 300));
    runDelayed();
    EXPECT_TRUE(v->leftPanel()->isPanelHidden());
    EXPECT_EQ(v->leftPanel()->pos(), QPoint(-320, 0));
}

TEST_F(MainViewPanelsTest, MovesOverMenusDialogsPanelsOrHeadersNeverSlideIn)
{
    QMainViewBase* v = openBase("Over");
    logIn();
    QMenu menu;
    QWidget header;
    header.setObjectName("QMainViewHeader");
    // inherits() needs the class: a main view widget's header stands for it.
    struct Over
    {
        QWidget* widget;
        const char* what;
    };
    QWidget* insidePanel = v->rightPanel()->splitter();
    for (const Over& o : { Over { &menu, "menu" }, Over { insidePanel, "panel" } }) {
        cursor = global(v, QPoint(2, 300));
        QMouseEvent e(QEvent::MouseMove, o.widget->mapFromGlobal(cursor), cursor, Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        emit hux->mouseMoved(o.widget, &e);
        EXPECT_TRUE(v->leftPanel()->isPanelHidden()) << o.what;
    }
    // A held button is no slide-in either.
    move(v, v->centralView(), QPoint(2, 300), Qt::LeftButton);
    EXPECT_TRUE(v->leftPanel()->isPanelHidden());
    move(v, v->centralView(), QPoint(2, 300));
    EXPECT_FALSE(v->leftPanel()->isPanelHidden());
}

TEST_F(MainViewPanelsTest, AClickIntoTheCentreHidesAtOnceAndABusyPanelStays)
{
    QMainViewBase* v = openBase("Click");
    logIn();
    v->showLeftPanel();
    v->showRightPanel();
    ASSERT_FALSE(v->leftPanel()->isPanelHidden());
    ASSERT_EQ(v->rightPanel()->pos(), QPoint(680, 0));
    // On a panel: nothing hides.
    press(v, QPoint(100, 300));
    EXPECT_FALSE(v->leftPanel()->isPanelHidden());
    release(v, QPoint(100, 300));
    // Into the centre: both go at once, without animation.
    QMainViewPanel::setAnimationDuration(300);
    press(v, QPoint(500, 300));
    EXPECT_TRUE(v->leftPanel()->isPanelHidden());
    EXPECT_TRUE(v->rightPanel()->isPanelHidden());
    EXPECT_EQ(v->leftPanel()->pos(), QPoint(-320, 0));
    EXPECT_EQ(v->rightPanel()->pos(), QPoint(1000, 0));
    QMainViewPanel::setAnimationDuration(0);

    // While an item is added the panel does not slide out.
    v->showLeftPanel();
    QMainViewPanelItem::setChooser([&](QString*, QString*, QContextData*) {
        press(v, QPoint(500, 300));
        EXPECT_FALSE(v->leftPanel()->isPanelHidden());
        return false;
    });
    v->leftPanel()->appendView();
    EXPECT_TRUE(v->leftPanel()->isEmpty());
}

TEST_F(MainViewPanelsTest, DraggingADockedEdgeMovesTheBandThenTheEdge)
{
    QMainViewBase* v = openBase("Drag");
    logIn();
    // The pin is pressed on the panel in sight.
    v->showLeftPanel();
    v->leftPanel()->dockButton()->setChecked(true);
    ASSERT_EQ(v->leftPanel()->geometry(), QRect(0, 0, 320, 600));
    // The 5-px strip at the panel's inner edge sets the split cursor.
    move(v, v->centralView(), QPoint(317, 300));
    EXPECT_TRUE(v->isResizingLeft());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SplitHCursor);
    press(v, QPoint(317, 300));
    move(v, v->centralView(), QPoint(400, 300), Qt::LeftButton);
    EXPECT_FALSE(v->leftBand()->isHidden());
    EXPECT_EQ(v->leftBand()->geometry(), QRect(398, 0, 4, 600));
    EXPECT_EQ(v->leftPanel()->width(), 320);
    // Beyond 90 % the band stays.
    move(v, v->centralView(), QPoint(901, 300), Qt::LeftButton);
    EXPECT_EQ(v->leftBand()->geometry(), QRect(398, 0, 4, 600));
    release(v, QPoint(400, 300));
    EXPECT_TRUE(v->leftBand()->isHidden());
    EXPECT_FALSE(v->isResizingLeft());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(v->leftPanel()->geometry(), QRect(0, 0, 400, 600));
    EXPECT_EQ(v->centralView()->geometry(), QRect(400, 0, 600, 600));
}

TEST_F(MainViewPanelsTest, ThePanelKeysRoundTripAndAreWrittenOnlyWithTheLock)
{
    {
        QMainViewBase* v = openBase("Stored", QSize(1000, 600), -1,
            [](QMainViewBase* b) { b->rightPanel()->setViews({ "Page", "Page" }, "medium", true); });
        QMainViewPanel* right = v->rightPanel();
        ASSERT_EQ(right->items().count(), 1);
        EXPECT_EQ(right->items().first()->tabWidget()->count(), 2);
        EXPECT_TRUE(right->usesToolBar());
        EXPECT_TRUE(right->isDocked());
        right->newPanelItem("second")->addView("Page", "Mine", "u1", {});
        right->setPanelGeometry(0, 0, 410, 600);
        right->save();
        v->updateWidgetsGeometry();
        EXPECT_EQ(right->geometry(), QRect(590, 0, 410, 600));
    }
    std::unique_ptr<GlobalSettingsInterface> g(child("Stored", "rightPanel"));
    const QHash<QString, QVariant> values = g->values();
    for (const char* key : { "hasSettings", "panelDocked", "panelGeometry", "useToolBar", "viewUuidList", "viewSizes" })
        EXPECT_TRUE(values.contains(key)) << key;
    EXPECT_EQ(values.value("viewUuidList").toStringList().count(), 2);
    EXPECT_EQ(values.value("viewUuidList").toStringList().last(), "second");

    made.clear();
    QMainViewBase* again = openBase("Stored");
    QMainViewPanel* right = again->rightPanel();
    EXPECT_TRUE(right->hasSettings());
    EXPECT_TRUE(right->isDocked());
    EXPECT_TRUE(right->dockButton()->isChecked());
    EXPECT_TRUE(right->usesToolBar());
    ASSERT_EQ(right->items().count(), 2);
    EXPECT_EQ(right->items().at(1)->name(), "second");
    EXPECT_EQ(right->items().at(1)->tabWidget()->tabText(0), "Mine");
    EXPECT_EQ(right->geometry(), QRect(590, 0, 410, 600));
    EXPECT_TRUE(made.contains("LayoutsToolBar"));
    // Stored state wins over defaults.
    right->setViews({ "Page" }, "large", false);
    EXPECT_EQ(right->items().count(), 2);

    // Disconnected: nothing is written, the panel keeps working in memory.
    hux->settingsManager()->disconnect();
    QMainViewBase* off = openBase("Offline");
    EXPECT_FALSE(off->leftPanel()->hasSettings());
    off->leftPanel()->setViews({ "Page" }, "large", false);
    EXPECT_FALSE(off->leftPanel()->hasSettings());
    EXPECT_EQ(off->leftPanel()->items().count(), 1);
    EXPECT_EQ(off->leftPanel()->size(), QSize(920, 500));
}

TEST_F(MainViewPanelsTest, DefaultViewsDependOnTheSideAndTheArchiveMode)
{
    struct Case
    {
        int archmode;
        QStringList made;
    };
    for (const Case& c : { Case { 0, { "WindowMainView", "GridLayoutManager" } },
             Case { 1, { "WindowMainView", "GridLayoutManager", "ArchPlayerView" } } }) {
        made.clear();
        QMainViewBase* v = openBase(QStringLiteral("Defaults%1").arg(c.archmode), QSize(1000, 600), c.archmode,
            [](QMainViewBase* b) {
                for (QMainViewPanel* p : { b->leftPanel(), b->rightPanel(), b->bottomPanel() })
                    p->setDefaultViews();
            });
        EXPECT_EQ(made, c.made) << c.archmode;
        EXPECT_EQ(v->leftPanel()->items().count(), 1);
        EXPECT_TRUE(v->rightPanel()->isEmpty());
        EXPECT_EQ(v->bottomPanel()->isEmpty(), c.archmode != 1);
        EXPECT_TRUE(v->leftPanel()->isDocked());
        EXPECT_EQ(v->leftPanel()->width(), 320);
        EXPECT_EQ(v->centralView()->property("archmode").toInt(), c.archmode);
    }
}

TEST_F(MainViewPanelsTest, PanelItemsAddCloseRemoveAndComeBackAfterARestart)
{
    QMainViewBase* v = openBase("Items");
    QMainViewPanel* left = v->leftPanel();
    // Outside administrator mode the add buttons and the items' tool bars are hidden.
    EXPECT_TRUE(left->findChild<QToolButton*>("horizontalAddButton")->isHidden());
    QMainViewPanelItem::setChooser([](QString* type, QString* title, QContextData* context) {
        *type = "Page";
        *title = QString();
        context->insert("archnum", 3);
        return true;
    });
    left->appendView();
    ASSERT_EQ(left->items().count(), 1);
    QMainViewPanelItem* item = left->items().first();
    EXPECT_TRUE(item->name().startsWith("panelItem"));
    EXPECT_TRUE(item->toolBar()->isHidden());
    logIn();
    EXPECT_FALSE(item->toolBar()->isHidden());
    EXPECT_FALSE(left->findChild<QToolButton*>("horizontalAddButton")->isHidden());
    // One tab: no tab bar; the empty title shows the registered text; the chosen context is kept.
    QPanelItemTabWidget* tabs = item->tabWidget();
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(tabs->tabText(0), "Page text");
    EXPECT_EQ(tabs->widget(0)->property("archnum").toInt(), 3);
    item->onAddButton();
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_FALSE(tabs->tabBar()->isHidden());

    // Closing one of two asks "Remove tab"; Cancel keeps it, OK removes it and hides the bar.
    answer = false;
    item->onCloseButton();
    EXPECT_EQ(tabs->count(), 2);
    answer = true;
    item->onCloseButton();
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(questions, QStringList({ "Remove tab", "Remove tab" }));

    // The last tab hands the item to the panel, which asks "Remove view"; the stored list changes
    // only once the item is gone.
    const QString name = item->name();
    const QString uuid = tabs->tabBar()->tabData(0).toHash().value("uuid").toString();
    left->newPanelItem("kept")->addView("Page", "Kept", "k1", {});
    questions.clear();
    answer = false;
    item->onCloseButton();
    EXPECT_EQ(questions, QStringList({ "Remove view" }));
    EXPECT_EQ(left->items().count(), 2);
    answer = true;
    item->onCloseButton();
    std::unique_ptr<GlobalSettingsInterface> stored(child("Items", "leftPanel"));
    EXPECT_TRUE(stored->value("viewUuidList").toStringList().contains(name));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stored->value("viewUuidList").toStringList(), QStringList({ "kept" }));

    // A restart rebuilds the items and their tabs in order, with their titles.
    QMainViewBase* again = openBase("Items");
    ASSERT_EQ(again->leftPanel()->items().count(), 1);
    QMainViewPanelItem* back = again->leftPanel()->items().first();
    EXPECT_EQ(back->name(), "kept");
    EXPECT_EQ(back->tabWidget()->tabText(0), "Kept");
    EXPECT_EQ(back->tabWidget()->tabBar()->tabData(0).toHash().value("uuid").toString(), "k1");
    Q_UNUSED(uuid)
}

TEST_F(MainViewPanelsTest, APanelItemReadsShortOrUnknownStoredLists)
{
    // Types decide the count; missing titles read empty (the registered text), a missing context
    // takes the item's own; an unknown type makes no tab.
    auto* item = new QMainViewPanelItem(hux.get(), "item", nullptr, child("Lists", "item"),
        QContextData { { "archmode", 1 } }, Qt::Vertical, nullptr);
    std::unique_ptr<QMainViewPanelItem> owner(item);
    item->addView("Page", "A", "a", {});
    item->addView("Nope", "B", "b", {});
    EXPECT_EQ(item->tabWidget()->count(), 1);
    std::unique_ptr<GlobalSettingsInterface> g(child("Lists", "item"));
    EXPECT_EQ(g->value("viewTypes").toStringList(), QStringList({ "Page" }));
    owner.reset();
    {
        auto* writer = child("Lists", "item");
        std::unique_ptr<GlobalSettingsInterface> w(writer);
        struct Loader : PersistentObjectInterface
        {
            bool save(GlobalSettingsInterface*) override { return true; }
            void load(GlobalSettingsInterface* s) override { s->setValid(); }
        } loader;
        w->setObject(&loader);
        w->load();
        ASSERT_TRUE(w->lockForWrite());
        w->setValue("viewTypes", QStringList({ "Page", "Page", "Page" }));
        w->setValue("viewTitles", QStringList({ "One" }));
        w->setValue("viewUuids", QStringList({ "u1", "u2" }));
        w->setValue("viewContexts", QVariantList({ QVariantHash { { "archnum", 2 } } }));
        ASSERT_TRUE(w->commit());
        w->setObject(nullptr);
    }
    QMainViewPanelItem again(hux.get(), "item", nullptr, child("Lists", "item"),
        QContextData { { "archmode", 1 } }, Qt::Horizontal, nullptr);
    QPanelItemTabWidget* tabs = again.tabWidget();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::West);
    EXPECT_EQ(tabs->tabText(0), "One");
    EXPECT_EQ(tabs->tabText(1), "Page text");
    EXPECT_EQ(tabs->widget(0)->property("archnum").toInt(), 2);
    EXPECT_EQ(tabs->widget(1)->property("archnum").toInt(), -1);
    EXPECT_EQ(tabs->widget(1)->property("archmode").toInt(), 1);
    EXPECT_EQ(tabs->tabBar()->tabData(1).toHash().value("uuid").toString(), "u2");
    EXPECT_TRUE(tabs->tabBar()->tabData(2).toHash().value("uuid").toString().startsWith("Page"));
}
