#include "archive/qhuxarchiveplayerevents.h"

#include "archiveplayertesting.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace ArchiveTesting;

constexpr qint64 Hour = 3600000LL;
constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

ArchivePlayerEvent event(
    qint64 start, qint64 end, const QString& channel = QString(), const void* owner = nullptr)
{
    ArchivePlayerEvent e;
    e.owner = owner;
    e.startTime = start;
    e.endTime = end;
    e.channel = channel;
    return e;
}

struct IndexCase
{
    const char* name;
    qint64 p;
    int index;
};

class PlaylistIndexTest : public ::testing::TestWithParam<IndexCase>
{
};

// Events: [0, 1000], [500, 500] (effective end 3500), [10000, 12000], [Max - 1, Min] (end at the top).
TEST_P(PlaylistIndexTest, FindsTheEventHoldingOrFollowingATime)
{
    const QList<ArchivePlayerEvent> events { event(0, 1000), event(500, 500), event(10000, 12000),
        event(Max - 1, Min) };
    EXPECT_EQ(QHuxArchivePlayerEvents::indexOf(events, GetParam().p), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Times, PlaylistIndexTest,
    ::testing::Values(IndexCase { "before", -5, 0 }, IndexCase { "atStart", 0, 0 },
        IndexCase { "inFirstAndSecond", 700, 0 }, IndexCase { "inSecondOnly", 3000, 1 },
        IndexCase { "atEffectiveEnd", 3500, 1 }, IndexCase { "inGap", 3501, 2 },
        IndexCase { "atEnd", 12000, 2 }, IndexCase { "afterThird", 12001, 3 },
        IndexCase { "atTheTop", Max, 3 }, IndexCase { "atTheBottom", Min, 0 }),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(PlaylistTest, AnEventWithoutALaterEndLastsThreeSecondsAndNeverWraps)
{
    EXPECT_EQ(QHuxArchivePlayerEvents::effectiveEnd(event(1000, 5000)), 5000);
    EXPECT_EQ(QHuxArchivePlayerEvents::effectiveEnd(event(1000, 1000)), 4000);
    EXPECT_EQ(QHuxArchivePlayerEvents::effectiveEnd(event(1000, 0)), 4000);
    EXPECT_EQ(QHuxArchivePlayerEvents::effectiveEnd(event(Max - 10, 0)), Max);
    EXPECT_TRUE(QHuxArchivePlayerEvents::indexOf({}, 0) == -1);
}

class PlaylistTestOnPlayer : public ArchivePlayerFixture
{
protected:
    QHuxArchivePlayerEvents* playlist() { return m_player->playlist(); }
    // The camera's frames from t on; the next step task shows them.
    void moveCameraTo(qint64 t)
    {
        m_camera.set(t, t + 40);
        while (m_player->currentTime() < t && m_thread.fire())
            settle();
    }
};

// 10:00:00-10:00:00.500 and 09:00-09:05, in this order: the 09:00 event plays first, the watch jumps
// to 10:00 after 09:05 and stops after 10:00:02.
TEST_F(PlaylistTestOnPlayer, PlaysTheEventsInTimeOrderAndJumpsTheGaps)
{
    addCamera(m_camera, T0 - 1000, 40);
    QSignalSpy changed(m_player.get(), &QHuxArchivePlayer::currEventChanged);
    m_player->playEvents({ event(T0 + Hour, T0 + Hour + 500, "cam"), event(T0, T0 + 300000, "cam") });
    EXPECT_EQ(m_camera.seeks().last(), T0);
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::PlayForw);
    EXPECT_TRUE(m_player->isPlayingEvents());
    EXPECT_EQ(m_player->currentEvent().startTime, T0);
    EXPECT_EQ(changed.count(), 1);

    // Within the event the watch changes nothing.
    moveCameraTo(T0 + 100000);
    m_gui.advance(1000);
    EXPECT_EQ(m_camera.seeks().last(), T0);
    EXPECT_EQ(changed.count(), 1);

    moveCameraTo(T0 + 300040);
    m_gui.advance(1000);
    EXPECT_EQ(m_camera.seeks().last(), T0 + Hour);
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::PlayForw) << "the jump keeps the direction";
    EXPECT_EQ(m_player->currentEvent().startTime, T0 + Hour);
    EXPECT_EQ(m_player->currentEvent().endTime, T0 + Hour + 2000) << "every event lasts at least 2 s";
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(m_player->isPlayingEvents());

    moveCameraTo(T0 + Hour + 2040);
    m_gui.advance(1000);
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::Stopped);
    EXPECT_FALSE(m_player->isPlayingEvents());
    EXPECT_EQ(m_player->currentEvent().startTime, 0);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(m_gui.timedCount(), 0) << "the watch ends with the playlist";
}

// Any playback command from outside ends the playlist, the backward play among them.
TEST_F(PlaylistTestOnPlayer, ACommandFromOutsideEndsThePlaylist)
{
    using Command = void (QHuxArchivePlayer::*)();
    for (Command command :
        { &QHuxArchivePlayer::stop, &QHuxArchivePlayer::playBack, &QHuxArchivePlayer::stepForw }) {
        if (m_registered.isEmpty())
            addCamera(m_camera, T0, 40);
        m_player->playEvents({ event(T0, T0 + 10000) });
        ASSERT_TRUE(m_player->isPlayingEvents());
        QSignalSpy changed(m_player.get(), &QHuxArchivePlayer::currEventChanged);
        (m_player.get()->*command)();
        EXPECT_FALSE(m_player->isPlayingEvents());
        EXPECT_EQ(m_player->currentEvent().startTime, 0);
        EXPECT_EQ(changed.count(), 1);
        m_player->stop();
    }
    // A seek ends it too, a speed change does not.
    m_player->playEvents({ event(T0, T0 + 10000) });
    m_player->setPlaybackSpeed(32);
    EXPECT_TRUE(m_player->isPlayingEvents());
    m_player->seek(T0 + 5);
    EXPECT_FALSE(m_player->isPlayingEvents());
}

TEST_F(PlaylistTestOnPlayer, AnEmptyListStopsThePlayerWithoutSignal)
{
    addCamera(m_camera, T0, 40);
    m_player->seek(T0);
    m_player->playForw();
    QSignalSpy changed(m_player.get(), &QHuxArchivePlayer::currEventChanged);
    m_player->playEvents({});
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::Stopped);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(m_player->isPlayingEvents());
}

TEST_F(PlaylistTestOnPlayer, WhileSyncingTheWatchOnlyKeepsChecking)
{
    addCamera(m_camera, T0 - 1000, 40);
    m_player->playEvents({ event(T0, T0 + 2000) });
    // Past the event before the watch looked, but the position is not trusted while the stream syncs.
    moveCameraTo(T0 + Hour);
    m_camera.report(0);
    settle();
    ASSERT_TRUE(m_player->isSyncing());
    for (int i = 0; i < 3; ++i) {
        m_gui.advance(1000);
        EXPECT_TRUE(m_player->isPlayingEvents()) << i;
        EXPECT_EQ(m_gui.timedCount(), 1) << i;
    }
    m_camera.report(T0 + Hour + 80);
    settle();
    ASSERT_FALSE(m_player->isSyncing());
    m_gui.advance(1000);
    EXPECT_FALSE(m_player->isPlayingEvents());
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::Stopped);
}

TEST_F(PlaylistTestOnPlayer, PlaysTheChannelsOwnEvents)
{
    addCamera(m_camera, T0, 40);
    int owner = 0;
    m_player->addEvents({ event(T0 + 50000, T0 + 60000, "cam1", &owner),
        event(T0 + 10000, T0 + 20000, "cam2", &owner), event(T0 + 30000, T0 + 40000, "cam1", &owner) });
    m_player->playChannelEvents("cam1");
    EXPECT_EQ(m_camera.seeks().last(), T0 + 30000);
    EXPECT_EQ(m_player->currentEvent().channel, "cam1");
}

} // namespace
