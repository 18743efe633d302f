// Area views that leave the grid while a menu or dialog of their own runs: every way the grid
// changes (the layout tree's click, the window's layout switch as the remote API and the video wall
// make it, the shown layout's areas changed as GuiSetLayoutEx does, a layout group's step, the
// administrator's close of another area, the grid's own end) ends that menu or dialog, and the view
// goes only after its loop has returned; a view that left takes no click.
#include "gridlayoutviewfixture.h"

#include "dialogs/qgeticondialog.h"
#include "dialogs/qmodalloops.h"
#include "layouts/qgridlayoutmanagerview.h"
#include "views/qserversview.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidgetItem>

namespace gridloops {

// An area view as the browsers are: a pencil button whose menu lives on the stack with the view as
// its parent, and a menu entry that opens a dialog on the stack, both run through the seam. What
// returned, and the pencil's clicks, are kept by the test.
class LoopView : public QWidget
{
public:
    LoopView(QWidget* parent, QStringList* returned)
        : QWidget(parent)
        , m_returned(returned)
    {
        setObjectName(QStringLiteral("loopView"));
        m_pencil = new QPushButton(QStringLiteral("pencil"), this);
        m_pencil->setGeometry(10, 10, 60, 30);
        QObject::connect(m_pencil, &QPushButton::clicked, [this] { ++clicks; });
    }
    QPushButton* pencil() const { return m_pencil; }
    void showMenu()
    {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("loopMenu"));
        QAction* dialog = menu.addAction(QStringLiteral("Open dialog ..."));
        QAction* chosen = QModalLoops::execMenu(&menu, mapToGlobal(QPoint(20, 20)));
        *m_returned << QStringLiteral("menu");
        if (chosen == dialog)
            showDialog();
    }
    void showDialog()
    {
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("loopDialog"));
        QModalLoops::execDialog(&dialog);
        *m_returned << QStringLiteral("dialog");
    }
    int clicks = 0;

private:
    QStringList* m_returned;
    QPushButton* m_pencil;
};

class LoopViews : public ViewFactoryInterface
{
public:
    explicit LoopViews(QStringList* returned, QList<QPointer<LoopView>>* made)
        : m_returned(returned)
        , m_made(made)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString&, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        auto* view = new LoopView(parent, m_returned);
        if (local)
            local->setParent(view);
        if (global)
            global->setParent(view);
        *m_made << view;
        return view;
    }

private:
    QStringList* m_returned;
    QList<QPointer<LoopView>>* m_made;
};

} // namespace gridloops

class GridLoopsTest : public GridLayoutViewTest
{
public:
    void SetUp() override
    {
        GridLayoutViewTest::SetUp();
        hux->views()->addFactory(
            "loopview", QString(), QString(), QString(), new gridloops::LoopViews(&returned, &loopViews), QString());
    }
    void TearDown() override
    {
        delete tree.data();
        GridLayoutViewTest::TearDown();
    }
    // The layout with the view in area 0 (and a label in area 1), shown in the window, and another
    // one to switch to; both in the server's group, with times the test never waits out.
    void showWith(const QString& areaView, const QString& shown = QString())
    {
        if (a.isEmpty()) {
            a = add("a", "layout.grid2x2c4", 600);
            b = add("b", "layout.grid2x2c4", 600);
        }
        settingsOf(a)->setView(0, areaView);
        settingsOf(a)->setView(1, "testview.x");
        settingsOf(a)->setView(3, QString());
        settingsOf(b)->setView(2, "testview.b");
        state()->setView(shown.isEmpty() ? a : shown);
        makeView();
        showView(4);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->proxies().value(0) && view->proxies().value(0)->view(); }, 5000));
        hosted = view->proxies()[0]->view();
    }
    // The window's layout tree, shown beside the grid.
    void makeTree()
    {
        QContextData context;
        context.insert("window", "window.n0");
        tree = qobject_cast<QGridLayoutManagerView*>(
            hux->views()->createView(nullptr, "GridLayoutManager", nullptr, nullptr, context));
        ASSERT_TRUE(tree);
        tree->resize(300, 500);
        tree->show();
        tree->refresh();
        ASSERT_TRUE(tree->treeWidget()->findItem(b));
    }
    // A real click on the tree's row of the layout.
    void clickTree(const QString& id)
    {
        QXmlTreeWidget* widget = tree->treeWidget();
        QTreeWidgetItem* item = widget->findItem(id);
        ASSERT_TRUE(item);
        widget->scrollToItem(item);
        const QPoint at = widget->visualItemRect(item).center();
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    QString a;
    QString b;
    QStringList returned;
    QList<QPointer<gridloops::LoopView>> loopViews;
    QPointer<QWidget> hosted;
    QPointer<QGridLayoutManagerView> tree;
};

namespace gridloops {

// One way the grid changes, done while the area view's loop runs.
struct Road
{
    const char* what;
    std::function<void(GridLoopsTest*)> change;
    // Whether area 0 holds that view again afterwards (made anew), or the layout switched away.
    bool sameLayout;
    // A group steps only outside the administrator's edit mode.
    bool needsCycling = false;
};

// Watches the open popups and dialogs: opens the menu's entry when told, then changes the grid once
// the loop it waits for is open.
class Driver : public QObject
{
public:
    Driver(const QString& entryOf, const QString& waitFor, std::function<void()> change)
        : m_entryOf(entryOf)
        , m_waitFor(waitFor)
        , m_change(std::move(change))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    bool changed = false;

private:
    void poll()
    {
        QWidget* open = QModalLoops::innermost();
        if (changed || !open || !open->isVisible())
            return;
        if (!m_entryOf.isEmpty() && matches(open, m_entryOf)) {
            auto* menu = qobject_cast<QMenu*>(open);
            if (menu && !menu->actions().isEmpty()) {
                menu->setActiveAction(menu->actions().first());
                QTest::keyClick(menu, Qt::Key_Return);
            }
            return;
        }
        if (matches(open, m_waitFor)) {
            changed = true;
            m_timer.stop();
            m_change();
        }
    }

    static bool matches(const QWidget* widget, const QString& name)
    {
        return widget->objectName() == name || QLatin1String(widget->metaObject()->className()) == name;
    }

    QString m_entryOf;
    QString m_waitFor;
    std::function<void()> m_change;
    QTimer m_timer;
};

const Road kRoads[] = {
    { "the layout tree's click", [](GridLoopsTest* t) { t->clickTree(t->b); }, false },
    { "the window's layout switch (GuiSetLayout, the video wall)", [](GridLoopsTest* t) { t->state()->setView(t->b); },
        false },
    { "the shown layout's areas changed (GuiSetLayoutEx)",
        [](GridLoopsTest* t) { t->settingsOf(t->a)->setView(3, "testview.y"); }, true },
    { "the layout group's step", [](GridLoopsTest* t) { t->view->nextLayout(); }, false, true },
    { "the administrator's close of another area",
        [](GridLoopsTest* t) {
            ASSERT_TRUE(t->hux->adminManager()->logIn(QString()));
            t->view->setConfirm([] { return true; });
            t->view->proxies()[1]->onClose();
        },
        true },
};

// The area view's loop, run from the event loop: it returns when the grid's change ended it.
struct Loop
{
    const char* what;
    QString areaView;
    // Opens the view's outermost loop (and returns once it has).
    std::function<void(QWidget* hosted)> open;
    QString entryOf; // the menu whose first entry opens the dialog, or empty
    QString waitFor; // the loop open when the grid changes
    QStringList returned;
};

const Loop kLoops[] = {
    { "a menu on the stack", "loopview", [](QWidget* v) { static_cast<LoopView*>(v)->showMenu(); }, {}, "loopMenu",
        { "menu" } },
    { "a dialog on the stack, from the menu's entry", "loopview",
        [](QWidget* v) { static_cast<LoopView*>(v)->showMenu(); }, "loopMenu", "loopDialog", { "menu", "dialog" } },
    { "the Servers view's element menu", "ServersView",
        [](QWidget* v) { QMetaObject::invokeMethod(v, "contextMenuForItem", Q_ARG(QString, QStringLiteral("kols.0"))); },
        {}, "QMenu", {} },
    { "the Servers view's icon dialog", "ServersView",
        [](QWidget* v) { QMetaObject::invokeMethod(v, "contextMenuForItem", Q_ARG(QString, QStringLiteral("kols.0"))); },
        "QMenu", "QGetIconDialog", {} },
};

// Opens the view's loop from the event loop; whether it came back within 10 s.
bool openAndWait(const Loop& loop, const QPointer<QWidget>& view)
{
    auto back = std::make_shared<bool>(false);
    QTimer::singleShot(0, view, [&loop, view, back] {
        loop.open(view);
        *back = true;
    });
    return QTest::qWaitFor([back] { return *back; }, 10000);
}

} // namespace gridloops

using gridloops::LoopView;

TEST_F(GridLoopsTest, EveryRoadThatChangesTheGridEndsTheLeavingViewsMenuOrDialogFirst)
{
    for (const gridloops::Loop& loop : gridloops::kLoops) {
        for (const gridloops::Road& road : gridloops::kRoads) {
            // The Servers view's menu has entries in administrator mode only.
            const bool admin = loop.areaView == "ServersView";
            if (admin && road.needsCycling)
                continue;
            SCOPED_TRACE(std::string(loop.what) + " / " + road.what);
            returned.clear();
            view.reset();
            delete tree.data();
            hux->adminManager()->logOut();
            showWith(loop.areaView, "layoutGroup.kols.0");
            ASSERT_EQ(view->settingsObject(), settingsOf(a));
            makeTree();
            if (admin)
                ASSERT_TRUE(hux->adminManager()->logIn(QString()));
            gridloops::Driver driver(loop.entryOf, loop.waitFor, [&] { road.change(this); });
            const QPointer<QWidget> old = hosted;
            ASSERT_TRUE(gridloops::openAndWait(loop, old)) << "the loop was not ended";
            EXPECT_TRUE(driver.changed) << "the grid did not change while the loop ran";
            EXPECT_EQ(returned, loop.returned) << returned.join(", ").toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !old; }, 5000)) << "the view that left was never deleted";
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_FALSE(QModalLoops::running());
            // The grid goes on: the new layout's areas are hosted.
            if (road.sameLayout) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return view->proxies().value(0) && view->proxies().value(0)->view(); }, 5000));
                EXPECT_NE(view->proxies()[0]->view(), old.data());
            } else {
                ASSERT_TRUE(QTest::qWaitFor([&] { return view->settingsObject() == settingsOf(b); }, 5000));
                ASSERT_TRUE(QTest::qWaitFor([&] { return view->proxies().value(2) != nullptr; }, 5000));
                EXPECT_EQ(view->proxies().value(0), nullptr);
            }
        }
    }
}

// The grid itself going (its window closed) while an area view's menu or dialog runs: the view
// outlives it until its loop has ended and returned.
TEST_F(GridLoopsTest, TheGridGoingWhileAnAreaViewsLoopRunsLeavesTheViewUntilItReturns)
{
    for (const gridloops::Loop& loop : gridloops::kLoops) {
        if (loop.areaView != "loopview")
            continue;
        SCOPED_TRACE(loop.what);
        returned.clear();
        showWith(loop.areaView);
        gridloops::Driver driver(loop.entryOf, loop.waitFor, [&] { view.reset(); });
        const QPointer<QWidget> old = hosted;
        ASSERT_TRUE(gridloops::openAndWait(loop, old)) << "the loop was not ended";
        EXPECT_TRUE(driver.changed);
        EXPECT_FALSE(view);
        EXPECT_EQ(returned, loop.returned);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !old; }, 5000)) << "never deleted";
    }
}

// A view that left the grid takes no click at its old place from the moment the layout switches,
// before the new layout's areas are hosted, and goes when no loop of it runs.
TEST_F(GridLoopsTest, AViewThatLeftTheGridTakesNoClick)
{
    showWith("loopview");
    auto* old = static_cast<LoopView*>(hosted.data());
    const QPoint at = old->pencil()->mapTo(view.get(), old->pencil()->rect().center());
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(old->clicks, 1) << "the pencil takes a click while its view is in the grid";
    const QPointer<QWidget> leaving = hosted;
    view->setGridLayoutSettings(b);
    ASSERT_TRUE(leaving) << "deleted under its caller";
    EXPECT_FALSE(leaving->isVisible());
    EXPECT_EQ(view->childAt(at), nullptr) << "something of the old layout is still there";
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(old->clicks, 1) << "the view that left took a click";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !leaving; }, 5000));
}
