// The archive cursor view made by name through the real GUI root over the engine's archive: the
// view, its time bar and the root's archive player are one road.
#include "archiveplayertesting.h"
#include "guitestkit.h"
#include "archive/qarchmapwidget.h"
#include "app/qhux.h"
#include "archive/qhuxarchiveplayerview.h"
#include "services/qviewmanager.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ArchivePlayerViewInRootTest, TheViewByNameDrivesTheRootsPlayerAndItsBarFollows)
{
    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler mainThread;
    root.app.setMainThread(&mainThread);
    QCoreArchive engineArchive(&root.app, 2);
    root.app.setArchive(&engineArchive);
    {
        QHux hux(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        EXPECT_TRUE(hux.viewManager()->hasFactory("ArchPlayerView"));
        EXPECT_EQ(hux.viewManager()->viewText("ArchPlayerView"), "Archive cursor");
        std::unique_ptr<QWidget> made(
            hux.viewManager()->createView(nullptr, "ArchPlayerView", nullptr, nullptr, { { "archnum", 1 } }));
        auto* view = qobject_cast<QHuxArchivePlayerView*>(made.get());
        ASSERT_NE(view, nullptr);
        ArchivePlayerInterface* player = hux.archive()->player(1);
        EXPECT_EQ(view->player(), player);
        ASSERT_NE(view->timeBar()->barWidget(), nullptr);
        EXPECT_EQ(view->timeBar()->barWidget()->playerIndex(), 1);

        // "Show all day" sets the real player's range; its signal comes back to the bar on the GUI
        // queue and retargets the bar's glide.
        view->showAllDayButton->click();
        const qint64 midnight = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
        QArchMapAnimation* end = view->timeBar()->barWidget()->endAnimation();
        for (int i = 0; i < 200 && end->endValue().toLongLong() != player->mapEnd(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // The date may turn between the click and the reading.
        EXPECT_TRUE(player->mapBegin() == midnight || player->mapBegin() == midnight - 86400000LL);
        EXPECT_EQ(player->mapEnd() - player->mapBegin(), 86400000LL);
        EXPECT_EQ(end->endValue().toLongLong(), player->mapEnd());
        EXPECT_EQ(hux.archive()->player(0)->mapEnd() == player->mapEnd(), false) << "the other player keeps its range";
        made.reset();
    }
    EXPECT_TRUE(root.log.contains("Archive thread exit"));
}

} // namespace
