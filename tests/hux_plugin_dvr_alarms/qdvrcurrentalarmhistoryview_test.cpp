// The current alarm's history view on the real manager and the fake alarm engine: rows of the
// history, the manager not loaded, the double click that seeks, and the icons by kind.

#include "current/qdvrcurrentalarmhistoryview.h"

#include "handlingkit.h"
#include "qcmdutils.h"

#include <QtWidgets/QTreeWidget>

using namespace HandlingKit;

namespace {

class HistoryViewTest : public HandlingFixture
{
protected:
    std::unique_ptr<QDvrCurrentAlarmHistoryView> makeView()
    {
        return std::make_unique<QDvrCurrentAlarmHistoryView>(
            manager.get(), &hux, "DvrAlarmCurrenAlarmHistoryView", nullptr, nullptr, QContextData());
    }
    QDvrEvent entry(qint64 kind, qint64 time, const QString& message)
    {
        QDvrEvent e;
        e.type = 101;
        e.flags = manager->currentAlarm().id;
        e.value = kind;
        e.time1 = time;
        e.user = QStringLiteral("op");
        e.message = message;
        return e;
    }
};

} // namespace

TEST_F(HistoryViewTest, EmptyHistoryGivesAnEnabledEmptyTree)
{
    auto view = makeView();
    EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 0);
    EXPECT_TRUE(view->treeWidget()->isEnabled());
    EXPECT_EQ(view->treeWidget()->columnCount(), 4);
}

TEST_F(HistoryViewTest, RowsNewestFirstWithTheirMessagesAndSeekOnlyOnEntries)
{
    auto view = makeView();
    makeCurrent(QStringLiteral("a1"), 1700000000000);
    ASSERT_TRUE(waitFor([&] { return view->treeWidget()->topLevelItemCount() == 0; }));
    const struct
    {
        qint64 kind;
        const char* icon;
    } kinds[] = { { 3, "message" }, { 4, "yes" }, { 7, "ok" }, { 42, "question" }, { 0, "question" } };
    qint64 time = 1700000001000;
    for (const auto& k : kinds) {
        hux.named.asked.clear();
        manager->handleDvrEvent(entry(k.kind, time += 1000, QStringLiteral("kind %1").arg(k.kind)));
        QTreeWidget* tree = view->treeWidget();
        ASSERT_GT(tree->topLevelItemCount(), 0);
        EXPECT_EQ(hux.named.asked.value(0), QString::fromLatin1(k.icon)) << k.kind;
        QTreeWidgetItem* newest = tree->topLevelItem(0);
        EXPECT_EQ(newest->data(1, Qt::UserRole).toLongLong(), time);
        EXPECT_EQ(newest->text(2), QStringLiteral("op"));
        ASSERT_EQ(newest->childCount(), 1);
        EXPECT_EQ(newest->child(0)->text(0), QStringLiteral("kind %1").arg(k.kind));
        EXPECT_TRUE(newest->child(0)->isFirstColumnSpanned());
        EXPECT_TRUE(newest->isExpanded());
    }
    EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 5);

    PlayerObject& player = hux.playerArchive.player0;
    player.log.clear();
    QTreeWidgetItem* last = view->treeWidget()->topLevelItem(4);
    view->onItemDoubleClicked(last->child(0));
    view->onItemDoubleClicked(nullptr);
    EXPECT_TRUE(player.log.isEmpty()) << "a message row carries no time";
    view->onItemDoubleClicked(last);
    EXPECT_EQ(player.log, QStringList { QStringLiteral("seek %1").arg(1700000002000) });
}

TEST_F(HistoryViewTest, NotLoadedDisablesTheTreeAndShowsTheStatus)
{
    auto view = makeView();
    makeCurrent();
    manager->handleDvrEvent(entry(3, 1700000001000, QStringLiteral("c")));
    engine->setFailure("DvrAlarmGetConfigList", 4);
    manager->reload();
    ASSERT_EQ(manager->state(), 4);
    QTreeWidget* tree = view->treeWidget();
    EXPECT_FALSE(tree->isEnabled());
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* status = tree->topLevelItem(1);
    EXPECT_EQ(status->text(2), QCmdUtils::statusText(4));
    EXPECT_TRUE(status->text(0).isEmpty());
    PlayerObject& player = hux.playerArchive.player0;
    player.log.clear();
    view->onItemDoubleClicked(status);
    EXPECT_TRUE(player.log.isEmpty()) << "the status row carries no time";
}
