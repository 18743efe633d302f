#include "video/layers/qvideolayeractions.h"

#include "fakeclockscheduler.h"
#include "fakehux.h"
#include "fakelog.h"
#include "glchildprocess.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "actions/qactionvideobutton.h"
#include "app/qadminmanager.h"
#include "services/qapplog.h"
#include "qgenericactionfactory.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "services/settings/qsettingsmanager.h"
#include "video/qvideobutton.h"
#include "video/qvideodisplaygridlayout.h"
#include "video/renderer/qvideorenderergl.h"
#include "videotestdisplay.h"
#include "videotestredraw.h"
#include "videotestrenderer.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

namespace {

using Entry = QVideoLayerActions::Entry;

QString panelText(const QList<Entry>& panel)
{
    QStringList parts;
    for (const Entry& e : panel)
        parts << QStringLiteral("%1,%2 %3/%4").arg(e.cell.x()).arg(e.cell.y()).arg(e.action).arg(e.style);
    return parts.join(QStringLiteral("; "));
}

QVariantList ints(std::initializer_list<int> values)
{
    QVariantList list;
    for (int v : values)
        list << v;
    return list;
}

} // namespace

TEST(QVideoLayerActionsTest, StoredListsMakeThePanel)
{
    struct Case
    {
        const char* what;
        QVariant columns, rows, actions, styles;
        const char* panel;
        const char* error;
    };
    const QStringList two { QStringLiteral("Plain.a"), QStringLiteral("Plain.b") };
    const Case cases[] = {
        { "nothing stored", QVariant(), QVariant(), QVariant(), QVariant(), "", "" },
        { "empty columns", QVariantList(), ints({ 1 }), QStringList { "x" }, QVariant(), "", "" },
        { "two buttons", ints({ 1, 29 }), ints({ 2, 19 }), two, ints({ 0, 2 }), "1,2 Plain.a/0; 29,19 Plain.b/2", "" },
        { "styles missing count as icons", ints({ 1, 3 }), ints({ 2, 2 }), two, ints({ 1 }),
          "1,2 Plain.a/1; 3,2 Plain.b/0", "" },
        { "stored as text", QStringList { "4", "5" }, QStringList { "6", "7" }, two, QStringList { "2", "1" },
          "4,6 Plain.a/2; 5,7 Plain.b/1", "" },
        { "a style it cannot draw", ints({ 1, 3 }), ints({ 2, 2 }), two, ints({ -1, 9 }),
          "1,2 Plain.a/0; 3,2 Plain.b/0", "" },
        { "anchors off the grid", ints({ 30, -1 }), ints({ 0, 0 }), two, QVariant(), "", "" },
        { "rows of another length", ints({ 1, 2 }), ints({ 1 }), two, QVariant(), "",
          "Q_ASSERTL(columns.size() == rows.size())" },
        { "actions of another length", ints({ 1, 2 }), ints({ 1, 1 }), QStringList { "Plain.a" }, QVariant(), "",
          "Q_ASSERTL(columns.size() == actions.size())" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const QList<Entry> panel = QVideoLayerActions::parsePanel(c.columns, c.rows, c.actions, c.styles, &error);
        EXPECT_EQ(panelText(panel), QString::fromLatin1(c.panel));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

TEST(QVideoLayerActionsTest, CellsOfPoints)
{
    struct Case
    {
        QPointF p;
        QSizeF size;
        QPoint cell;
    };
    const Case cases[] = {
        { { 0, 0 }, { 600, 400 }, { 0, 0 } },
        { { 19.9, 19.9 }, { 600, 400 }, { 0, 0 } },
        { { 20, 20 }, { 600, 400 }, { 1, 1 } },
        { { 599.9, 399.9 }, { 600, 400 }, { 29, 19 } },
        { { 600, 400 }, { 600, 400 }, { 30, 20 } },
        // Truncated toward zero, as the display computes it.
        { { -5, -5 }, { 600, 400 }, { 0, 0 } },
        { { -25, 10 }, { 600, 400 }, { -1, 0 } },
        { { 15, 15 }, { 45, 30 }, { 10, 10 } },
        { { 10, 10 }, { 0, 400 }, { -1, -1 } },
        { { 10, 10 }, { 600, 0 }, { -1, -1 } },
        { { 1e30, -1e30 }, { 1, 1 }, { 1000000, -1000000 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVideoLayerActions::cellAt(c.p, c.size), c.cell) << c.p.x() << "," << c.p.y();
}

namespace {

// An action as a plugin's factory makes it: its text is its name.
class PanelAction : public QAction
{
public:
    PanelAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(name, parent)
    {
    }
};

class PanelHux : public FakeHux
{
public:
    AdminManagerInterface* admin() override { return adminManager; }
    AdminManagerInterface* adminManager = nullptr;
};

// A layer over a real layout's settings, driven by hand on the test thread; the display is 600 x
// 400, so a cell is 20 x 20.
class ActionLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        hux.actionManager = &actions;
        hux.adminManager = &admin;
        ASSERT_TRUE(actions.addFactory(QStringLiteral("Plain"), QString(), QStringLiteral("Plain"), QString(),
                                       new QGenericActionFactory<PanelAction>(&hux)));
        ASSERT_TRUE(actions.addFactory(QStringLiteral("VirtualKey"), QString(), QStringLiteral("Keys"), QString(),
                                       new QGenericActionFactory<PanelAction>(&hux)));
        types.loadGridTypes(folder.path(), nullptr);
        settings = std::make_unique<QGridLayoutSettings>(&hux, QStringLiteral("layout.first"),
                                                         types.gridData(QStringLiteral("layout.grid2x2c4")));
        adapter = std::make_unique<QVideoDisplayGridLayout>(settings.get());
        display.layout = adapter.get();
        widget.resize(600, 400);
    }
    void TearDown() override
    {
        if (layer)
            layer->stop();
        layer.reset();
        settings.reset();
        manager.reset();
    }

    void store(const QVariantList& columns, const QVariantList& rows, const QStringList& names, const QVariantList& styles)
    {
        settings->setParam(QStringLiteral("columns"), columns);
        settings->setParam(QStringLiteral("rows"), rows);
        settings->setParam(QStringLiteral("actions"), names);
        settings->setParam(QStringLiteral("buttonStyles"), styles);
    }
    // The four lists as they were saved.
    QString saved() const
    {
        return panelText(QVideoLayerActions::parsePanel(
            settings->param(QStringLiteral("columns")), settings->param(QStringLiteral("rows")),
            settings->param(QStringLiteral("actions")), settings->param(QStringLiteral("buttonStyles"))));
    }
    void makeLayer()
    {
        layer = std::make_unique<QVideoLayerActions>(&hux, &widget, &display);
        layer->setClock([this] { return clock; });
        layer->start(nullptr);
    }
    void logIn() { ASSERT_TRUE(admin.logIn(QString())); }
    // Sends one drag of name onto the layer at p, as Qt delivers it to the display's widget.
    struct DropResult
    {
        bool entered = false;
        bool dropped = false;
        Qt::DropAction action = Qt::IgnoreAction;
    };
    DropResult dragOnto(const QMimeData* data, const QPoint& p)
    {
        DropResult r;
        QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        r.entered = layer->handleEvent(&enter);
        QDragMoveEvent move(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        layer->handleEvent(&move);
        QDropEvent drop(p, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        r.dropped = layer->handleEvent(&drop);
        r.action = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        return r;
    }
    DropResult dropName(const QString& name, const QPoint& p)
    {
        QMimeData data;
        data.setText(name);
        return dragOnto(&data, p);
    }
    bool press(const QPoint& p, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonPress, p, button, button, Qt::NoModifier);
        return layer->handleEvent(&e);
    }
    static QPoint centre(int column, int row) { return QPoint(column * 20 + 10, row * 20 + 10); }

    GuiTestHome home;
    QTemporaryDir folder;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    PanelHux hux;
    QActionManager actions;
    QAdminManager admin;
    QGridTypes types;
    std::unique_ptr<QGridLayoutSettings> settings;
    std::unique_ptr<QVideoDisplayGridLayout> adapter;
    TestDisplay display;
    QWidget widget;
    std::unique_ptr<QVideoLayerActions> layer;
    qint64 clock = 1000;
};

} // namespace

TEST_F(ActionLayerTest, TheStoredPanelIsShownAtItsCells)
{
    store(ints({ 2, 29, 2 }), ints({ 3, 19, 3 }), { "Plain.a", "VirtualKey.A", "Plain.b" }, ints({ 1, 2, 0 }));
    makeLayer();
    // A later entry for the same cell wins.
    EXPECT_EQ(panelText(layer->panel()), QStringLiteral("2,3 Plain.b/0; 29,19 VirtualKey.A/2"));
    QActionVideoButton* key = layer->buttonAnchoredAt(QPoint(29, 19));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(layer->isStarted(key));
    EXPECT_TRUE(key->button()->isVisible());
    // Three cells wide from the last column: it reaches past the edge and stays there.
    EXPECT_EQ(key->button()->rect(), QRect(580, 380, 60, 20));
    EXPECT_EQ(layer->buttonAnchoredAt(QPoint(2, 3))->button()->rect(), QRect(40, 60, 20, 20));

    // A new size moves the buttons and the grid points with it.
    widget.resize(300, 200);
    layer->resized();
    EXPECT_EQ(key->button()->rect(), QRect(290, 190, 30, 10));
    const QVector<QPointF> dots = layer->dots();
    ASSERT_EQ(dots.size(), 29 * 19);
    EXPECT_EQ(dots.first(), QPointF(10, 10));
    EXPECT_EQ(dots.last(), QPointF(290, 190));

    layer->stop();
    EXPECT_FALSE(layer->isStarted(key));
    layer.reset();
}

TEST_F(ActionLayerTest, ListsThatDoNotFitLoadNothing)
{
    struct Case
    {
        const char* what;
        QVariantList columns, rows;
        QStringList names;
    };
    const Case cases[] = {
        { "no columns", {}, ints({ 1 }), { "Plain.a" } },
        { "rows short", ints({ 1, 2 }), ints({ 1 }), { "Plain.a", "Plain.b" } },
        { "names short", ints({ 1, 2 }), ints({ 1, 1 }), { "Plain.a" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.columns, c.rows, c.names, {});
        makeLayer();
        EXPECT_TRUE(layer->panel().isEmpty());
        layer->stop();
        layer.reset();
    }
}

TEST_F(ActionLayerTest, APanelIsReadOnceTheDisplayHasItsLayout)
{
    store(ints({ 4 }), ints({ 5 }), { "Plain.a" }, ints({ 1 }));
    // As the factory makes it: the layer first, the layout afterwards, before the start.
    display.layout = nullptr;
    layer = std::make_unique<QVideoLayerActions>(&hux, &widget, &display);
    EXPECT_TRUE(layer->panel().isEmpty());
    display.layout = adapter.get();
    layer->start(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layer->panel().isEmpty(); }, 5000));
    QActionVideoButton* b = layer->buttonAnchoredAt(QPoint(4, 5));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(layer->isStarted(b));
    EXPECT_EQ(b->button()->rect(), QRect(80, 100, 40, 20));
}

TEST_F(ActionLayerTest, DroppedNamesArePlacedOnlyOnFreeCells)
{
    struct Case
    {
        const char* what;
        bool administrator;
        const char* name;
        QPoint at;
        bool entered;
        bool placed; // the drop is taken with the proposed action, not refused
        const char* saved;
    };
    // The stored panel: a two-cell button at (3, 1) and a three-cell one at (10, 1).
    const char* before = "3,1 Plain.a/1; 10,1 Plain.b/2";
    const Case cases[] = {
        { "a free cell", true, "Plain.x", centre(5, 1), true, true,
          "3,1 Plain.a/1; 5,1 Plain.x/0; 10,1 Plain.b/2" },
        { "a key action", true, "VirtualKey.Q", centre(0, 19), true, true,
          "0,19 VirtualKey.Q/0; 3,1 Plain.a/1; 10,1 Plain.b/2" },
        { "the second cell of a wide button", true, "Plain.x", centre(4, 1), true, false, before },
        { "the third cell of the widest", true, "Plain.x", centre(12, 1), true, false, before },
        { "just after the widest", true, "Plain.x", centre(13, 1), true, true,
          "3,1 Plain.a/1; 10,1 Plain.b/2; 13,1 Plain.x/0" },
        { "a camera", true, "video..live..0..hux..0", centre(5, 5), false, false, before },
        { "an e-map", true, "emap.ground", centre(5, 5), false, false, before },
        { "no factory", true, "Nothing.x", centre(5, 5), false, false, before },
        { "an operator", false, "Plain.x", centre(5, 5), false, false, before },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        admin.logOut();
        if (c.administrator)
            logIn();
        store(ints({ 3, 10 }), ints({ 1, 1 }), { "Plain.a", "Plain.b" }, ints({ 1, 2 }));
        makeLayer();
        const DropResult r = dropName(QString::fromLatin1(c.name), c.at);
        EXPECT_EQ(r.entered, c.entered);
        EXPECT_EQ(r.dropped, c.entered);
        EXPECT_EQ(r.action != Qt::IgnoreAction, c.placed);
        EXPECT_FALSE(layer->isDragActive());
        EXPECT_EQ(saved(), QString::fromLatin1(c.saved));
        EXPECT_EQ(panelText(layer->panel()), QString::fromLatin1(c.saved));
        if (c.placed) {
            // Placed at once (no video thread here) at its cell.
            QActionVideoButton* b = layer->buttonAnchoredAt(QVideoLayerActions::cellAt(c.at, QSizeF(600, 400)));
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(layer->isStarted(b));
            EXPECT_TRUE(b->button()->isVisible());
            EXPECT_EQ(b->button()->rect().topLeft(), c.at - QPoint(10, 10));
        }
        layer->stop();
        layer.reset();
    }
}

TEST_F(ActionLayerTest, DraggingAButtonMovesOrRemovesIt)
{
    struct Case
    {
        const char* what;
        qint64 held;            // ms between the press and the drop
        QPoint to;              // where the drag ends on this display; null: elsewhere
        Qt::DropAction outcome; // what the drag reports when it ends elsewhere
        const char* saved;
        bool released;
    };
    const Case cases[] = {
        { "onto a free cell", 300, centre(8, 8), Qt::MoveAction,
          "1,1 Plain.b/0; 8,8 Plain.a/1", false },
        { "one cell to the right, over its own second cell", 300, centre(3, 2), Qt::MoveAction,
          "1,1 Plain.b/0; 3,2 Plain.a/1", false },
        { "onto another button", 300, centre(1, 1), Qt::MoveAction, "1,1 Plain.b/0; 2,2 Plain.a/1", false },
        { "next to another, too narrow", 300, centre(0, 1), Qt::MoveAction,
          "1,1 Plain.b/0; 2,2 Plain.a/1", false },
        { "a short click", 100, centre(2, 2), Qt::MoveAction, "1,1 Plain.b/0; 2,2 Plain.a/1", false },
        { "taken by another target", 300, QPoint(), Qt::MoveAction, "1,1 Plain.b/0", true },
        { "cancelled", 300, QPoint(), Qt::IgnoreAction, "1,1 Plain.b/0; 2,2 Plain.a/1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logIn();
        store(ints({ 1, 2 }), ints({ 1, 2 }), { "Plain.b", "Plain.a" }, ints({ 0, 1 }));
        makeLayer();
        QActionVideoButton* dragged = layer->buttonAnchoredAt(QPoint(2, 2));
        ASSERT_NE(dragged, nullptr);
        bool hiddenWhileDragged = false;
        QString text;
        layer->setDragRunner([&](QDrag* drag) {
            text = drag->mimeData()->text();
            if (c.to.isNull())
                return c.outcome;
            clock += c.held;
            QDragEnterEvent enter(c.to, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            EXPECT_TRUE(layer->handleEvent(&enter));
            QDragMoveEvent move(c.to, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            EXPECT_TRUE(layer->handleEvent(&move));
            EXPECT_EQ(layer->targetCell(), QVideoLayerActions::cellAt(c.to, QSizeF(600, 400)));
            hiddenWhileDragged = !dragged->button()->isVisible();
            QDropEvent drop(c.to, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            drop.setDropAction(Qt::MoveAction);
            EXPECT_TRUE(layer->handleEvent(&drop));
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        });
        // A press on the button's second cell drags it; after a short click the button itself
        // takes the press.
        EXPECT_TRUE(press(centre(3, 2)));
        EXPECT_EQ(text, QStringLiteral("Plain.a"));
        EXPECT_EQ(saved(), QString::fromLatin1(c.saved));
        EXPECT_EQ(panelText(layer->panel()), QString::fromLatin1(c.saved));
        EXPECT_EQ(layer->isStarted(dragged), !c.released);
        if (!c.to.isNull()) {
            EXPECT_TRUE(hiddenWhileDragged);
        }
        if (!c.released) {
            EXPECT_TRUE(dragged->button()->isVisible());
        }
        // A short click reaches the buttons as an ordinary press.
        EXPECT_EQ(dragged->button()->isPressed(), c.held < 250);
        layer->stop();
        layer.reset();
        admin.logOut();
    }
}

TEST_F(ActionLayerTest, TheButtonMenuRestylesAndRemoves)
{
    struct Case
    {
        const char* what;
        QPoint at;            // the right click
        const char* menu;     // the entries, ticked with [x]
        const char* choose;   // null: the menu is closed
        bool confirm;
        const char* saved;
    };
    // (2, 2) icon only, with (3, 2) next to it; (10, 2) text only with nothing beside it.
    const char* before = "2,2 Plain.a/0; 3,2 Plain.b/0; 10,2 Plain.c/1";
    const Case cases[] = {
        { "a neighbour leaves only the icon", centre(2, 2), "Icon only [x]|-|Remove this action", nullptr, false, before },
        { "room for three", centre(10, 2), "Icon only|Text only [x]|Icon and text|-|Remove this action",
          "Icon and text", false, "2,2 Plain.a/0; 3,2 Plain.b/0; 10,2 Plain.c/2" },
        { "the second cell opens the same menu", centre(11, 2),
          "Icon only|Text only [x]|Icon and text|-|Remove this action", "Icon only", false,
          "2,2 Plain.a/0; 3,2 Plain.b/0; 10,2 Plain.c/0" },
        { "removal refused", centre(3, 2), "Icon only [x]|Text only|Icon and text|-|Remove this action",
          "Remove this action", false, before },
        { "removal confirmed", centre(3, 2), "Icon only [x]|Text only|Icon and text|-|Remove this action",
          "Remove this action", true, "2,2 Plain.a/0; 10,2 Plain.c/1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logIn();
        store(ints({ 2, 3, 10 }), ints({ 2, 2, 2 }), { "Plain.a", "Plain.b", "Plain.c" }, ints({ 0, 0, 1 }));
        makeLayer();
        QStringList entries;
        layer->setMenuRunner([&](QMenu* menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                entries << (a->isSeparator() ? QStringLiteral("-")
                                             : a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString()));
                if (c.choose && a->text() == QLatin1String(c.choose))
                    chosen = a;
            }
            return chosen;
        });
        bool asked = false;
        layer->setQuestionRunner([&] {
            asked = true;
            return c.confirm;
        });
        QActionVideoButton* target = layer->buttonAnchoredAt(QVideoLayerActions::cellAt(c.at, QSizeF(600, 400)));
        if (!target)
            target = layer->buttonAnchoredAt(QPoint(10, 2));
        EXPECT_TRUE(press(c.at, Qt::RightButton));
        EXPECT_EQ(entries.join(QLatin1Char('|')), QString::fromLatin1(c.menu));
        EXPECT_EQ(asked, c.choose && QLatin1String(c.choose) == QLatin1String("Remove this action"));
        EXPECT_EQ(saved(), QString::fromLatin1(c.saved));
        EXPECT_EQ(panelText(layer->panel()), QString::fromLatin1(c.saved));
        const bool removed = asked && c.confirm;
        EXPECT_EQ(layer->isStarted(target), !removed);
        layer->stop();
        layer.reset();
        admin.logOut();
    }
    // A right click beside every button opens nothing.
    logIn();
    store(ints({ 2 }), ints({ 2 }), { "Plain.a" }, ints({ 0 }));
    makeLayer();
    bool opened = false;
    layer->setMenuRunner([&](QMenu*) -> QAction* {
        opened = true;
        return nullptr;
    });
    EXPECT_FALSE(press(centre(3, 2), Qt::RightButton));
    EXPECT_FALSE(opened);
}

TEST_F(ActionLayerTest, AnOperatorOnlyPressesTheButtons)
{
    store(ints({ 2 }), ints({ 2 }), { "Plain.a" }, ints({ 1 }));
    makeLayer();
    QActionVideoButton* b = layer->buttonAnchoredAt(QPoint(2, 2));
    ASSERT_NE(b, nullptr);
    b->setTriggerDelay(0);
    int triggered = 0;
    QObject::connect(b->action(), &QAction::triggered, [&] { ++triggered; });
    bool dragged = false, menu = false;
    layer->setDragRunner([&](QDrag*) {
        dragged = true;
        return Qt::IgnoreAction;
    });
    layer->setMenuRunner([&](QMenu*) -> QAction* {
        menu = true;
        return nullptr;
    });
    EXPECT_FALSE(press(centre(3, 2), Qt::RightButton));
    EXPECT_TRUE(press(centre(3, 2)));
    QMouseEvent release(QEvent::MouseButtonRelease, centre(3, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(layer->handleEvent(&release));
    ASSERT_TRUE(QTest::qWaitFor([&] { return triggered == 1; }, 5000));
    EXPECT_FALSE(dragged);
    EXPECT_FALSE(menu);
    EXPECT_FALSE(dropName(QStringLiteral("Plain.x"), centre(8, 8)).entered);
    EXPECT_EQ(saved(), QStringLiteral("2,2 Plain.a/1"));
    // Beside the button nothing is taken.
    EXPECT_FALSE(press(centre(9, 9)));
}


// The panel asks for drawn ticks while a button fades or grows, once a task gave a button a new
// face, placed or released it, and while a drag's dots and target change (the target shows only
// once a press is no longer a click); else it stands still. The renderer's 400 x 400 make cells of
// 13.3 x 20.
TEST_F(ActionLayerTest, WantsARedrawOnlyWhileThePanelChanges)
{
    RecordingRenderer renderer;
    display.renderer = &renderer;
    QFakeClockScheduler video;
    logIn();
    store(ints({ 2 }), ints({ 3 }), { "Plain.a" }, ints({ 0 }));
    layer = std::make_unique<QVideoLayerActions>(&hux, &widget, &display);
    layer->setClock([this] { return clock; });
    layer->start(&video);
    const auto at = [](int column, int row) { return QPoint(column * 400 / 30 + 6, row * 20 + 10); };
    QActionVideoButton* button = layer->buttonAnchoredAt(QPoint(2, 3));
    ASSERT_NE(button, nullptr);
    const auto mouse = [&](QEvent::Type type, const QPoint& p) {
        QMouseEvent e(type, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        layer->handleEvent(&e);
    };
    QMimeData name;
    name.setText(QStringLiteral("Plain.x"));
    const auto drag = [&](QEvent::Type type, const QPoint& p) {
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent leave;
            layer->handleEvent(&leave);
            return;
        }
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(p, Qt::CopyAction | Qt::MoveAction, &name, Qt::LeftButton, Qt::NoModifier);
            layer->handleEvent(&e);
            return;
        }
        QDragMoveEvent e(p, Qt::CopyAction | Qt::MoveAction, &name, Qt::LeftButton, Qt::NoModifier);
        layer->handleEvent(&e);
    };
    QAction* remove = nullptr;
    layer->setMenuRunner([&](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Remove this action"))
                remove = a;
        return remove;
    });
    layer->setQuestionRunner([] { return true; });

    struct Step
    {
        const char* what;
        std::function<void()> change;
        int renders;
    };
    const Step steps[] = {
        // A shown button fades in to 0.9 at 0.02 a tick.
        { "the stored button shown", [] {}, 45 },
        { "nothing", [] {}, 0 },
        { "the pointer over the button", [&] { mouse(QEvent::MouseMove, at(2, 3)); }, 5 },
        { "the pointer off it", [&] { mouse(QEvent::MouseMove, at(20, 15)); }, 5 },
        { "the action's text changed, its face not yet painted", [&] { button->action()->setText("Renamed"); }, 0 },
        { "the face painted on the video thread", [&] { video.runPending(); }, 1 },
        { "a name dragged in shows the dots and its target", [&] { drag(QEvent::DragEnter, at(10, 10)); }, 1 },
        { "the drag on the same cell", [&] { drag(QEvent::DragMove, at(10, 10) + QPoint(1, 1)); }, 0 },
        { "the drag over the button", [&] { drag(QEvent::DragMove, at(2, 3)); }, 1 },
        { "the drag leaves", [&] { drag(QEvent::DragLeave, QPoint()); }, 1 },
        { "a drop saved, its button not yet placed", [&] { dropName(QStringLiteral("Plain.x"), at(10, 10)); }, 1 },
        { "the dropped button placed by its task", [&] { video.runPending(); }, 45 },
        { "a removal confirmed", [&] { press(at(10, 10), Qt::RightButton); }, 1 },
        { "the removed button released by its task", [&] { video.runPending(); }, 1 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(layer->wantsRedraw(), s.renders > 0);
        EXPECT_EQ(rendersUntilStill(*layer, display), s.renders);
    }
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(saved(), QStringLiteral("2,3 Plain.a/0"));

    // A dragged button: its target is drawn only once the press is no longer a click.
    int beforeLimit = -1, afterLimit = -1;
    bool askedAtTheLimit = false;
    layer->setDragRunner([&](QDrag* d) {
        QDragEnterEvent enter(at(12, 12), Qt::MoveAction, d->mimeData(), Qt::LeftButton, Qt::NoModifier);
        layer->handleEvent(&enter);
        beforeLimit = rendersUntilStill(*layer, display);
        clock += 250;
        askedAtTheLimit = layer->wantsRedraw();
        afterLimit = rendersUntilStill(*layer, display);
        QDragLeaveEvent leave;
        layer->handleEvent(&leave);
        return Qt::IgnoreAction;
    });
    press(at(2, 3));
    EXPECT_GE(beforeLimit, 1) << "the dots, and the button fading out";
    EXPECT_TRUE(askedAtTheLimit);
    EXPECT_GE(afterLimit, 1);
    EXPECT_GT(rendersUntilStill(*layer, display), 0) << "the dots gone, the button shown again";
    EXPECT_FALSE(layer->wantsRedraw());
    display.renderer = nullptr;
}

namespace {

// The panel drawn through the real renderer (run by VideoLayerActionsGl.OnDesktopAndEsUnderXvfb).
class VideoLayerActionsChild : public ActionLayerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useGlChildKind()) << "run by VideoLayerActionsGl.OnDesktopAndEsUnderXvfb";
        ActionLayerTest::SetUp();
        share.setFormat(QSurfaceFormat::defaultFormat());
        ASSERT_TRUE(share.create());
        renderer = std::make_unique<QVideoRendererGl>(&share, &glWidget);
        renderer->resize(QSize(600, 400), 1);
        renderer->initialize();
        display.renderer = renderer.get();
    }
    void TearDown() override
    {
        if (layer)
            layer->stop();
        layer.reset();
        if (renderer)
            renderer->release();
        ActionLayerTest::TearDown();
    }
    QImage draw()
    {
        renderer->clear(QColor(100, 100, 100));
        layer->render();
        return renderer->readBack();
    }
    // The darkest grey level around p (points may fall on a neighbouring pixel).
    static int darkest(const QImage& image, const QPoint& p)
    {
        int level = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                level = qMin(level, image.pixelColor(p + QPoint(dx, dy)).green());
        return level;
    }

    QOpenGLContext share;
    QWidget glWidget;
    std::unique_ptr<QVideoRendererGl> renderer;
};

} // namespace

TEST_F(VideoLayerActionsChild, DISABLED_ButtonsGridAndDropTarget)
{
    store(ints({ 2 }), ints({ 2 }), { "Plain.a" }, ints({ 0 }));
    logIn();
    makeLayer();
    // The button's face fades in to 0.9: white over the picture at its cell.
    display.ticks += 100;
    QImage image = draw();
    EXPECT_GT(image.pixelColor(50, 50).green(), 200);
    EXPECT_EQ(image.pixelColor(150, 150).rgb() & 0xffffff, 0x646464u);
    // No grid while nothing is dragged.
    EXPECT_EQ(darkest(image, QPoint(200, 200)), 100);

    // An accepted drag: black grid points and the free target cell darkened.
    QMimeData data;
    data.setText(QStringLiteral("Plain.x"));
    QDragEnterEvent enter(centre(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(layer->handleEvent(&enter));
    image = draw();
    EXPECT_LT(darkest(image, QPoint(100, 100)), 20);
    EXPECT_NEAR(image.pixelColor(210, 210).green(), 100 * (255 - 196) / 255, 4);
    // Over the button: the target turns red (seen at the face's rounded corner, which the button
    // drawn over it leaves clear).
    QDragMoveEvent move(centre(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(layer->handleEvent(&move));
    image = draw();
    const QColor refused = image.pixelColor(40, 40);
    EXPECT_GT(refused.red(), refused.green() + 30);
    EXPECT_EQ(image.pixelColor(210, 210).rgb() & 0xffffff, 0x646464u);
    // Gone with the drag.
    QDragLeaveEvent leave;
    EXPECT_TRUE(layer->handleEvent(&leave));
    EXPECT_EQ(darkest(draw(), QPoint(100, 100)), 100);
}

TEST(VideoLayerActionsGl, OnDesktopAndEsUnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    passesOnDesktopAndEs(xvfb.environment(), QStringLiteral("VideoLayerActionsChild.*"), 1, 180000);
}
