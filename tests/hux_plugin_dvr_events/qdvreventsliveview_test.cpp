#include "dvreventskit.h"
#include "fakedvrcontroller.h"
#include "qdvreventitem.h"
#include "qdvreventsliveview.h"
#include "qrecentdvreventslist.h"
#include "widgets/qxmlcombobox.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeWidget>

namespace {

constexpr qint64 Minute = 60000;
using C = QDvrEventItem::Column;

class LiveViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.m_tree = sampleTree();
        controller.addServer(server("kols.a", "North"));
        controller.addServer(server("kols.b", "South"));
        controller.addServer(server("subdevice.door.kols.b", "Door box"));
        ASSERT_TRUE(kit.events->bind());
    }
    void TearDown() override { QDvrEventsLiveView::setMouseButtonsProbe(nullptr); }

    // The list after its load, with or without the controller plugin.
    void makeList(bool withController = true)
    {
        if (withController)
            kit.client.app.setPlugins(&controller);
        list = std::make_unique<QRecentDvrEventsList>(
            &kit.hux, EventsKit::eventsObject(), nullptr, kit.clock.function());
        QSignalSpy initialized(list.get(), &QRecentDvrEventsList::initialized);
        ASSERT_TRUE(waitUntil([&] { return initialized.count() == 1; }));
    }
    std::unique_ptr<QDvrEventsLiveView> makeView(const QContextData& parameters = QContextData())
    {
        return std::make_unique<QDvrEventsLiveView>(
            list.get(), &kit.hux, QStringLiteral("DvrEventsLiveView"), nullptr, nullptr, parameters);
    }
    // Posts the events and waits until the list has announced them and the views have taken them
    // (they take the list's changes on the event loop's next turn).
    void post(const QList<QDvrEvent>& events)
    {
        QSignalSpy added(list.get(), &QRecentDvrEventsList::newEvent);
        QSignalSpy finished(list.get(), &QRecentDvrEventsList::eventFinished);
        for (const QDvrEvent& e : events)
            ASSERT_TRUE(kit.events->postEvent(e));
        ASSERT_TRUE(waitUntil([&] { return added.count() + finished.count() >= events.size(); }));
        QCoreApplication::sendPostedEvents();
    }
    void post(const QDvrEvent& e) { post(QList<QDvrEvent> { e }); }
    static QStringList column(QTreeWidget* tree, int c)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(c);
        return texts;
    }
    qint64 now() const { return kit.clock.now; }
    // As the operator picks an entry: the box selects it and reports it.
    static void chooseGroup(QDvrEventsLiveView* view, const QString& group)
    {
        view->groupBox()->setSelectedObject(group);
        emit view->groupBox()->currentItemChanged(view->groupBox()->selectedObject());
    }

    EventsKit kit;
    FakeDvrControllerPlugins controller;
    std::unique_ptr<QRecentDvrEventsList> list;
};

TEST_F(LiveViewTest, SeverityAndGroupChooseTheRows)
{
    kit.events->addEvent(makeEvent(1, "kols.a", 0, now() - 5 * Minute, now() - 4 * Minute, "report a"));
    kit.events->addEvent(makeEvent(2, "kols.a", 2, now() - 4 * Minute, now() - 3 * Minute, "warning a"));
    kit.events->addEvent(makeEvent(3, "kols.b", 3, now() - 3 * Minute, now() - 2 * Minute, "critical b"));
    kit.events->addEvent(
        makeEvent(4, "subdevice.door.kols.b", 1, now() - 2 * Minute, now() - Minute, "door"));
    kit.events->addEvent(makeEvent(5, "kols.z", 3, now() - 2 * Minute, now() - Minute, "not in the tree"));
    makeList();
    auto view = makeView();
    QTreeWidget* tree = view->tree();
    // "Normal" by default: the report stays hidden.
    EXPECT_EQ(view->severityBox()->currentIndex(), 1);
    EXPECT_EQ(column(tree, C::Id), QStringList({ "2", "3", "4" }));
    EXPECT_EQ(view->groupBox()->selectedObject(), "group.root");
    EXPECT_EQ(tree->topLevelItem(2)->text(C::Dvr), "South - Door box");
    EXPECT_TRUE(tree->isColumnHidden(C::Id));
    EXPECT_TRUE(
        tree->isColumnHidden(C::Type) && tree->isColumnHidden(C::Severity) && tree->isColumnHidden(C::End));
    EXPECT_FALSE(tree->isColumnHidden(C::Dvr));
    EXPECT_EQ(controller.m_flags, 11);

    view->severityBox()->setCurrentIndex(0);
    EXPECT_EQ(column(tree, C::Id), QStringList({ "1", "2", "3", "4" }));
    EXPECT_EQ(tree->topLevelItem(0)->foreground(C::Message).color(), QColor(160, 160, 164, 196));
    EXPECT_EQ(tree->topLevelItem(1)->background(C::Message).color(), QColor(255, 255, 0, 24));
    EXPECT_EQ(tree->topLevelItem(2)->background(C::Message).color(), QColor(128, 0, 0, 64));

    // A group: its servers and their sub-devices; the root or an unknown group: every server.
    chooseGroup(view.get(), "group.g");
    EXPECT_EQ(column(tree, C::Id), QStringList({ "3", "4" }));
    view->groupChanged("group.gone");
    EXPECT_EQ(column(tree, C::Id), QStringList({ "1", "2", "3", "4" }));
    // The choice survives a reload of the tree, which now puts kols.a into the group too.
    chooseGroup(view.get(), "group.g");
    EXPECT_EQ(column(tree, C::Id), QStringList({ "3", "4" }));
    controller.m_tree
        = QStringLiteral("<item object='group.root' text='All' group='1'>"
                         "<item object='group.g' text='Depot' group='1'><item object='kols.a' text='North'/>"
                         "<item object='kols.b' text='South'/></item></item>");
    controller.m_listNotify.notify(nullptr, 0);
    ASSERT_TRUE(waitUntil([&] { return tree->topLevelItemCount() == 4; }));
    EXPECT_EQ(view->groupBox()->selectedObject(), "group.g");

    // The context menu's entry empties the rows only; the next refresh brings them back.
    view->clearEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    view->refreshEventsList();
    EXPECT_EQ(tree->topLevelItemCount(), 4);
}

TEST_F(LiveViewTest, AHundredRowsAtMostAndARefreshShowsTheLargestIds)
{
    makeList();
    auto view = makeView();
    for (int id = 1; id <= 101; ++id)
        post(makeEvent(id, "kols.a", 1, now() + id, now() + id));
    QTreeWidget* tree = view->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 100);
    EXPECT_EQ(tree->topLevelItem(0)->text(C::Id), "2");
    EXPECT_EQ(tree->topLevelItem(99)->text(C::Id), "101");
    view->refreshEventsList();
    ASSERT_EQ(tree->topLevelItemCount(), 100);
    EXPECT_EQ(tree->topLevelItem(0)->text(C::Id), "2");
}

TEST_F(LiveViewTest, AFinishedEventMovesToTheBottomWithItsEnd)
{
    makeList();
    auto view = makeView();
    const qint64 begin = now() - 10 * Minute;
    post(makeEvent(5, "kols.a", 1, begin, 0, "Recording"));
    post(makeEvent(6, "kols.a", 1, now(), now(), "Instant"));
    QTreeWidget* tree = view->tree();
    ASSERT_EQ(column(tree, C::Id), QStringList({ "5", "6" }));
    EXPECT_EQ(tree->topLevelItem(0)->text(C::Message), "Recording ...");
    EXPECT_EQ(tree->topLevelItem(0)->text(C::End), "ongoing ...");
    EXPECT_EQ(tree->topLevelItem(0)->text(C::Duration), "ongoing ...");
    // An event without duration: no end time, no duration.
    EXPECT_EQ(tree->topLevelItem(1)->text(C::End), "");
    EXPECT_EQ(tree->topLevelItem(1)->text(C::Duration), "");

    post(makeEvent(5, "kols.a", 1, 0, begin + 90000));
    ASSERT_EQ(column(tree, C::Id), QStringList({ "6", "5" }));
    QTreeWidgetItem* moved = tree->topLevelItem(1);
    EXPECT_EQ(moved->text(C::Message), "Recording");
    EXPECT_EQ(moved->text(C::Duration), " 1m 30s");
    EXPECT_EQ(moved->data(C::End, Qt::UserRole).toLongLong(), begin + 90000);
    EXPECT_FALSE(moved->text(C::End).isEmpty());
    EXPECT_EQ(moved->toolTip(C::Duration), moved->text(C::Begin) + " - " + moved->text(C::End));
}

// A burst is put into the tree at once: the rows are those that events taken one by one would
// leave, a finished event moving its row down or coming back as a new row after its row went.
TEST_F(LiveViewTest, ABurstLeavesTheRowsOfEventsTakenOneByOne)
{
    makeList();
    auto view = makeView();
    QTreeWidget* tree = view->tree();
    post(makeEvent(1, "kols.a", 1, now() - Minute, 0, "Early"));

    QList<QDvrEvent> burst;
    for (int id = 2; id <= 150; ++id)
        burst << makeEvent(id, "kols.a", 1, now() - Minute + id, id == 120 || id == 10 ? 0 : now(), "Recording");
    burst << makeEvent(120, "kols.a", 1, 0, now() + 1000);
    burst << makeEvent(10, "kols.a", 1, 0, now() + 2000);
    burst << makeEvent(151, "kols.a", 0, now(), now(), "Below the severity");
    post(burst);

    QStringList expected;
    for (int id = 52; id <= 150; ++id)
        if (id != 120)
            expected << QString::number(id);
    expected << "120"
             << "10";
    EXPECT_EQ(column(tree, C::Id), expected);
    EXPECT_EQ(tree->topLevelItem(98)->text(C::Message), "Recording") << "120 with its end";
    EXPECT_EQ(tree->topLevelItem(98)->data(C::End, Qt::UserRole).toLongLong(), now() + 1000);
    EXPECT_EQ(tree->topLevelItem(99)->data(C::End, Qt::UserRole).toLongLong(), now() + 2000);
    EXPECT_EQ(tree->topLevelItem(0)->text(C::Message), "Recording");

    // A small change keeps the rows it does not touch.
    QTreeWidgetItem* second = tree->topLevelItem(1);
    post(makeEvent(1000, "kols.a", 1, now(), now()));
    EXPECT_EQ(tree->topLevelItem(0), second);
    EXPECT_EQ(tree->topLevelItem(0)->text(C::Id), "53");
    EXPECT_EQ(tree->topLevelItem(99)->text(C::Id), "1000");

    // Changes still waiting when the list is cleared go with it.
    kit.events->postEvent(makeEvent(1001, "kols.a", 1, now(), now()));
    ASSERT_TRUE(waitUntil([&] { return list->event(1001).id == 1001; }));
    view->clearEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// Rows that come after the last refill widen their columns to their texts, as a refill would: a
// message longer than its heading is not cut ("Disk alm...").
TEST_F(LiveViewTest, TheColumnsFollowRowsThatArriveLater)
{
    makeList();
    auto view = makeView();
    view->resize(320, 400);
    view->show();
    QTreeWidget* tree = view->tree();
    const QString message = QStringLiteral("Disk alarm: the archive disk of the North server is full");
    post(makeEvent(1, "kols.a", 1, now(), now(), message));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const int text = tree->fontMetrics().horizontalAdvance(message);
    EXPECT_GE(tree->columnWidth(C::Message), text);
    EXPECT_GE(tree->columnWidth(C::Dvr), tree->fontMetrics().horizontalAdvance("North"));
    const int afterOne = tree->columnWidth(C::Message);
    // A longer one widens the column again.
    const QString longer = message + QStringLiteral(", and the spare one too");
    post(makeEvent(2, "kols.a", 1, now(), now(), longer));
    EXPECT_GE(tree->columnWidth(C::Message), tree->fontMetrics().horizontalAdvance(longer));
    EXPECT_GT(tree->columnWidth(C::Message), afterOne);
    // A refill fits the same rows to the same widths.
    const int before = tree->columnWidth(C::Message);
    view->refreshEventsList();
    EXPECT_EQ(tree->columnWidth(C::Message), before);
}

// A width the operator gave a column by dragging its border survives the next batch of rows and a
// refill; the columns left alone still follow their rows.
TEST_F(LiveViewTest, AWidthTheOperatorSetSurvivesABatch)
{
    makeList();
    auto view = makeView();
    view->resize(900, 400);
    view->show();
    QTreeWidget* tree = view->tree();
    QHeaderView* header = tree->header();
    post(makeEvent(1, "kols.a", 1, now(), now(), QStringLiteral("Disk alarm")));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // The operator drags the message column's right border 80 pixels to the right.
    QWidget* strip = header->viewport();
    const int border = header->sectionViewportPosition(C::Message) + header->sectionSize(C::Message) - 1;
    const QPoint from(border, header->height() / 2);
    const int wanted = header->sectionSize(C::Message) + 80;
    const auto send = [strip](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, strip->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(80, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(80, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(tree->columnWidth(C::Message), wanted) << "the drag sized the column";
    const int dvrBefore = tree->columnWidth(C::Dvr);
    post(QList<QDvrEvent> { makeEvent(2, "kols.a", 1, now(), now(), QStringLiteral("A")),
        makeEvent(3, "kols.b", 1, now(), now(), QStringLiteral("B")) });
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->columnWidth(C::Message), wanted) << "the batch kept the operator's width";
    view->refreshEventsList();
    EXPECT_EQ(tree->columnWidth(C::Message), wanted) << "a refill kept it too";
    EXPECT_GE(tree->columnWidth(C::Dvr), tree->fontMetrics().horizontalAdvance("South"));
    EXPECT_GE(tree->columnWidth(C::Dvr), dvrBefore) << "a column left alone follows its rows";
}

TEST_F(LiveViewTest, NoScrollingWhileAMouseButtonIsDown)
{
    makeList();
    auto view = makeView();
    view->resize(600, 200);
    view->show();
    for (int id = 1; id <= 40; ++id)
        post(makeEvent(id, "kols.a", 1, now() + id, now() + id));
    // The scroll after a burst of events runs once the burst's tasks are done.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    QScrollBar* bar = view->tree()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    QDvrEventsLiveView::setMouseButtonsProbe([] { return Qt::MouseButtons(Qt::LeftButton); });
    const int held = bar->value();
    for (int id = 41; id <= 60; ++id)
        post(makeEvent(id, "kols.a", 1, now() + id, now() + id));
    settle();
    EXPECT_EQ(bar->value(), held);
    EXPECT_LT(bar->value(), bar->maximum());

    QDvrEventsLiveView::setMouseButtonsProbe([] { return Qt::MouseButtons(Qt::NoButton); });
    bar->setValue(bar->maximum());
    post(makeEvent(61, "kols.a", 1, now() + 61, now() + 61));
    settle();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(LiveViewTest, ChannelModeShowsOneChannelWithoutOptions)
{
    QDvrEvent mine = makeEvent(1, "kols.a", 2, now() - Minute, now(), "motion");
    mine.sourceType = "video";
    mine.source = 2;
    QDvrEvent report = mine;
    report.id = 2;
    report.severity = 0;
    QDvrEvent otherChannel = mine;
    otherChannel.id = 3;
    otherChannel.source = 1;
    QDvrEvent otherServer = mine;
    otherServer.id = 4;
    otherServer.dvrId = "kols.b";
    for (const QDvrEvent& e : { mine, report, otherChannel, otherServer })
        kit.events->addEvent(e);
    makeList();
    auto view = makeView({ { "eventsFilterObject", "video..live..0..kols.a..2" } });
    EXPECT_TRUE(view->optionsBar()->isHidden());
    EXPECT_EQ(column(view->tree(), C::Id), QStringList({ "1" }));
    for (int c : { C::Dvr, C::Source, C::Type, C::Severity })
        EXPECT_TRUE(view->tree()->isColumnHidden(c)) << c;
}

TEST_F(LiveViewTest, WithoutTheControllerOnlyKolsAndItsSubdevices)
{
    kit.events->addEvent(makeEvent(1, "kols", 1, now() - Minute, now()));
    kit.events->addEvent(makeEvent(2, "subdevice.io.kols", 1, now() - Minute, now()));
    kit.events->addEvent(makeEvent(3, "kols.a", 1, now() - Minute, now()));
    kit.events->addEvent(makeEvent(4, "subdevice..kols", 1, now() - Minute, now()));
    makeList(false);
    auto view = makeView();
    EXPECT_EQ(column(view->tree(), C::Id), QStringList({ "1", "2", "4" }));
    EXPECT_TRUE(view->tree()->isColumnHidden(C::Dvr));
    // Names: unknown ids read "..."; a sub-device id without its name part is an unknown id as a whole.
    EXPECT_EQ(view->tree()->topLevelItem(1)->text(C::Dvr), "... - ...");
    EXPECT_EQ(view->tree()->topLevelItem(2)->text(C::Dvr), "...");
}

TEST_F(LiveViewTest, AReconnectionRebuildsTheRows)
{
    kit.events->addEvent(makeEvent(1, "kols.a", 1, now() - Minute, now()));
    makeList();
    auto view = makeView();
    ASSERT_EQ(view->tree()->topLevelItemCount(), 1);
    kit.events->addEvent(makeEvent(2, "kols.b", 1, now() - Minute, now()));
    QSignalSpy initialized(list.get(), &QRecentDvrEventsList::initialized);
    kit.events->observer.disconnect();
    ASSERT_TRUE(waitUntil([&] { return list->events().isEmpty(); }));
    // The rows stay until the load after the reconnection.
    EXPECT_EQ(view->tree()->topLevelItemCount(), 1);
    ASSERT_TRUE(kit.events->bind());
    ASSERT_TRUE(waitUntil([&] { return initialized.count() == 1; }));
    EXPECT_EQ(column(view->tree(), C::Id), QStringList({ "1", "2" }));
}

} // namespace
