// The archive time bar over a real archive player on the engine's combined archive stream with a
// fake camera: the bar's clicks, wheel and drags reach the player on its archive thread, and the
// player's range and cursor come back to the bar.
#include "archiveplayertesting.h"

#include "interfaces/archiveinterface.h"
#include "archive/qarchmapwidget.h"
#include "texts/qtimestamp.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>

namespace {

using namespace ArchiveTesting;

class OnePlayer : public QObject, public ArchiveInterface
{
    Q_OBJECT
    Q_INTERFACES(ArchiveInterface)

public:
    explicit OnePlayer(QHuxArchivePlayer* p)
        : m_player(p)
    {
    }
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int i) override { return i == 0 ? m_player : nullptr; }
    QObject* playerObject(int i) override { return i == 0 ? m_player : nullptr; }
    QHuxArchivePlayer* m_player;
};

class ArchMapBarPlayerTest : public ArchivePlayerFixture
{
protected:
    void click(QWidget* w, QPoint pos)
    {
        for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &event);
        }
    }
};

TEST_F(ArchMapBarPlayerTest, TheBarDrivesTheRealPlayerAndFollowsIt)
{
    addCamera(m_camera, T0, 40);
    m_player->setMapRange(T0, T0 + 1000000);
    settle();
    OnePlayer archive(m_player.get());
    QArchMapBarWidget bar(&m_hux);
    bar.setArchive(&archive);
    bar.setPlayer(0);
    bar.resize(1000, 100);
    bar.setAvailableSize(99);
    ASSERT_EQ(bar.startAnimation()->currentValue().toLongLong(), T0);
    ASSERT_EQ(bar.endAnimation()->currentValue().toLongLong(), T0 + 1000000);

    // A click seeks the player to the time under it; the camera is asked for that time.
    QList<qint64> seeking;
    QObject::connect(m_player.get(), &QHuxArchivePlayer::seeking, [&](qint64 t) { seeking << t; });
    click(&bar, QPoint(250, 50));
    settle();
    EXPECT_EQ(seeking, QList<qint64> { T0 + 250000 });
    EXPECT_EQ(m_camera.seeks().last(), T0 + 250000);

    // The wheel narrows the player's range; its signal retargets the bar's glide.
    QWheelEvent wheel(QPointF(500, 50), QPointF(500, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar, &wheel);
    settle();
    EXPECT_EQ(m_player->mapBegin(), T0 + 100000);
    EXPECT_EQ(m_player->mapEnd(), T0 + 900000);
    EXPECT_EQ(bar.endAnimation()->endValue().toLongLong(), T0 + 900000);

    // Playing starts the cursor poll, which follows the frames the player shows.
    m_player->playForw();
    settle();
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::PlayForw);
    EXPECT_TRUE(bar.isCursorTimerActive());
    fireAfter(40);
    bar.cursorTick();
    // The fake camera's frames go on from where they were; the bar shows the player's.
    EXPECT_GT(bar.cursorTime(), T0);
    EXPECT_EQ(bar.cursorTime(), m_player->currentTime());
    EXPECT_EQ(bar.message(), QTimestamp::toTimeString(m_player->currentTime()));
    m_player->stop();
    settle();
    EXPECT_FALSE(bar.isCursorTimerActive());
}

} // namespace

#include "qarchmapwidget_player_test.moc"
