#include "channels/qvideostream.h"

#include "assertcapture.h"
#include "channeltesting.h"
#include "fakedecoder.h"

#include <gtest/gtest.h>

namespace {

class VideoStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { stream.bind(&sizeNotifier, &activityNotifier, 2); }
    void TearDown() override
    {
        // Consumers left behind by a case are released so that the stream dies quietly.
        for (const void* key : keys) {
            stream.rawRelease(key);
            stream.encRelease(key);
        }
    }
    QSize size() const { return stream.prefSize(); }

    QNotify sizeNotifier;
    QNotify activityNotifier;
    QVideoStream stream;
    RecordingConnection sizes { &sizeNotifier };
    RecordingConnection activity { &activityNotifier };
    int a = 0, b = 0, c = 0;
    const void* keys[3] = { &a, &b, &c };
};

TEST_F(VideoStreamTest, FirstConsumerFiresSizeAndActivityWithTheStreamNumber)
{
    EXPECT_FALSE(stream.isActive());
    EXPECT_TRUE(stream.rawActivate(&a, 640, 480));
    EXPECT_EQ(sizes->arguments(), QList<int> { 2 });
    EXPECT_EQ(activity->arguments(), QList<int> { 2 });
    EXPECT_TRUE(stream.hasRawConsumers());
    EXPECT_FALSE(stream.hasEncConsumers());

    // The same key again, with either kind: refused, nothing fired.
    EXPECT_FALSE(stream.rawActivate(&a, 1920, 1080));
    EXPECT_FALSE(stream.encActivate(&a, 1920, 1080));
    EXPECT_EQ(sizes->count(), 1);
    EXPECT_EQ(activity->count(), 1);
    EXPECT_EQ(size(), QSize(640, 480));

    // The first encoded consumer is news although the stream is active already.
    EXPECT_TRUE(stream.encActivate(&b, 320, 240));
    EXPECT_EQ(activity->count(), 2);
    EXPECT_EQ(sizes->count(), 1);
    EXPECT_TRUE(stream.hasEncConsumers());
}

TEST_F(VideoStreamTest, LargestWantedSizeFollowsArrivalsAndDepartures)
{
    struct Step
    {
        enum Op { Raw, Enc, Resize, ReleaseRaw, ReleaseEnc } op;
        int key;
        int cx, cy;
        bool result;
        QSize expected;
        bool sizeFired;
        bool activityFired;
    };
    const Step steps[] = {
        { Step::Raw, 0, 640, 480, true, { 640, 480 }, true, true },
        { Step::Raw, 1, 1280, 360, true, { 1280, 480 }, true, false },
        { Step::Raw, 2, 320, 240, true, { 1280, 480 }, false, false },
        { Step::Resize, 2, 600, 400, true, { 1280, 480 }, false, false },
        { Step::Resize, 2, 320, 576, true, { 1280, 576 }, true, false },
        { Step::ReleaseRaw, 1, 0, 0, true, { 640, 576 }, true, false },
        { Step::ReleaseRaw, 1, 0, 0, false, { 640, 576 }, false, false },
        { Step::ReleaseEnc, 0, 0, 0, false, { 640, 576 }, false, false },
        { Step::ReleaseRaw, 0, 0, 0, true, { 320, 576 }, true, false },
        { Step::ReleaseRaw, 2, 0, 0, true, { 0, 0 }, true, true },
        { Step::Resize, 2, 10, 10, false, { 0, 0 }, false, false },
    };
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        sizes->clear();
        activity->clear();
        const void* key = keys[s.key];
        bool result = false;
        switch (s.op) {
        case Step::Raw:
            result = stream.rawActivate(key, s.cx, s.cy);
            break;
        case Step::Enc:
            result = stream.encActivate(key, s.cx, s.cy);
            break;
        case Step::Resize:
            result = stream.setPrefSize(key, s.cx, s.cy);
            break;
        case Step::ReleaseRaw:
            result = stream.rawRelease(key);
            break;
        case Step::ReleaseEnc:
            result = stream.encRelease(key);
            break;
        }
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(size(), s.expected);
        EXPECT_EQ(sizes->count(), s.sizeFired ? 1 : 0);
        EXPECT_EQ(activity->count(), s.activityFired ? 1 : 0);
    }
    int cx = -1, cy = -1;
    stream.prefSize(&cx, nullptr);
    stream.prefSize(nullptr, &cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    EXPECT_FALSE(stream.isActive());
}

// An observer may call back into the stream from its notification: nothing is locked then.
TEST_F(VideoStreamTest, ObserversMayCallBackIntoTheStream)
{
    QSize seen;
    activity->setHook([&](IfUnknownObject*, int) { seen = stream.prefSize(); });
    EXPECT_TRUE(stream.encActivate(&a, 100, 50));
    EXPECT_EQ(seen, QSize(100, 50));
    activity->setHook({});
}

TEST_F(VideoStreamTest, FramesReachTheirNotifiersAndTheLastPictureIsKept)
{
    RecordingConnection encoded(stream.encodedNotifier()), raw(stream.rawNotifier());
    int cx = -1, cy = -1, codec = -1, fps = -1;
    qint64 bps = -1;
    stream.info(&cx, &cy, &codec, &fps, &bps);
    EXPECT_EQ(QList<int>({ cx, cy, codec, fps }), QList<int>({ 0, 0, 0, 0 }));
    EXPECT_EQ(bps, 0);
    IfFrame* none = nullptr;
    EXPECT_FALSE(stream.lastRawFrame(&none));
    EXPECT_FALSE(stream.lastRawFrame(nullptr));

    const QIfPtr<FakeMediaFrame> h264 = FakeMediaFrame::create(IfFrame::VideoH264, 4000);
    stream.encFrame(h264.get());
    const QIfPtr<FakeMediaFrame> picture = FakeMediaFrame::create(IfFrame::RawVideo, 100, 704, 576);
    stream.rawFrame(picture.get());
    stream.rawFrame(picture.get());
    EXPECT_EQ(encoded->count(), 1);
    EXPECT_EQ(raw->count(), 2);
    EXPECT_EQ(raw->calls().first().sender.get(), static_cast<IfUnknownObject*>(picture.get()));

    stream.info(&cx, &cy, &codec, &fps, &bps);
    EXPECT_EQ(QList<int>({ cx, cy, codec }), QList<int>({ 704, 576, int(IfFrame::VideoH264) }));
    IfFrame* last = nullptr;
    ASSERT_TRUE(stream.lastRawFrame(&last));
    EXPECT_EQ(last, picture.get());
    last->release();
    raw->clear();
    // The test's reference and the stream's.
    EXPECT_EQ(picture->refCount(), 2);

    // Wrong kinds are reported and still passed on.
    QAssertCapture capture;
    stream.encFrame(picture.get());
    EXPECT_TRUE(capture.contains("Q_ASSERTL(frame->meta()->codec() != IfFrame::RawVideo)"));
    stream.rawFrame(h264.get());
    EXPECT_TRUE(capture.contains("Q_ASSERTL(frame->meta()->codec() == IfFrame::RawVideo || "
                                 "frame->meta()->codec() == IfFrame::VideoText)"));
    stream.rawFrame(nullptr);
    EXPECT_TRUE(capture.contains("Q_ASSERTL(frame)"));
}

TEST_F(VideoStreamTest, RateMeterReportsTheLastCompletedWindow)
{
    qint64 now = 1000;
    stream.setClock([&] { return now; });
    const QIfPtr<FakeMediaFrame> frame = FakeMediaFrame::create(IfFrame::VideoH264, 4000);
    int cx, cy, codec, fps;
    qint64 bps;
    for (int i = 0; i < 51; ++i) {
        stream.encFrame(frame.get());
        now += 39;
    }
    stream.info(&cx, &cy, &codec, &fps, &bps);
    EXPECT_EQ(fps, 0);
    EXPECT_EQ(bps, 0);
    now = 1000 + 2001; // this frame ends the window and opens the next
    stream.encFrame(frame.get());
    stream.info(&cx, &cy, &codec, &fps, &bps);
    EXPECT_EQ(fps, 25);
    EXPECT_EQ(bps, 102000);
}

TEST_F(VideoStreamTest, StateNotifierFiresOnChangesOnly)
{
    RecordingConnection state(stream.stateNotifier());
    stream.setState(false);
    stream.setState(true);
    stream.setState(true);
    stream.setState(false);
    EXPECT_EQ(state->count(), 2);
    EXPECT_FALSE(stream.state());
}

TEST(VideoStream, DestroyingWithConsumersWarns)
{
    QAssertCapture capture;
    int key = 0;
    {
        QVideoStream stream;
        stream.rawActivate(&key, 1, 1);
        stream.encActivate(&capture, 1, 1);
    }
    EXPECT_TRUE(capture.contains("Q_ASSERTL(!m_refCountRaw)"));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(!m_refCountEnc)"));
}

} // namespace
