#include "lprkit.h"
#include "qlprtreewidget.h"
#include "qparkedcarsview.h"

#include <gtest/gtest.h>

using namespace lprkit;

namespace {

const qint64 Now = 1798000000000;

struct ParkedFixture : ::testing::Test
{
    LprBench bench;
    std::unique_ptr<QParkedCarsView> view;

    ParkedFixture() { QParkedCarsView::setClock([] { return Now; }); }
    ~ParkedFixture() override
    {
        view.reset();
        QParkedCarsView::setClock({});
    }
    void make(bool show = true)
    {
        bench.hux.current.setDevice(Device);
        view = std::make_unique<QParkedCarsView>(&bench.hux, QStringLiteral("ParkedCarsView"), nullptr, nullptr,
            QContextData());
        if (show)
            view->show();
        bench.pump();
    }
    QStringList plates() const
    {
        QStringList out;
        for (int i = 0; i < view->tree()->topLevelItemCount(); ++i)
            out << view->tree()->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }
};

} // namespace

TEST_F(ParkedFixture, DefaultWindowAndLimit)
{
    bench.answer = { plate("N2", Now - 10), plate("N1", Now - 20) };
    make(false);
    EXPECT_TRUE(bench.takeQueries().isEmpty()); // nothing before the view is shown
    view->show();
    bench.pump();
    const auto q = bench.takeQueries();
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.first().limit, 30);
    EXPECT_EQ(q.first().time1, Now - 86400000);
    EXPECT_EQ(q.first().time2, Now);
    EXPECT_TRUE(q.first().notLeft);
    EXPECT_TRUE(q.first().sortDesc);
    EXPECT_TRUE(q.first().plateImg);
    EXPECT_FALSE(q.first().screenshots);
    EXPECT_EQ(plates(), (QStringList { "N2", "N1" }));
    EXPECT_TRUE(view->timer()->isActive());
    EXPECT_EQ(view->timer()->interval(), QParkedCarsView::DefaultRefreshMs);
    view->hide();
    EXPECT_FALSE(view->timer()->isActive());
}

// The window is computed in 64 bits: a look-back of 2^31-1 minutes does not wrap.
TEST_F(ParkedFixture, ParametersShapeTheWindow)
{
    const struct
    {
        QVariant minutes;
        qint64 back;
    } cases[] = { { 60, 3600000 }, { std::numeric_limits<qint32>::max(), qint64(std::numeric_limits<qint32>::max()) * 60000 } };
    for (const auto& c : cases) {
        bench.hux.cmdLine.values.insert(QStringLiteral("parking.maxTimeMin"), c.minutes);
        bench.hux.cmdLine.values.insert(QStringLiteral("parking.carsLimit"), 5);
        make();
        const auto q = bench.takeQueries();
        ASSERT_FALSE(q.isEmpty());
        EXPECT_EQ(q.last().time1, Now - c.back);
        EXPECT_EQ(q.last().limit, 5);
        view.reset();
    }
}

TEST_F(ParkedFixture, PhotoOffAsksForNoPlateImages)
{
    bench.hux.settings.stores["ParkedCarsView"].insert("photo", false);
    make();
    const auto q = bench.takeQueries();
    ASSERT_EQ(q.size(), 1);
    EXPECT_FALSE(q.first().plateImg);
    EXPECT_TRUE(view->tree()->isColumnHidden(QLprTreeWidget::PlatePhoto));
}

TEST_F(ParkedFixture, RefreshOnEntranceAndExitNotOnDirectionZero)
{
    make();
    bench.takeQueries();
    bench.post(plate("D0", Now, 0));
    EXPECT_TRUE(bench.takeQueries().isEmpty());
    bench.post(plate("D1", Now, 1));
    EXPECT_EQ(bench.takeQueries().size(), 1);
    bench.post(plate("D2", Now, 2));
    EXPECT_EQ(bench.takeQueries().size(), 1);
}

TEST_F(ParkedFixture, SelectionSurvivesARefreshWhenStillThere)
{
    bench.answer = { plate("S2", Now - 1), plate("S1", Now - 2) };
    make();
    view->tree()->setCurrentItem(view->tree()->topLevelItem(1));
    view->refreshContents();
    bench.pump();
    ASSERT_NE(view->tree()->currentItem(), nullptr);
    EXPECT_EQ(view->tree()->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("S1"));
    bench.answer = { plate("S3", Now) };
    view->refreshContents();
    bench.pump();
    EXPECT_EQ(view->tree()->currentItem(), nullptr);
}

TEST_F(ParkedFixture, ArrivedAndDirectionStartHiddenOnEveryOpen)
{
    make();
    view->tree()->showHideArriveTime();
    view->tree()->showHideDirection();
    EXPECT_FALSE(view->tree()->isColumnHidden(QLprTreeWidget::Arrived));
    view.reset();
    make();
    EXPECT_TRUE(view->tree()->isColumnHidden(QLprTreeWidget::Arrived));
    EXPECT_TRUE(view->tree()->isColumnHidden(QLprTreeWidget::Direction));
}

TEST_F(ParkedFixture, NewRefreshCancelsThePendingOne)
{
    bench.holdQueries = true;
    make();
    view->refreshContents();
    bench.pump();
    QList<QIfPtr<IfLprQuery>> open;
    {
        std::lock_guard<std::mutex> lock(bench.mutex);
        open = bench.heldQueries;
    }
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open.first()->state(), int(IfCmdBase::Cancelled));
    EXPECT_TRUE(open.last()->isReady());
    // The timer's query is marked as repeated, so that the log keeps it out.
    EXPECT_TRUE(open.last()->isRepeated());
}

TEST_F(ParkedFixture, FailedQueryClearsTheList)
{
    bench.answer = { plate("F1", Now) };
    make();
    EXPECT_EQ(plates().size(), 1);
    bench.status = IfCmdBase::Failed;
    view->refreshContents();
    bench.pump();
    EXPECT_TRUE(plates().isEmpty());
}

TEST_F(ParkedFixture, InjectedRefreshInterval)
{
    QParkedCarsView::setRefreshInterval(50);
    make();
    EXPECT_EQ(view->timer()->interval(), 50);
    QParkedCarsView::setRefreshInterval(0);
}
