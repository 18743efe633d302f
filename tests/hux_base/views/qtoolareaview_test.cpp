// Tool areas inside the real GUI root: its action manager makes the buttons, its administrator
// manager switches editing, its settings manager keeps the lists in the connection's group files.
#include "interfaces/actionfactoryinterface.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"
#include "views/qtoolareaview.h"
#include "services/qviewmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidgetAction>

#include <memory>

namespace {

// A widget with a fixed size hint, for the cell measure.
class Sized : public QWidget
{
public:
    explicit Sized(QSize hint, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_hint(hint)
    {
    }
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

class SizedAction : public QWidgetAction
{
public:
    SizedAction(QSize hint, QObject* parent)
        : QWidgetAction(parent)
        , m_hint(hint)
    {
    }

protected:
    QWidget* createWidget(QWidget* parent) override { return new Sized(m_hint, parent); }

private:
    QSize m_hint;
};

// "Plain.*": an action that counts its triggers; "Wide.*": a 50 x 30 widget action.
class AreaActions : public ActionFactoryInterface
{
public:
    explicit AreaActions(int* triggered)
        : m_triggered(triggered)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    QAction* create(QObject* parent, const QString& name, const QContextData&) override
    {
        if (name.startsWith(QLatin1String("Wide")))
            return new SizedAction(QSize(50, 30), parent);
        QPixmap icon(20, 20);
        icon.fill(Qt::darkGreen);
        auto* action = new QAction(QIcon(icon), name, parent);
        int* triggered = m_triggered;
        QObject::connect(action, &QAction::triggered, [triggered] { ++*triggered; });
        return action;
    }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}

private:
    int* m_triggered;
};

QMimeData* mime(const QString& text, QPoint hotspot = QPoint(), QSize cells = QSize(), int style = -2)
{
    auto* data = new QMimeData;
    data->setText(text);
    if (!hotspot.isNull()) {
        data->setData("application/x-hotspot-x", QByteArray::number(hotspot.x()));
        data->setData("application/x-hotspot-y", QByteArray::number(hotspot.y()));
    }
    if (cells.isValid()) {
        data->setData("application/x-object-width", QByteArray::number(cells.width()));
        data->setData("application/x-object-height", QByteArray::number(cells.height()));
    }
    if (style != -2)
        data->setData("application/x-toolbutton-style", QByteArray::number(style));
    return data;
}

// Runs one step on the next pop-up or modal box that opens.
class NextModal : public QObject
{
public:
    explicit NextModal(std::function<void(QWidget*)> step)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, step] {
            QWidget* active = QApplication::activePopupWidget();
            if (!active)
                active = QApplication::activeModalWidget();
            if (!active || active == m_last)
                return;
            m_last = active;
            step(active);
        });
        m_timer.start(0);
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

void chooseMenuEntry(QWidget* popup, const QString& text)
{
    auto* menu = qobject_cast<QMenu*>(popup);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    menu->close();
    FAIL() << "no entry " << text.toStdString();
}

class ToolAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(0);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        hux->actionManager()->addFactory("Plain", QString(), QString(), QString(), new AreaActions(&triggered));
        hux->actionManager()->addFactory("Wide", QString(), QString(), QString(), new AreaActions(&triggered));
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
    }
    void TearDown() override
    {
        area.reset();
        hux.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    void makeArea()
    {
        area.reset(new QToolAreaView(hux.get(), "ToolAreaView", nullptr,
            hux->settings()->globalSettings("toolAreaTest"), QContextData(), nullptr));
        area->resize(360, 144);
    }
    QString ini() const { return home.settingsPath() + "/site/toolAreaTest.ini"; }
    void login() { ASSERT_TRUE(hux->adminManager()->logIn(QString())); }
    // Enter, then drop, at a position; whether the drop was taken.
    bool dropAt(QPoint pos, QMimeData* data)
    {
        std::unique_ptr<QMimeData> owned(data);
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area.get(), &drop);
        return drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
    }
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList places() const
    {
        QStringList result;
        for (QWidget* item : area->items()) {
            const QRect r = area->item(item).rect;
            result << QString("%1 %2,%3 %4x%5 %6").arg(area->item(item).type).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(area->item(item).style);
        }
        result.sort();
        return result;
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QToolAreaView> area;
    int triggered = 0;
};

TEST(ToolAreaValuesTest, CellsTruncateTowardZero)
{
    const struct {
        QPoint pos;
        QPoint hotspot;
        QPoint cell;
    } table[] = {
        { { 3, 40 }, { 13, 0 }, { 0, 1 } },
        { { 35, 35 }, { 0, 0 }, { 0, 0 } },
        { { 36, 71 }, { 0, 0 }, { 1, 1 } },
        { { 100, 100 }, { 28, 28 }, { 2, 2 } },
        { { 0, 0 }, { 40, 80 }, { -1, -2 } },
    };
    for (const auto& row : table)
        EXPECT_EQ(QToolAreaValues::cellAt(row.pos, row.hotspot), row.cell) << row.pos.x() << "," << row.pos.y();
}

TEST(ToolAreaValuesTest, StoredListsAndDragValuesAreChecked)
{
    QStringList skipped;
    const auto items = QToolAreaValues::readStored(QStringList { "a", "", "c", "d", "e", "f" },
        QVariantList { QRect(0, 0, 1, 1), QRect(1, 0, 1, 1), QRect(2000, 0, 1, 1), QRect(0, 0, 1, 1),
            QRect(5, 5, 2, 1), QRect(0, -1, 1, 1) },
        QVariantList { -1, 0, 1, 9, 2, 0 }, &skipped);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).type, "a");
    EXPECT_EQ(items.at(1).rect, QRect(5, 5, 2, 1));
    EXPECT_EQ(items.at(1).style, 2);
    EXPECT_EQ(skipped, (QStringList { "1: Q_ASSERTL(!type.isEmpty())", "2: place outside the grid",
                           "3: unknown button style", "5: place outside the grid" }));

    std::unique_ptr<QMimeData> data(mime("Plain.x", QPoint(2147483647, -5), QSize(5000, 1), 77));
    const auto drop = QToolAreaValues::readDrop(data.get());
    EXPECT_EQ(drop.type, "Plain.x");
    EXPECT_EQ(drop.hotspot, QPoint(0, -5));
    EXPECT_TRUE(drop.size.isEmpty());
    EXPECT_EQ(drop.style, -1);
}

TEST_F(ToolAreaTest, ButtonsTakeWholeCells)
{
    Sized wide(QSize(50, 30));
    Sized square(QSize(36, 36));
    Sized tiny(QSize(1, 1));
    Sized big(QSize(73, 72));
    EXPECT_EQ(QToolAreaView::itemSize(&wide), QSize(2, 1));
    EXPECT_EQ(QToolAreaView::itemSize(&square), QSize(1, 1));
    EXPECT_EQ(QToolAreaView::itemSize(&tiny), QSize(1, 1));
    EXPECT_EQ(QToolAreaView::itemSize(&big), QSize(3, 2));
    // Pixel geometry: cells x 36, shrunk by 2 on every side.
    makeArea();
    ASSERT_TRUE(area->addItem(QRect(1, 2, 2, 1), "Plain.a", -1));
    EXPECT_EQ(area->items().first()->geometry(), QRect(38, 74, 68, 32));
    EXPECT_FALSE(area->addItem(QRect(0, 0, 1, 1), "Nobody.b", -1));
}

TEST_F(ToolAreaTest, DropsNeedAnAdministratorAFactoryAndAFreePlace)
{
    makeArea();
    // Not logged in: nothing is taken.
    EXPECT_FALSE(dropAt(QPoint(3, 40), mime("Plain.a", QPoint(13, 1))));
    EXPECT_TRUE(area->items().isEmpty());

    login();
    EXPECT_TRUE(area->isPaintGrid());
    // (3 - 13) / 36 is column 0; the size is measured when the drag brings none.
    EXPECT_TRUE(dropAt(QPoint(3, 40), mime("Plain.a", QPoint(13, 1))));
    // A size from the drag; a style from the drag.
    EXPECT_TRUE(dropAt(QPoint(150, 10), mime("Plain.b", QPoint(), QSize(2, 1), 1)));
    // A widget action measured: 50 x 30 is 2 x 1.
    EXPECT_TRUE(dropAt(QPoint(10, 110), mime("Wide.c")));
    EXPECT_EQ(places(), (QStringList { "Plain.a 0,1 1x1 -1", "Plain.b 4,0 2x1 1", "Wide.c 0,3 2x1 -1" }));
    auto* b = qobject_cast<QToolButton*>(area->itemAt(QPoint(4, 0)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextOnly);
    // The marker is gone after each drop.
    EXPECT_TRUE(area->markerRect().isEmpty());

    // An occupied place refuses; an unknown action is not even entered.
    EXPECT_FALSE(dropAt(QPoint(5, 40), mime("Plain.d")));
    EXPECT_FALSE(dropAt(QPoint(200, 100), mime("Nobody.e")));
    EXPECT_EQ(area->items().size(), 3);

    // A move over an occupied place is ignored, over a free one accepted.
    std::unique_ptr<QMimeData> data(mime("Plain.f", QPoint(), QSize(1, 1)));
    QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent over(QPoint(5, 40), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.get(), &over);
    EXPECT_FALSE(over.isAccepted());
    EXPECT_FALSE(area->isMarkerFree());
    QDragMoveEvent free(QPoint(300, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.get(), &free);
    EXPECT_TRUE(free.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(area.get(), &leave);
    EXPECT_TRUE(area->markerRect().isEmpty());
}

TEST_F(ToolAreaTest, ADraggedItemMayLandOnItsOwnPlace)
{
    makeArea();
    login();
    ASSERT_TRUE(area->addItem(QRect(1, 1, 1, 1), "Plain.a", 0));
    QWidget* item = area->items().first();
    // What the drag carries.
    std::unique_ptr<QMimeData> carried(area->dragData(item, QPoint(7, 9)));
    EXPECT_EQ(carried->text(), "Plain.a");
    EXPECT_EQ(carried->data("application/x-hotspot-x"), "7");
    EXPECT_EQ(carried->data("application/x-hotspot-y"), "9");
    EXPECT_EQ(carried->data("application/x-object-width"), "1");
    EXPECT_EQ(carried->data("application/x-object-height"), "1");
    EXPECT_EQ(carried->data("application/x-toolbutton-style"), "0");

    // During the drag the item is hidden: its own place is free; the drop adds the new item and
    // the end of the drag removes the old one.
    item->hide();
    EXPECT_TRUE(dropAt(QPoint(36 + 7, 36 + 9), area->dragData(item, QPoint(7, 9))));
    area->finishDrag(item, Qt::MoveAction);
    settle();
    EXPECT_EQ(places(), (QStringList { "Plain.a 1,1 1x1 0" }));

    // An ignored drag shows the item again.
    QWidget* second = area->items().first();
    second->hide();
    area->finishDrag(second, Qt::IgnoreAction);
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(area->items().size(), 1);
}

TEST_F(ToolAreaTest, PlacesAreStoredAndUnevenListsRestoreTheShortest)
{
    makeArea();
    login();
    ASSERT_TRUE(dropAt(QPoint(0, 0), mime("Plain.a")));
    ASSERT_TRUE(dropAt(QPoint(100, 0), mime("Wide.b", QPoint(), QSize(2, 1), 2)));
    // A modified area is saved when it goes at the latest.
    area.reset();
    {
        QSettings file(ini(), QSettings::IniFormat);
        QStringList types = file.value("toolAreaTest/types").toStringList();
        types.sort();
        EXPECT_EQ(types, (QStringList { "Plain.a", "Wide.b" }));
        EXPECT_EQ(file.value("toolAreaTest/rects").toList().size(), 2);
        EXPECT_EQ(file.value("toolAreaTest/styles").toList().size(), 2);
    }
    makeArea();
    EXPECT_EQ(places(), (QStringList { "Plain.a 0,0 1x1 -1", "Wide.b 2,0 2x1 2" }));

    area.reset();
    {
        QSettings file(ini(), QSettings::IniFormat);
        file.setValue("toolAreaTest/types", QStringList { "Plain.x", "Plain.y", "Plain.z" });
        file.setValue("toolAreaTest/rects", QVariantList { QRect(0, 0, 1, 1), QRect(3, 0, 1, 1) });
        file.setValue("toolAreaTest/styles", QVariantList { 0, 1, 2 });
        file.sync();
    }
    makeArea();
    EXPECT_EQ(places(), (QStringList { "Plain.x 0,0 1x1 0", "Plain.y 3,0 1x1 1" }));
}

TEST_F(ToolAreaTest, TheContextMenuChangesStylesAndRemovesWithConsent)
{
    makeArea();
    login();
    ASSERT_TRUE(area->addItem(QRect(0, 0, 1, 1), "Plain.a", 0));
    ASSERT_TRUE(area->addItem(QRect(1, 0, 1, 1), "Plain.b", -1));
    QWidget* a = area->itemAt(QPoint(0, 0));
    {
        NextModal pick([](QWidget* popup) { chooseMenuEntry(popup, "Icon and text"); });
        area->displayObjectContextMenu(a, QPoint(10, 10));
    }
    EXPECT_EQ(area->item(a).style, 2);
    EXPECT_EQ(qobject_cast<QToolButton*>(a)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The place keeps its corner and may now cover its neighbour.
    EXPECT_EQ(area->item(a).rect.topLeft(), QPoint(0, 0));
    EXPECT_EQ(area->item(a).rect.size(), QToolAreaView::itemSize(a));

    QStringList questions;
    {
        NextModal pick([&questions](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                questions << box->windowTitle() + "|" + box->text();
                box->button(QMessageBox::Cancel)->click();
            } else {
                chooseMenuEntry(widget, "Remove this action");
            }
        });
        area->displayObjectContextMenu(a, QPoint(10, 10));
    }
    EXPECT_EQ(questions, (QStringList { "Remove action|Do you really want to delete this action?" }));
    EXPECT_EQ(area->items().size(), 2);
    {
        NextModal pick([](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                box->button(QMessageBox::Ok)->click();
            else
                chooseMenuEntry(widget, "Remove this action");
        });
        area->displayObjectContextMenu(a, QPoint(10, 10));
    }
    settle();
    EXPECT_EQ(places(), (QStringList { "Plain.b 1,0 1x1 -1" }));

    // Without an administrator, or with the menu switched off, no menu opens.
    QWidget* b = area->items().first();
    area->setContextMenuEnabled(false);
    area->displayObjectContextMenu(b, QPoint(10, 10));
    area->setContextMenuEnabled(true);
    hux->adminManager()->logOut();
    area->displayObjectContextMenu(b, QPoint(10, 10));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ToolAreaTest, AdministratorClicksEditAndOperatorClicksTrigger)
{
    makeArea();
    area->show();
    ASSERT_TRUE(area->addItem(QRect(0, 0, 1, 1), "Plain.a", -1));
    QWidget* a = area->items().first();
    login();
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(triggered, 0);
    hux->adminManager()->logOut();
    EXPECT_FALSE(area->isPaintGrid());
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(triggered, 1);
}

TEST_F(ToolAreaTest, AGrabShowsTheDotsTheHintAndTheRedMarker)
{
    makeArea();
    const QImage operatorView = area->grab().toImage();
    login();
    const QImage empty = area->grab().toImage();
    // Dots at the multiples of 36: darker than the background beside them.
    EXPECT_LT(QColor(empty.pixel(36, 36)).lightness(), QColor(empty.pixel(40, 40)).lightness());
    EXPECT_EQ(QColor(operatorView.pixel(36, 36)), QColor(operatorView.pixel(40, 40)));
    // The hint in the middle, only while empty and logged in.
    EXPECT_NE(empty, operatorView);

    ASSERT_TRUE(area->addItem(QRect(2, 1, 1, 1), "Plain.a", -1));
    std::unique_ptr<QMimeData> data(mime("Plain.b", QPoint(), QSize(1, 1)));
    QDragEnterEvent enter(QPoint(2 * 36 + 5, 36 + 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.get(), &enter);
    ASSERT_FALSE(area->isMarkerFree());
    const QImage marked = area->grab().toImage();
    // Between the cell's edge and the button (2 px) the marker shows red.
    const QColor edge(marked.pixel(2 * 36 + 1, 36 + 18));
    EXPECT_GT(edge.red(), edge.green() + 20);
    EXPECT_GT(edge.red(), edge.blue() + 20);

    // A free place shows the dark marker.
    QDragMoveEvent move(QPoint(5 * 36 + 5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.get(), &move);
    ASSERT_TRUE(area->isMarkerFree());
    const QImage dark = area->grab().toImage();
    EXPECT_LT(QColor(dark.pixel(5 * 36 + 18, 18)).lightness(), 80);
}

TEST_F(ToolAreaTest, TheViewManagerMakesIt)
{
    std::unique_ptr<QWidget> view(hux->viewManager()->createView(nullptr, "ToolAreaView", nullptr,
        hux->settings()->globalSettings("toolAreaViewMade"), QContextData()));
    EXPECT_NE(qobject_cast<QToolAreaView*>(view.get()), nullptr);
}

} // namespace
