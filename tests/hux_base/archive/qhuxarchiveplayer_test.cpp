#include "archive/qhuxarchiveplayer.h"

#include "archiveplayertesting.h"
#include "assertcapture.h"
#include "core_utils/interfaces/ifarchive.h"
#include "archive/qhuxarchiveplayerevents.h"
#include "devices/qdevicemanager.h"
#include "interfaces/ifdeviceinfo.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>

namespace {

using State = ArchivePlayerInterface::State;
using namespace ArchiveTesting;

using ArchivePlayerTest = ArchivePlayerFixture;

TEST_F(ArchivePlayerTest, ANewPlayerIsStoppedAtRealTime)
{
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::Stopped);
    EXPECT_EQ(m_player->playbackSpeed(), 16);
    EXPECT_EQ(m_player->currentTime(), 0);
    EXPECT_FALSE(m_player->isSyncing());
    EXPECT_EQ(m_player->playerNo(), 0);
    EXPECT_FALSE(m_player->isPlayingEvents());
}

struct PaceCase
{
    const char* name;
    State state;
    int speed; // set before the command
    qint64 step; // the camera's frame spacing (negative: backward)
    int mode; // what the stream is told
    int streamSpeed;
    qint64 delay; // the wait before each further frame
};

class ArchivePlayerPaceTest : public ArchivePlayerFixture, public ::testing::WithParamInterface<PaceCase>
{
};

// The command tells the stream direction and speed, shows the frame at hand and the one due at once,
// and then waits for each further frame as its time stamp says at that speed.
TEST_P(ArchivePlayerPaceTest, PlaysAtThePaceOfTheTimeStamps)
{
    const PaceCase& c = GetParam();
    addCamera(m_camera, T0, c.step);
    m_player->setPlaybackSpeed(c.speed);
    m_player->seek(T0);
    switch (c.state) {
    case ArchivePlayerInterface::PlayForw:
        m_player->playForw();
        break;
    case ArchivePlayerInterface::PlayBack:
        m_player->playBack();
        break;
    case ArchivePlayerInterface::FastPlayForw:
        m_player->fastPlayForw();
        break;
    case ArchivePlayerInterface::FastPlayBack:
        m_player->fastPlayBack();
        break;
    default:
        FAIL();
    }
    settle();
    EXPECT_EQ(m_player->state(), c.state);
    EXPECT_EQ(m_camera.mode(), c.mode);
    EXPECT_EQ(m_camera.speed(), c.streamSpeed);
    EXPECT_EQ(m_player->currentTime(), T0 + 2 * c.step);
    EXPECT_EQ(m_thread.lastDelay(), c.delay);
    // On time, every further frame waits as long.
    for (int frame = 3; frame < 6; ++frame) {
        fireAfter(c.delay);
        EXPECT_EQ(m_player->currentTime(), T0 + frame * c.step) << frame;
        EXPECT_EQ(m_thread.lastDelay(), c.delay) << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, ArchivePlayerPaceTest,
    ::testing::Values(PaceCase { "tenth", ArchivePlayerInterface::PlayForw, 2, 40, 0, 2, 320 },
        PaceCase { "fifth", ArchivePlayerInterface::PlayForw, 4, 40, 0, 4, 160 },
        PaceCase { "half", ArchivePlayerInterface::PlayForw, 8, 40, 0, 8, 80 },
        PaceCase { "realTime", ArchivePlayerInterface::PlayForw, 16, 40, 0, 16, 40 },
        PaceCase { "double", ArchivePlayerInterface::PlayForw, 32, 40, 0, 32, 20 },
        PaceCase { "fourfold", ArchivePlayerInterface::PlayForw, 64, 40, 0, 64, 10 },
        PaceCase { "eightfold", ArchivePlayerInterface::PlayForw, 128, 40, 0, 128, 5 },
        PaceCase { "backward", ArchivePlayerInterface::PlayBack, 16, -40, 1, 16, 40 },
        PaceCase { "backwardDouble", ArchivePlayerInterface::PlayBack, 32, -40, 1, 32, 20 },
        // A 5 s gap at real time costs 1500 ms; fast play waits 93 ms for frames a second apart.
        PaceCase { "gap", ArchivePlayerInterface::PlayForw, 16, 5000, 0, 16, 1500 },
        PaceCase { "fast", ArchivePlayerInterface::FastPlayForw, 16, 1000, 0, 256, 93 },
        PaceCase { "fastBackward", ArchivePlayerInterface::FastPlayBack, 16, -1000, 1, 256, 62 }),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

struct LateCase
{
    qint64 late;
    qint64 shownUpTo; // frames after T0 shown by the late step
    qint64 delay; // the wait asked for next
};

class ArchivePlayerLateTest : public ArchivePlayerFixture, public ::testing::WithParamInterface<LateCase>
{
};

// Up to 200 ms late the player catches up on the old time base; later it starts a new one.
TEST_P(ArchivePlayerLateTest, ALateStepCatchesUpOrRebases)
{
    const LateCase& c = GetParam();
    addCamera(m_camera, T0, 40);
    m_player->seek(T0);
    m_player->playForw();
    ASSERT_EQ(m_thread.lastDelay(), 40);
    fireAfter(40 + c.late);
    EXPECT_EQ(m_player->currentTime(), T0 + c.shownUpTo);
    EXPECT_EQ(m_thread.lastDelay(), c.delay);
}

INSTANTIATE_TEST_SUITE_P(
    Lateness, ArchivePlayerLateTest, ::testing::Values(LateCase { 150, 240, 10 }, LateCase { 250, 160, 40 }));

struct BurstCase
{
    qint64 step;
    int calls; // frames shown before the first wait
    qint64 shownUpTo;
};

class ArchivePlayerBurstTest : public ArchivePlayerFixture, public ::testing::WithParamInterface<BurstCase>
{
};

// Frames within 20 ms after the one at hand go out back to back, at most eleven more in one run; the
// frame due at once on the new time base follows in a run of its own.
TEST_P(ArchivePlayerBurstTest, CloseFramesGoOutInOneRun)
{
    const BurstCase& c = GetParam();
    addCamera(m_camera, T0, c.step);
    m_player->seek(T0);
    m_player->playForw();
    EXPECT_EQ(m_camera.nextCalls(), c.calls);
    EXPECT_EQ(m_player->currentTime(), T0 + c.shownUpTo);
    EXPECT_EQ(m_thread.timedCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Spacings, ArchivePlayerBurstTest,
    ::testing::Values(
        BurstCase { 1, 24, 24 }, BurstCase { 5, 8, 40 }, BurstCase { 10, 4, 40 }, BurstCase { 21, 2, 42 }));

struct StepCase
{
    State state;
    qint64 step;
    int mode;
};

class ArchivePlayerStepTest : public ArchivePlayerFixture, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(ArchivePlayerStepTest, AStepShowsOneFrameAndStops)
{
    const StepCase& c = GetParam();
    addCamera(m_camera, T0, c.step);
    m_player->seek(T0);
    QSignalSpy changed(m_player.get(), &QHuxArchivePlayer::stateChanged);
    if (c.state == ArchivePlayerInterface::StepForw)
        m_player->stepForw();
    else
        m_player->stepBack();
    settle();
    EXPECT_EQ(m_camera.nextCalls(), 1);
    EXPECT_EQ(m_player->currentTime(), T0 + c.step);
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::Stopped);
    EXPECT_EQ(m_camera.mode(), c.mode);
    EXPECT_EQ(m_camera.speed(), 16);
    EXPECT_EQ(m_thread.timedCount(), 0);
    EXPECT_GE(changed.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Directions, ArchivePlayerStepTest,
    ::testing::Values(StepCase { ArchivePlayerInterface::StepForw, 40, 0 },
        StepCase { ArchivePlayerInterface::StepBack, -40, 1 }));

TEST_F(ArchivePlayerTest, SeekSignalsFirstKeepsTheStateAndPostsAStateChange)
{
    addCamera(m_camera, T0, 40);
    m_player->seek(T0);
    m_player->playForw();
    settle();
    QStringList order;
    QObject::connect(m_player.get(), &QHuxArchivePlayer::seeking,
        [&](qint64 t) { order << QStringLiteral("seeking %1").arg(t - T0); });
    QObject::connect(m_player.get(), &QHuxArchivePlayer::stateChanged, [&] { order << "stateChanged"; });
    m_player->seek(T0 + 2000);
    EXPECT_EQ(order, QStringList { "seeking 2000" }) << "the state change comes on the GUI queue";
    EXPECT_EQ(m_camera.seeks().last(), T0 + 2000);
    settle();
    EXPECT_EQ(order, (QStringList { "seeking 2000", "stateChanged" }));
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::PlayForw);
}

TEST_F(ArchivePlayerTest, ASpeedWhileStoppedIsOnlyStoredAndUsedByTheNextPlay)
{
    addCamera(m_camera, T0, 40);
    QSignalSpy changed(m_player.get(), &QHuxArchivePlayer::stateChanged);
    m_player->setPlaybackSpeed(32);
    settle();
    EXPECT_EQ(m_player->playbackSpeed(), 32);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_camera.speed(), 1) << "the stream is not told while stopped";
    m_player->seek(T0);
    m_player->playForw();
    EXPECT_EQ(m_camera.speed(), 32);
    EXPECT_EQ(m_thread.lastDelay(), 20);
    // While playing the new speed reaches the stream and the pace at once.
    m_player->setPlaybackSpeed(64);
    EXPECT_EQ(m_camera.speed(), 64);
    EXPECT_EQ(m_thread.lastDelay(), 10);
}

struct EndCase
{
    const char* name;
    qint64 next;
    State state;
    bool syncing;
};

class ArchivePlayerStreamTest : public ArchivePlayerFixture, public ::testing::WithParamInterface<EndCase>
{
};

// What the stream reports while playing: the end, a camera's failure, a camera still loading.
TEST_P(ArchivePlayerStreamTest, TheStreamsWordMovesTheState)
{
    const EndCase& c = GetParam();
    addCamera(m_camera, T0, 40);
    m_player->seek(T0);
    m_player->playForw();
    const qint64 shown = m_player->currentTime();
    if (c.next == IfMediaStream::NotReady) {
        // A camera that fails to load is in the combined stream's map after the next seek.
        m_camera.set(T0, IfMediaStream::NotReady);
        m_player->seek(T0);
    } else {
        m_camera.report(c.next);
    }
    settle();
    EXPECT_EQ(m_player->state(), c.state);
    EXPECT_EQ(m_player->isSyncing(), c.syncing);
    if (c.next != IfMediaStream::NotReady) {
        EXPECT_EQ(m_player->currentTime(), shown) << "the position keeps the last frame shown";
    }
    // Nothing is shown any more until the stream knows its next frame.
    const int calls = m_camera.nextCalls();
    while (m_thread.fire())
        ;
    EXPECT_EQ(m_camera.nextCalls(), calls);
}

INSTANTIATE_TEST_SUITE_P(Reports, ArchivePlayerStreamTest,
    ::testing::Values(EndCase { "end", IfMediaStream::NothingToPlay, ArchivePlayerInterface::Stopped, false },
        EndCase { "error", IfMediaStream::NotReady, ArchivePlayerInterface::Error, false },
        EndCase { "loading", 0, ArchivePlayerInterface::PlayForw, true }),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(ArchivePlayerTest, SyncingEndsWhenTheStreamKnowsTheNextFrameAndPlayGoesOn)
{
    addCamera(m_camera, T0, 40);
    m_player->seek(T0);
    m_player->playForw();
    QSignalSpy syncing(m_player.get(), &QHuxArchivePlayer::syncingChanged);
    m_camera.report(0);
    settle();
    ASSERT_TRUE(m_player->isSyncing());
    EXPECT_EQ(syncing.count(), 1);
    m_camera.report(T0 + 500);
    settle();
    EXPECT_FALSE(m_player->isSyncing());
    EXPECT_EQ(syncing.count(), 2);
    while (m_player->currentTime() < T0 + 500 && m_thread.fire())
        settle();
    EXPECT_EQ(m_player->currentTime(), T0 + 500);
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::PlayForw);
}

TEST_F(ArchivePlayerTest, CommandsMoveThePlayerOnFromError)
{
    addCamera(m_camera, T0, 40);
    m_camera.set(T0, IfMediaStream::NotReady);
    m_player->seek(T0);
    settle();
    ASSERT_EQ(m_player->state(), ArchivePlayerInterface::Error);
    m_camera.set(T0, T0 + 40);
    m_player->seek(T0);
    m_player->playForw();
    settle();
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::PlayForw);
    EXPECT_GT(m_player->currentTime(), T0);
}

struct RangeCase
{
    const char* name;
    qint64 time1;
    qint64 time2;
    bool accepted;
};

class ArchivePlayerRangeTest : public ArchivePlayerFixture, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(ArchivePlayerRangeTest, TheMapRangeIsTheReadersAndShorterThanNinetyDays)
{
    const RangeCase& c = GetParam();
    m_player->setMapRange(T0 - Day, T0);
    QSignalSpy changed(m_player.get(), &QHuxArchivePlayer::mapRangeChanged);
    m_player->setMapRange(c.time1, c.time2);
    EXPECT_EQ(changed.count(), c.accepted ? 1 : 0);
    EXPECT_EQ(m_player->mapBegin(), c.accepted ? c.time1 : T0 - Day);
    EXPECT_EQ(m_player->mapEnd(), c.accepted ? c.time2 : T0);
    EXPECT_EQ(reader(0)->rangeBegin(), m_player->mapBegin());
    // Another player of the same reader sees the same range.
    std::unique_ptr<QHuxArchivePlayer> twin(makePlayer(0));
    EXPECT_EQ(twin->mapBegin(), m_player->mapBegin());
}

constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

INSTANTIATE_TEST_SUITE_P(Ranges, ArchivePlayerRangeTest,
    ::testing::Values(RangeCase { "empty", T0, T0, false }, RangeCase { "reversed", T0 + 1, T0, false },
        RangeCase { "ninetyDays", T0, T0 + 90 * Day, false },
        RangeCase { "justUnderNinetyDays", T0, T0 + 90 * Day - 1, true },
        RangeCase { "oneHour", T0, T0 + 3600000, true }, RangeCase { "overflowingSpan", Min, Max, false },
        RangeCase { "atTheTop", Max - 1, Max, true }),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

ArchivePlayerEvent event(
    const void* owner, qint64 start, qint64 end, const QString& channel, const QString& text = QString())
{
    ArchivePlayerEvent e;
    e.owner = owner;
    e.startTime = start;
    e.endTime = end;
    e.channel = channel;
    e.text = text;
    return e;
}

QStringList texts(const QList<ArchivePlayerEvent>& events)
{
    QStringList result;
    for (const ArchivePlayerEvent& e : events)
        result << e.text;
    return result;
}

TEST_F(ArchivePlayerTest, TheEventListKeepsOrderPerChannelAndOwner)
{
    int a = 0;
    int b = 0;
    QSignalSpy changed(m_player.get(), &QHuxArchivePlayer::eventListChanged);
    m_player->addEvents({ event(&a, T0, T0 + 1, "cam1", "a1"), event(&b, T0, T0 + 1, "cam1", "b1"),
        event(&a, T0, T0 + 1, "", "a-none"), event(&a, T0 - 5, T0, "cam1", "a2") });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(texts(m_player->events("cam1")), (QStringList { "a1", "b1", "a2" }));
    EXPECT_EQ(texts(m_player->events("")), QStringList { "a-none" });
    EXPECT_TRUE(m_player->events("cam2").isEmpty());
    m_player->removeEvents(&a);
    EXPECT_EQ(texts(m_player->events("cam1")), QStringList { "b1" });
    EXPECT_TRUE(m_player->events("").isEmpty());
    int nobody = 0;
    m_player->removeEvents(&nobody);
    EXPECT_EQ(changed.count(), 3) << "a removal without a match still signals";
}

TEST_F(ArchivePlayerTest, LosingTheConnectionStopsAndEmptiesTheEventListANewOneOnlyStops)
{
    for (bool connected : { true, false }) {
        addCamera(m_camera, T0, 40);
        m_player->addEvents({ event(this, T0, T0 + 1, "cam1") });
        m_player->seek(T0);
        m_player->playForw();
        ASSERT_TRUE(
            QMetaObject::invokeMethod(m_player.get(), "onConnectionStateChanged", Q_ARG(bool, connected)));
        EXPECT_EQ(m_player->state(), ArchivePlayerInterface::Stopped) << connected;
        EXPECT_EQ(m_player->events("cam1").size(), connected ? 1 : 0) << connected;
        m_player->removeEvents(this);
        reader(0)->unregisterVideoStream(&m_camera);
        m_registered.clear();
    }
}

// A recording server "rec" whose camera 1 of its cameras 0 and 1 is recorded in the remote archives
// (archive 0), and a workstation "ws" whose camera 3 is recorded in the local archive (archive 1).
class ArchivePlayerRecordingsTest : public ArchivePlayerFixture
{
protected:
    void SetUp() override
    {
        ArchivePlayerFixture::SetUp();
        record("rec", { 0, 1 }, 0, { 1 });
        record("ws", { 3 }, 1, { 3 });
        m_app.setDevices(&m_devices);
    }
    void TearDown() override
    {
        m_app.setDevices(nullptr);
        ArchivePlayerFixture::TearDown();
    }
    void record(const QString& id, const QList<int>& live, int archiveIndex, const QList<int>& recorded)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(m_devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        for (int n : live)
            device->setMaskBit(QStringLiteral("video"), n, true, 1, -1);
        for (int n : recorded)
            device->setMaskBit(QStringLiteral("video"), n, true, 2, archiveIndex);
    }

    QDeviceManager m_devices { &m_main, nullptr, nullptr };
};

struct RecordingCase
{
    const char* name;
    const char* channel;
    int archiveIndex;
    const char* row; // the channel the events are shown under
};

TEST_F(ArchivePlayerRecordingsTest, ALiveCamerasEventsGoToItsRecordingInThatArchiveOnly)
{
    const RecordingCase cases[] = {
        { "archiveChannel", "video..arch..0..rec..1", 0, "video..arch..0..rec..1" },
        { "archiveChannelOfTheOtherArchive", "video..arch..1..rec..1", 0, "video..arch..1..rec..1" },
        { "liveRecorded", "video..live..0..rec..1", 0, "video..arch..0..rec..1" },
        { "liveRecordedLocally", "video..live..0..ws..3", 1, "video..arch..1..ws..3" },
        { "liveWithoutRecording", "video..live..0..rec..0", 0, "video..live..0..rec..0" },
        { "liveRecordedInTheOtherArchive", "video..live..0..ws..3", 0, "video..live..0..ws..3" },
        { "liveOfAnUnknownDevice", "video..live..0..nobody..1", 0, "video..live..0..nobody..1" },
        { "notAChannel", "door.rec.1", 0, "door.rec.1" },
        { "noCamera", "", 0, "" },
        { "noArchive", "video..live..0..rec..1", -1, "video..live..0..rec..1" },
    };
    for (const RecordingCase& c : cases) {
        EXPECT_EQ(QHuxArchivePlayer::recordingChannel(&m_devices, c.channel, c.archiveIndex), QString(c.row))
            << c.name;
        EXPECT_EQ(QHuxArchivePlayer::recordingChannel(nullptr, c.channel, c.archiveIndex), QString(c.channel))
            << c.name << " without a device register";
    }
}

TEST_F(ArchivePlayerRecordingsTest, ACamerasRowGetsTheMarksOfItsLiveChannelInListOrder)
{
    const QString row = QStringLiteral("video..arch..0..rec..1");
    const QString live = QStringLiteral("video..live..0..rec..1");
    m_player->addEvents({ event(this, T0, T0, live, "live"), event(this, T0, T0, row, "recorded"),
        event(this, T0, T0, "video..live..0..rec..0", "unrecorded"), event(this, T0, T0, "", "none"),
        event(this, T0, T0, live, "live again") });
    EXPECT_EQ(texts(m_player->events(row)), (QStringList { "live", "recorded", "live again" }));
    EXPECT_EQ(texts(m_player->events(live)), (QStringList { "live", "live again" })) << "the name itself";
    EXPECT_EQ(texts(m_player->events("video..live..0..rec..0")), QStringList { "unrecorded" });
    EXPECT_TRUE(m_player->events("video..arch..0..rec..0").isEmpty());
    EXPECT_EQ(texts(m_player->events("")), QStringList { "none" });
    // The local archive's player has no row of the remote archives' camera.
    std::unique_ptr<QHuxArchivePlayer> local(makePlayer(1));
    local->addEvents({ event(this, T0, T0, live, "live") });
    EXPECT_TRUE(local->events(row).isEmpty());
    EXPECT_TRUE(local->events("video..arch..1..rec..1").isEmpty());
    local->stop();
}

TEST_F(ArchivePlayerTest, ANotificationOfAnotherStreamIsLoggedAndHandled)
{
    FakeMediaStream other;
    QAssertCapture asserts;
    m_player->nextTimeChanged(&other, 0);
    settle();
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(stream == m_archiveStream)")));
    EXPECT_TRUE(m_player->isSyncing());
}

TEST_F(ArchivePlayerTest, TwoPlayersOfTwoReadersPlayApart)
{
    FakeMediaStream local;
    addCamera(m_camera, T0, 40, 0);
    addCamera(local, T0 + Day, 40, 1);
    std::unique_ptr<QHuxArchivePlayer> second(makePlayer(1));
    // The second player was made after its camera: the stream tells it of the camera on its seek.
    m_player->seek(T0);
    second->seek(T0 + Day);
    m_player->playForw();
    second->stepBack();
    settle();
    EXPECT_EQ(m_player->state(), ArchivePlayerInterface::PlayForw);
    EXPECT_EQ(second->state(), ArchivePlayerInterface::Stopped);
    EXPECT_EQ(m_camera.mode(), 0);
    EXPECT_EQ(local.mode(), 1);
    EXPECT_EQ(m_player->currentTime(), T0 + 80);
    EXPECT_EQ(second->currentTime(), T0 + Day + 40);
    EXPECT_EQ(second->playerNo(), 1);
    second->stop();
    second.reset();
    ASSERT_TRUE(reader(1)->unregisterVideoStream(&local));
    m_registered.removeAll(&local);
}

TEST_F(ArchivePlayerTest, APlayerDeletedWhilePlayingLeavesNothingToRun)
{
    addCamera(m_camera, T0, 40);
    m_player->seek(T0);
    m_player->playForw();
    ASSERT_EQ(m_thread.timedCount(), 1);
    {
        QAssertCapture asserts;
        m_player.reset();
        EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_state == Stopped || m_state == Error)")));
    }
    EXPECT_FALSE(reader(0)->videoStream()->hasObserver());
    const int calls = m_camera.nextCalls();
    m_camera.report(T0 + 400);
    settle();
    while (m_thread.fire())
        ;
    EXPECT_EQ(m_camera.nextCalls(), calls);
    m_player.reset(makePlayer(0));
}

// The engine's "mainThread" is a thread of its own here: camera reports race the player's steps.
TEST(ArchivePlayerThreadsTest, ReportsFromTheEnginesThreadWhilePlaying)
{
    QCoreTaskScheduler mainThread;
    mainThread.setObjectName(QStringLiteral("mainThread"));
    mainThread.start();
    QFakeClockScheduler gui;
    ArchiveTestThread archive;
    FakeApp app;
    app.setMainThread(&mainThread);
    auto engineArchive = std::make_unique<QCoreArchive>(&app, 1);
    app.setArchive(engineArchive.get());
    ArchiveHux hux;
    hux.coreApp = &app;
    hux.gui = &gui;
    FakeMediaStream camera(T0, T0 + 40);
    camera.setStep(40);
    std::atomic<qint64> now { C0 };
    {
        QHuxArchivePlayer player(&hux, &archive, 0);
        player.setWallClock([&now] { return now.load(); });
        ASSERT_TRUE(engineArchive->reader(0)->registerVideoStream(&camera));
        player.seek(T0);
        player.playForw();
        for (int i = 0; i < 50; ++i) {
            camera.report(i % 2 ? 0 : T0 + 40 * (i + 3));
            now += 40;
            archive.fire();
            gui.runPending();
        }
        player.stop();
        archive.sync();
        EXPECT_EQ(player.state(), ArchivePlayerInterface::Stopped);
        ASSERT_TRUE(engineArchive->reader(0)->unregisterVideoStream(&camera));
    }
    mainThread.stop();
    gui.runPending();
}

} // namespace
