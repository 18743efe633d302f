#include "video/qvideochannelhelper.h"

#include "assertcapture.h"
#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakedevicemanager.h"
#include "fakeframeallocator.h"
#include "fakequeue.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qmediaframe.h"
#include "qmediaframeallocator.h"
#include "qvideodecoderlibav.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "videotestengine.h"

#include <gtest/gtest.h>

#include <QtCore/QList>

namespace {

struct Shown
{
    int stream;
    int area;
    int codec;
    qint64 time;
    bool operator==(const Shown& o) const
    {
        return stream == o.stream && area == o.area && codec == o.codec && time == o.time;
    }
};

std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << "{stream " << s.stream << ", area " << s.area << ", codec " << s.codec << ", time " << s.time << "}";
}

class RecordingDisplay : public QVideoChannelHelperObserver
{
public:
    void onVideoFrame(IfFrame* frame, int stream, int area) override
    {
        shown.push_back({ stream, area, frame->meta()->codec(), frame->meta()->time() });
    }
    std::vector<Shown> shown;
};

// A real engine channel fed through its provider face; the helper's frames are delivered when the
// test drains the video thread's queue.
class VideoChannelHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, allocator, registry));
        IfVideoChannel* found = nullptr;
        ASSERT_TRUE(registry.object(QStringLiteral("video..live..0..hux..0"), &found));
        channel = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
        ASSERT_TRUE(channel->setStreamCount(3));
    }
    void TearDown() override
    {
        queue.clear();
        channel.reset();
        messages.exit();
    }

    // A picture (or a text frame) on a stream, through the provider.
    void send(int stream, int codec, qint64 time)
    {
        QIfPtr<QMediaFrame> frame(new QMediaFrame(nullptr, 1024));
        frame->meta()->setCodec(codec);
        frame->meta()->setTime(time);
        frame->meta()->setCx(16);
        frame->meta()->setCy(16);
        channel->sendRawFrame(stream, frame.get());
    }
    bool fallbackFlag(int stream) { return channel->stream(stream)->state(); }
    bool consumesStream2(const QVideoChannelHelper* helper)
    {
        // A key registered already is refused.
        IfVideoStream* s = channel->stream(2);
        if (s->rawActivate(helper, 1, 1)) {
            s->rawRelease(helper);
            return false;
        }
        return true;
    }

    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    FakeFrameAllocator allocator;
    QCoreObjectManager registry;
    QIfPtr<QVideoChannel> channel;
    QFakeManualQueue queue;
    RecordingDisplay display;
};

constexpr int Raw = IfFrame::RawVideo;
constexpr int Text = IfFrame::VideoText;

TEST_F(VideoChannelHelperTest, StreamsZeroAndOneShowStreamTwoUntilTheirFirstPicture)
{
    struct Case
    {
        int stream;
        bool allowed;
        bool fallback;
    };
    for (const Case& c : { Case { 0, true, true }, Case { 1, true, true }, Case { 2, true, false },
                           Case { 3, true, false }, Case { 0, false, false } }) {
        SCOPED_TRACE(testing::Message() << "stream " << c.stream << (c.allowed ? " live" : " archive"));
        display.shown.clear();
        {
            QVideoChannelHelper helper(&display, channel.get(), &queue, 5, c.allowed);
            helper.setStream(c.stream);
            EXPECT_EQ(helper.isFallbackActive(), c.fallback);
            EXPECT_EQ(fallbackFlag(c.stream), c.fallback);
            EXPECT_EQ(consumesStream2(&helper), c.fallback);
            if (c.fallback) {
                int cx = 0, cy = 0;
                channel->stream(2)->prefSize(&cx, &cy);
                EXPECT_EQ(QSize(cx, cy), QSize(65535, 65535));
            }
            send(2, Raw, 10);
            send(c.stream, Text, 20);
            send(c.stream, Raw, 30);
            send(2, Raw, 40);
            send(c.stream, Text, 50);
            queue.runAll();
            std::vector<Shown> expected;
            if (c.fallback)
                expected = { { 2, 5, Raw, 10 }, { c.stream, 5, Raw, 30 }, { c.stream, 5, Text, 50 } };
            else if (c.stream == 2)
                expected = { { 2, 5, Raw, 10 }, { 2, 5, Text, 20 }, { 2, 5, Raw, 30 }, { 2, 5, Raw, 40 },
                             { 2, 5, Text, 50 } };
            else
                expected = { { c.stream, 5, Text, 20 }, { c.stream, 5, Raw, 30 }, { c.stream, 5, Text, 50 } };
            EXPECT_EQ(display.shown, expected);
            EXPECT_FALSE(helper.isFallbackActive());
            EXPECT_FALSE(fallbackFlag(c.stream));
            EXPECT_FALSE(consumesStream2(&helper)) << "no longer a consumer of stream 2";
        }
    }
}

// A display that is late keeps the pictures that wait for it. Those of a 3840x2160 stream are four
// times the bytes of 1080p ones: fewer of them wait, within the bytes 1080p's wait in, while at 1080p
// the count is the delay's as before (500 ms of pictures at 25 a second).
TEST_F(VideoChannelHelperTest, PicturesWaitingForALateDisplayAreBoundedByBytesAsWellAsByTheDelay)
{
    QMediaFrameAllocator pictures; // the decoder's pictures: its pool, planes and border
    struct Case
    {
        QSize size;
        int pictures;
        size_t shown;
    };
    qint64 bytesAt1080p = 0;
    for (const Case& c : { Case { { 1920, 1080 }, 13, 13 }, Case { { 1920, 1080 }, 14, 1 },
                           Case { { 3840, 2160 }, 13, 3 }, Case { { 3840, 2160 }, 100, 3 } }) {
        SCOPED_TRACE(testing::Message() << c.pictures << " pictures of " << c.size.width() << "x" << c.size.height());
        display.shown.clear();
        QVideoChannelHelper helper(&display, channel.get(), &queue, 0, false);
        helper.setStream(0);
        int capacity = 0;
        // The video thread is held: nothing runs until every picture has come, 40 ms apart.
        for (int i = 0; i < c.pictures; ++i) {
            IfFrame* made = nullptr;
            ASSERT_TRUE(pictures.allocateVideo(&made, c.size.width(), c.size.height(), QVideoDecoderLibAV::Border));
            QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(made);
            frame->meta()->setTime(i * 40);
            capacity = frame->capacity();
            channel->sendRawFrame(0, frame.get());
        }
        queue.runAll();
        ASSERT_EQ(display.shown.size(), c.shown);
        for (size_t i = 0; i < c.shown; ++i)
            EXPECT_EQ(display.shown[i].time, (c.pictures - qint64(c.shown) + qint64(i)) * 40) << "the newest, in order";
        const qint64 waited = qint64(capacity) * qint64(c.shown);
        EXPECT_LE(waited, QVideoChannelHelper::MaxWaitingBytes);
        if (c.size.width() == 1920)
            bytesAt1080p = std::max(bytesAt1080p, waited);
        else
            EXPECT_LE(waited, bytesAt1080p) << "no more bytes wait at 4K than at 1080p";
        // The stream keeps its last picture: one of the fixture's own takes its place before the pool goes.
        send(0, Raw, 0);
        queue.runAll();
    }
}

// Every channel has a stream 2 object; only a camera with three or more streams feeds it. Waiting
// on it for a camera with one or two streams would keep the chosen stream's texts (its state before
// the first picture) back until a rebuild.
TEST_F(VideoChannelHelperTest, OnlyACameraWithAStreamTwoGetsTheFallback)
{
    struct Case
    {
        int streams;
        int stream;
        bool fallback;
    };
    for (const Case& c : { Case { 1, 0, false }, Case { 2, 0, false }, Case { 2, 1, false }, Case { 3, 0, true },
                           Case { 4, 1, true } }) {
        SCOPED_TRACE(testing::Message() << c.streams << " streams, stream " << c.stream);
        ASSERT_TRUE(channel->setStreamCount(c.streams));
        display.shown.clear();
        QVideoChannelHelper helper(&display, channel.get(), &queue, 0, true);
        helper.setStream(c.stream);
        EXPECT_EQ(helper.isFallbackActive(), c.fallback);
        EXPECT_EQ(fallbackFlag(c.stream), c.fallback);
        EXPECT_EQ(consumesStream2(&helper), c.fallback);
        send(c.stream, Text, 10);
        send(c.stream, Raw, 20);
        queue.runAll();
        std::vector<Shown> expected { { c.stream, 0, Text, 10 }, { c.stream, 0, Raw, 20 } };
        if (c.fallback)
            expected.erase(expected.begin()); // held back while stream 2 feeds the area
        EXPECT_EQ(display.shown, expected);
    }
}

TEST_F(VideoChannelHelperTest, SwitchingDropsQueuedFramesAndRestartsTheFallback)
{
    QVideoChannelHelper helper(&display, channel.get(), &queue, 1, true);
    helper.setStream(0);
    send(0, Raw, 10); // queued, not yet delivered
    helper.setStream(1);
    EXPECT_FALSE(fallbackFlag(0));
    EXPECT_TRUE(fallbackFlag(1));
    EXPECT_TRUE(helper.isFallbackActive());
    send(2, Raw, 20);
    send(1, Raw, 30);
    queue.runAll();
    const std::vector<Shown> expected = { { 2, 1, Raw, 20 }, { 1, 1, Raw, 30 } };
    EXPECT_EQ(display.shown, expected) << "the stream-0 picture queued before the switch is dropped";
    EXPECT_FALSE(fallbackFlag(1));

    // Back to a stream that had its picture: a new fallback for it.
    helper.setStream(0);
    EXPECT_TRUE(helper.isFallbackActive());
    helper.setStream(0);
    EXPECT_TRUE(fallbackFlag(0));
    helper.setStream(9);
    EXPECT_FALSE(helper.isFallbackActive());
    EXPECT_FALSE(fallbackFlag(0));
    send(0, Raw, 40);
    queue.runAll();
    EXPECT_EQ(display.shown.size(), 2u) << "a stream outside 0..3 shows nothing";
}

TEST_F(VideoChannelHelperTest, ADeletedHelperLeavesStreamTwoAndClearsTheFlag)
{
    auto helper = std::make_unique<QVideoChannelHelper>(&display, channel.get(), &queue, 0, true);
    helper->setStream(1);
    ASSERT_TRUE(fallbackFlag(1));
    ASSERT_TRUE(channel->stream(2)->hasRawConsumers());
    const int refs = channel->refCount();
    send(2, Raw, 5);
    helper.reset();
    EXPECT_FALSE(fallbackFlag(1));
    EXPECT_FALSE(channel->stream(2)->hasRawConsumers());
    EXPECT_EQ(channel->refCount(), refs - 1) << "the helper's reference went with it";
    queue.runAll();
    EXPECT_TRUE(display.shown.empty());
}

TEST_F(VideoChannelHelperTest, TheLensTypeIsKeptByTheChannel)
{
    IfVideoChannel* consumer = channel.get();
    EXPECT_EQ(consumer->fisheyeType(), 0);
    IfVideoChannelService* service = nullptr;
    ASSERT_TRUE(consumer->queryInterface(IfVideoChannelService::IID, reinterpret_cast<void**>(&service)));
    for (int type : { 2, 1, 0 }) {
        service->setFisheyeType(type);
        EXPECT_EQ(consumer->fisheyeType(), type);
    }
    service->release();
}

// Titles by object name, as the device manager gives them.
class TitledDevices : public FakeDeviceManager
{
public:
    QString channelName(const QString& name) const override
    {
        return name == QLatin1String("video..live..0..hux..0") ? QStringLiteral("Gate") : QString();
    }
    using FakeDeviceManager::channelName;
};

TEST_F(VideoChannelHelperTest, TheDisplayNameIsTheDeviceManagersTitle)
{
    QString name = QStringLiteral("stale");
    channel->displayName(&name);
    EXPECT_EQ(name, QString()) << "no device manager";
    TitledDevices devices;
    app.setDevices(&devices);
    channel->displayName(&name);
    EXPECT_EQ(name, QStringLiteral("Gate"));
    channel->displayName(nullptr);
    app.setDevices(nullptr);
}

TEST(VideoChannelHelperNull, NullArgumentsAreReported)
{
    QAssertCapture asserts;
    QFakeManualQueue queue;
    QVideoChannelHelper helper(nullptr, nullptr, &queue, 0, true);
    helper.setStream(0);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(observer)")));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(channel)")));
    EXPECT_FALSE(helper.isFallbackActive());
}

} // namespace
