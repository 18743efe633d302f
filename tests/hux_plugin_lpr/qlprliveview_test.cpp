#include "lprkit.h"
#include "qlprdetailswidget.h"
#include "qlprliveview.h"
#include "qlprtreewidget.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace lprkit;

namespace {

const qint64 Now = 1798000000000;

struct LiveFixture : ::testing::Test
{
    LprBench bench;
    std::unique_ptr<QLprLiveView> view;

    LiveFixture() { QLprLiveView::setClock([] { return Now; }); }
    ~LiveFixture() override
    {
        view.reset();
        QLprLiveView::setClock({});
    }
    void make()
    {
        bench.hux.current.setDevice(Device);
        view = std::make_unique<QLprLiveView>(&bench.hux, QStringLiteral("LprLiveView"), nullptr, nullptr,
            QContextData());
        view->show();
    }
    QLprTreeWidget* tree() const { return view->tree(); }
    QStringList plates() const
    {
        QStringList out;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            out << tree()->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }
};

} // namespace

TEST_F(LiveFixture, ThirtyFirstEventRemovesTheTopRow)
{
    make();
    EXPECT_EQ(bench.hux.settings.asked, QStringList { QStringLiteral("LprLiveView") });
    for (int i = 0; i < 31; ++i)
        bench.post(plate(QStringLiteral("P%1").arg(i), Now + i));
    ASSERT_EQ(tree()->topLevelItemCount(), 30);
    EXPECT_EQ(plates().first(), QStringLiteral("P1"));
    EXPECT_EQ(plates().last(), QStringLiteral("P30"));
    EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(29));
}

TEST_F(LiveFixture, RefreshAsksForTheShownCount)
{
    make();
    view->refreshContents();
    bench.pump();
    auto q = bench.takeQueries();
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.first().limit, 30);
    EXPECT_EQ(q.first().time1, Now - 10800000);
    EXPECT_EQ(q.first().time2, Now + 3600000);
    EXPECT_TRUE(q.first().sortDesc);
    EXPECT_TRUE(q.first().plateImg);
    EXPECT_FALSE(q.first().screenshots);
    EXPECT_EQ(q.first().status, -1);

    for (int i = 0; i < 5; ++i)
        bench.post(plate(QStringLiteral("R%1").arg(i), Now + i));
    // The answer comes newest first; the list shows it oldest first.
    bench.answer = { plate("NEW", Now + 2), plate("MID", Now + 1), plate("OLD", Now) };
    view->refreshContents();
    bench.pump();
    q = bench.takeQueries();
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.first().limit, 5);
    EXPECT_EQ(plates(), (QStringList { "OLD", "MID", "NEW" }));
    EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(2));

    for (int i = 0; i < 30; ++i)
        bench.post(plate(QStringLiteral("F%1").arg(i), Now + i));
    view->refreshContents();
    bench.pump();
    EXPECT_EQ(bench.takeQueries().first().limit, 30);
}

TEST_F(LiveFixture, RefreshWhilePendingOnlyEmpties)
{
    bench.holdQueries = true;
    make();
    view->refreshContents();
    bench.pump();
    EXPECT_EQ(bench.takeQueries().size(), 1);
    bench.post(plate("X", Now));
    view->refreshContents();
    bench.pump();
    EXPECT_TRUE(bench.takeQueries().isEmpty());
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(view->queryPending());
}

TEST_F(LiveFixture, DeviceChangeDropsSubscriptionAndQuery)
{
    bench.holdQueries = true;
    make();
    bench.post(plate("A", Now));
    view->refreshContents();
    bench.pump();
    QList<QIfPtr<IfLprQuery>> open;
    {
        std::lock_guard<std::mutex> lock(bench.mutex);
        open = bench.heldQueries;
    }
    ASSERT_EQ(open.size(), 1);
    bench.hux.current.setDevice(QStringLiteral("other"));
    EXPECT_EQ(open.first()->state(), int(IfCmdBase::Cancelled));
    EXPECT_FALSE(view->queryPending());
    bench.post(plate("B", Now));
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    bench.hux.current.setDevice(Device);
    bench.holdQueries = false;
    bench.answer = { plate("C", Now) };
    view->refreshContents();
    bench.pump();
    EXPECT_EQ(plates(), QStringList { "C" });
}

TEST_F(LiveFixture, DetailsSwitchIsStored)
{
    make();
    auto& store = bench.hux.settings.stores["LprLiveView"];
    EXPECT_TRUE(view->details()->isHidden());
    EXPECT_EQ(store.value("details"), QVariant(false));
    view->showHideDetails();
    EXPECT_FALSE(view->details()->isHidden());
    EXPECT_EQ(store.value("details"), QVariant(true));
    view.reset();
    make();
    EXPECT_FALSE(view->details()->isHidden());
}

// A row made current by a new event fills the details pane but leaves the video channel alone; a
// selection the user makes in the focused list switches it.
TEST_F(LiveFixture, NewEventRowDoesNotSwitchTheVideo)
{
    make();
    view->showHideDetails();
    bench.hux.current.setVideoChannel(QStringLiteral("none"));
    bench.post(plate("V1", Now, 1, 2));
    EXPECT_EQ(view->details()->shownEvent().licenceNo, QStringLiteral("V1"));
    EXPECT_EQ(bench.hux.current.videoChannel(), QStringLiteral("none"));
    bench.post(plate("V2", Now + 1, 1, 0));
    // The list takes the keyboard as the user's click gives it: the view's window made active first.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    tree()->setFocus();
    ASSERT_TRUE(tree()->hasFocus());
    tree()->setCurrentItem(tree()->topLevelItem(0));
    EXPECT_EQ(bench.hux.current.videoChannel(), QStringLiteral("video..live..0..srv.1..2"));
}

TEST_F(LiveFixture, ClearKeepsTheSubscription)
{
    make();
    bench.post(plate("K1", Now));
    view->clearButton()->click();
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    bench.post(plate("K2", Now));
    EXPECT_EQ(plates(), QStringList { "K2" });
    EXPECT_EQ(view->clearButton()->text(), QStringLiteral("Clear "));
}

TEST_F(LiveFixture, OtherNotificationsAreIgnored)
{
    make();
    IfObjectProxy* proxy = nullptr;
    ASSERT_TRUE(bench.registry.object(bench.objectName(), &proxy));
    IfLprEventEndNotify* end = nullptr;
    ASSERT_TRUE(bench.messages.create(&end));
    proxy->post(end);
    end->release();
    proxy->release();
    bench.pump();
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
}

TEST_F(LiveFixture, NeverShownViewGoesCleanly)
{
    bench.hux.current.setDevice(Device);
    view = std::make_unique<QLprLiveView>(&bench.hux, QStringLiteral("LprLiveView"), nullptr, nullptr, QContextData());
    view.reset();
}
