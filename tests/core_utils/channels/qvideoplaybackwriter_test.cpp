#include "assertcapture.h"
#include "fakeapp.h"
#include "fakearchivestorage.h"
#include "fakechannelregistry.h"
#include "fakedevicemanager.h"
#include "fakeframe.h"
#include "fakeplaybackchannel.h"
#include "fakequeue.h"
#include "channels/qvideoplaybackwriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
const QString kTarget = QStringLiteral("video..arch..0..cam7.localarchive..1024");
const QString kPlayback = QStringLiteral("videoPlayback..live..0..cam7..0");

class QVideoPlaybackWriterTest : public testing::Test
{
protected:
    QVideoPlaybackWriterTest()
        : m_device(new FakeDevice(nullptr, QStringLiteral("cam7")))
        , m_playback(FakePlaybackChannel::create())
    {
        m_app.setObjects(&m_registry);
        m_registry.add(kPlayback, m_playback->proxy());
    }
    ~QVideoPlaybackWriterTest() override { m_registry.clear(); }

    FakeApp m_app;
    FakeChannelRegistry m_registry;
    FakeArchiveStorage m_archive;
    QFakeManualQueue m_queue;
    QIfPtr<FakeDevice> m_device;
    QIfPtr<FakePlaybackChannel> m_playback;
};

TEST_F(QVideoPlaybackWriterTest, CreatesTheEdgeChannelAndWritesEveryFrame)
{
    QVideoPlaybackWriter writer(&m_app, &m_archive, &m_queue, m_device.get(), 0);
    EXPECT_EQ(writer.targetChannel(), kTarget);
    ASSERT_TRUE(writer.start());
    EXPECT_EQ(m_archive.channels(), QStringList { kTarget });
    EXPECT_EQ(m_archive.description(kTarget), QStringLiteral("Camera 1 edge recording channel"));
    EXPECT_EQ(m_archive.number(kTarget), 1024);

    const QIfPtr<QFakeFrame> first = QFakeFrame::create(1000, true, 28);
    const QIfPtr<QFakeFrame> second = QFakeFrame::create(1040, false, 28);
    m_playback->play(first.get());
    m_playback->play(second.get());
    // Frames reach the archive on the writer's queue, not on the playing thread.
    EXPECT_TRUE(m_archive.written(kTarget).isEmpty());
    m_queue.runAll();
    const auto written = m_archive.written(kTarget);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].get(), first.get());
    EXPECT_EQ(written[1].get(), second.get());
}

TEST_F(QVideoPlaybackWriterTest, CameraNumberNamesTheChannel)
{
    QVideoPlaybackWriter writer(&m_app, &m_archive, &m_queue, m_device.get(), 4);
    EXPECT_EQ(writer.targetChannel(), QStringLiteral("video..arch..0..cam7.localarchive..1028"));
    EXPECT_EQ(writer.targetDescription(), QStringLiteral("Camera 5 edge recording channel"));
}

TEST_F(QVideoPlaybackWriterTest, ExistingChannelIsNotAddedAgain)
{
    ASSERT_TRUE(m_archive.addChannel(kTarget, QStringLiteral("kept"), 1024));
    QVideoPlaybackWriter writer(&m_app, &m_archive, &m_queue, m_device.get(), 0);
    ASSERT_TRUE(writer.start());
    EXPECT_EQ(m_archive.addCount(), 1);
    EXPECT_EQ(m_archive.description(kTarget), QStringLiteral("kept"));
}

TEST_F(QVideoPlaybackWriterTest, DeviceWithoutPlaybackChannel)
{
    m_registry.clear();
    QVideoPlaybackWriter writer(&m_app, &m_archive, &m_queue, m_device.get(), 0);
    EXPECT_FALSE(writer.start());
    EXPECT_FALSE(writer.isStarted());
    EXPECT_EQ(m_playback->observerCount(), 0);
    EXPECT_TRUE(m_archive.channels().isEmpty());
}

TEST_F(QVideoPlaybackWriterTest, MissingPartsAreRefused)
{
    QVideoPlaybackWriter noDevice(&m_app, &m_archive, &m_queue, nullptr, 0);
    EXPECT_FALSE(noDevice.start());
    FakeApp bareApp;
    QVideoPlaybackWriter noRegistry(&bareApp, &m_archive, &m_queue, m_device.get(), 0);
    EXPECT_FALSE(noRegistry.start());
    QVideoPlaybackWriter negative(&m_app, &m_archive, &m_queue, m_device.get(), -1);
    EXPECT_FALSE(negative.start());

    // Without an archive the subscription stands but nothing can be written.
    QAssertCapture capture;
    QVideoPlaybackWriter noArchive(&m_app, nullptr, &m_queue, m_device.get(), 0);
    EXPECT_TRUE(noArchive.start());
    EXPECT_TRUE(capture.contains("Q_ASSERTL(m_archive)"));
    const QIfPtr<QFakeFrame> frame = QFakeFrame::create(1000, true, 28);
    m_playback->play(frame.get());
    m_queue.runAll();
}

TEST_F(QVideoPlaybackWriterTest, SecondStartReplacesTheSubscription)
{
    QVideoPlaybackWriter writer(&m_app, &m_archive, &m_queue, m_device.get(), 0);
    ASSERT_TRUE(writer.start());
    ASSERT_TRUE(writer.start());
    EXPECT_EQ(m_playback->observerCount(), 1);
    const QIfPtr<QFakeFrame> frame = QFakeFrame::create(1000, true, 28);
    m_playback->play(frame.get());
    m_queue.runAll();
    EXPECT_EQ(m_archive.written(kTarget).size(), 1);
}

// A copy keeps the whole recording: a backlog far older than a live view would keep is still written
// in full when the next key frames arrive.
TEST_F(QVideoPlaybackWriterTest, BacklogIsNeverDropped)
{
    QVideoPlaybackWriter writer(&m_app, &m_archive, &m_queue, m_device.get(), 0);
    ASSERT_TRUE(writer.start());
    QList<QIfPtr<QFakeFrame>> frames;
    for (int i = 0; i < 20; ++i) {
        // Key frames every 5 frames, 500 ms apart: each would empty a 100 ms frame queue.
        frames << QFakeFrame::create(1000 + i * 100, i % 5 == 0, 28);
        m_playback->play(frames.last().get());
    }
    m_queue.runAll();
    const auto written = m_archive.written(kTarget);
    ASSERT_EQ(written.size(), frames.size());
    for (int i = 0; i < frames.size(); ++i)
        EXPECT_EQ(written[i].get(), frames[i].get()) << i;
}

TEST_F(QVideoPlaybackWriterTest, WritesOnItsOwnThread)
{
    auto queue = std::make_unique<QFakeThreadQueue>();
    {
        QVideoPlaybackWriter writer(&m_app, &m_archive, queue.get(), m_device.get(), 0);
        ASSERT_TRUE(writer.start());
        QList<QIfPtr<QFakeFrame>> frames;
        for (int i = 0; i < 50; ++i) {
            frames << QFakeFrame::create(1000 + i * 1000, true, 28);
            m_playback->play(frames.last().get());
        }
        ASSERT_TRUE(m_archive.waitWritten(kTarget, frames.size()));
        const auto written = m_archive.written(kTarget);
        ASSERT_EQ(written.size(), frames.size());
        for (int i = 0; i < frames.size(); ++i)
            EXPECT_EQ(written[i].get(), frames[i].get()) << i;
    }
    EXPECT_EQ(m_playback->observerCount(), 0);
}

TEST_F(QVideoPlaybackWriterTest, DestructionUnsubscribesAndReleases)
{
    const int before = m_playback->refCount();
    {
        QVideoPlaybackWriter writer(&m_app, &m_archive, &m_queue, m_device.get(), 0);
        ASSERT_TRUE(writer.start());
        const QIfPtr<QFakeFrame> frame = QFakeFrame::create(1000, true, 28);
        m_playback->play(frame.get());
    }
    m_queue.runAll();
    EXPECT_TRUE(m_archive.written(kTarget).isEmpty());
    EXPECT_EQ(m_playback->refCount(), before);
    EXPECT_EQ(m_device->refCount(), 1);
}
} // namespace
