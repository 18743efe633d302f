#include "fakeframe.h"
#include "channels/qframequeue.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

std::vector<qint64> drain(QFrameQueue& queue)
{
    std::vector<qint64> times;
    IfFrame* frame = nullptr;
    while (queue.pop(&frame)) {
        times.push_back(frame->meta()->time());
        frame->release();
        frame = nullptr;
    }
    return times;
}

void push(QFrameQueue& queue, qint64 time, bool key = false, int codec = 0, int bytes = 0)
{
    QIfPtr<QFakeFrame> frame = QFakeFrame::create(time, key, codec);
    frame->setCapacity(bytes);
    EXPECT_TRUE(queue.push(frame.get()));
}

TEST(QFrameQueue, StartsEmptyWithHalfASecondOfDelay)
{
    QFrameQueue queue;
    EXPECT_EQ(queue.maxDelay(), 500);
    EXPECT_TRUE(queue.isEmpty());
    IfFrame* frame = nullptr;
    EXPECT_FALSE(queue.pop(&frame));
    EXPECT_EQ(frame, nullptr);
}

struct DropCase
{
    const char* name;
    qint64 time;
    bool key;
    int codec;
    std::vector<qint64> expected;
};

std::ostream& operator<<(std::ostream& os, const DropCase& c) { return os << c.name; }

class QFrameQueueDrop : public ::testing::TestWithParam<DropCase>
{
};

// Frames from 1000 to 1400 ms are waiting when the next one arrives.
TEST_P(QFrameQueueDrop, BacklogGoesOnlyAtALateSynchronisationFrame)
{
    const DropCase& c = GetParam();
    QFrameQueue queue;
    for (qint64 t = 1000; t <= 1400; t += 100)
        push(queue, t);
    push(queue, c.time, c.key, c.codec);
    EXPECT_EQ(drain(queue), c.expected);
}

const std::vector<qint64> kAll { 1000, 1100, 1200, 1300, 1400 };
std::vector<qint64> withLast(qint64 t)
{
    std::vector<qint64> v = kAll;
    v.push_back(t);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, QFrameQueueDrop,
    ::testing::Values(DropCase { "KeyFrameLate", 1600, true, 0, { 1600 } },
        DropCase { "PlainFrameLate", 1600, false, 0, withLast(1600) },
        DropCase { "KeyFrameExactlyAtTheDelay", 1500, true, 0, withLast(1500) },
        DropCase { "KeyFrameJustPastTheDelay", 1501, true, 0, { 1501 } },
        DropCase { "RawVideoIsSynchronisation", 1600, false, IfFrameMeta::RawVideo, { 1600 } },
        DropCase { "RawAudioIsSynchronisation", 1600, false, IfFrameMeta::RawAudio, { 1600 } },
        DropCase { "VideoTextIsNot", 1600, false, IfFrameMeta::VideoText, withLast(1600) },
        DropCase { "KeyFrameFromThePast", 0, true, 0, withLast(0) }),
    [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

TEST(QFrameQueue, KeyFrameIntoAnEmptyQueueIsKept)
{
    QFrameQueue queue(0);
    push(queue, 5000, true);
    EXPECT_EQ(drain(queue), std::vector<qint64> { 5000 });
}

TEST(QFrameQueue, BacklogStaysWithinTheDelayAtEveryKeyFrame)
{
    // 25 fps with a key frame every 10 frames against a consumer that never catches up.
    QFrameQueue queue(100);
    for (int i = 0; i < 200; ++i) {
        const qint64 t = i * 40;
        push(queue, t, i % 10 == 0);
        if (i % 10 == 0) {
            IfFrame* oldest = nullptr;
            ASSERT_TRUE(queue.pop(&oldest));
            EXPECT_EQ(oldest->meta()->time(), t) << "at frame " << i;
            EXPECT_TRUE(queue.isEmpty());
            EXPECT_TRUE(queue.push(oldest));
            oldest->release();
        }
        EXPECT_LE(queue.count(), 10);
    }
}

TEST(QFrameQueue, HoldsAndHandsOutReferences)
{
    QFrameQueue queue;
    QIfPtr<QFakeFrame> frame = QFakeFrame::create(1);
    queue.push(frame.get());
    EXPECT_EQ(frame->refCount(), 2);

    IfFrame* out = nullptr;
    ASSERT_TRUE(queue.pop(&out));
    EXPECT_EQ(out, static_cast<IfFrame*>(frame.get()));
    EXPECT_EQ(frame->refCount(), 2); // now the caller's
    out->release();

    queue.push(frame.get());
    queue.push(frame.get());
    queue.clear();
    EXPECT_EQ(frame->refCount(), 1);
}

struct BytesCase
{
    const char* name;
    qint64 maxBytes;
    // Each frame's bytes, pushed at 0, 10, 20... ms; a key frame where the flag is set.
    std::vector<int> sizes;
    std::vector<bool> keys;
    int codec;
    std::vector<qint64> expected;
};

std::ostream& operator<<(std::ostream& os, const BytesCase& c) { return os << c.name; }

class QFrameQueueBytes : public ::testing::TestWithParam<BytesCase>
{
};

TEST_P(QFrameQueueBytes, TheOldestGoBeyondTheBytes)
{
    const BytesCase& c = GetParam();
    QFrameQueue queue(500, c.maxBytes);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        push(queue, qint64(i) * 10, i < c.keys.size() && c.keys[i], c.codec, c.sizes[i]);
        EXPECT_TRUE(queue.count() == 1 || c.maxBytes <= 0 || queue.bytes() <= c.maxBytes) << "after frame " << i;
    }
    qint64 kept = 0;
    for (qint64 t : c.expected)
        kept += c.sizes[size_t(t / 10)];
    EXPECT_EQ(queue.bytes(), kept);
    const std::vector<qint64> times = drain(queue);
    EXPECT_EQ(queue.bytes(), 0);
    EXPECT_EQ(times, c.expected);
}

constexpr int Raw = IfFrameMeta::RawVideo;

INSTANTIATE_TEST_SUITE_P(Cases, QFrameQueueBytes,
    ::testing::Values(BytesCase { "NoBoundKeepsAll", 0, { 100, 100, 100, 100 }, {}, Raw, { 0, 10, 20, 30 } },
        BytesCase { "WithinTheBoundKeepsAll", 400, { 100, 100, 100, 100 }, {}, Raw, { 0, 10, 20, 30 } },
        BytesCase { "BeyondItTheOldestGo", 250, { 100, 100, 100, 100 }, {}, Raw, { 20, 30 } },
        BytesCase { "LargePicturesWaitInFewerNumbers", 1000, { 400, 400, 400, 400, 400 }, {}, Raw, { 30, 40 } },
        BytesCase { "TheNewestStaysWhenItAloneIsBeyond", 100, { 50, 50, 300 }, {}, Raw, { 20 } },
        BytesCase { "ExactlyAtTheBoundKeepsAll", 500, { 400, 50, 50 }, {}, Raw, { 0, 10, 20 } },
        // Encoded frames after a dropped key frame are of no use without it: up to the next key frame.
        BytesCase { "EncodedFramesGoUpToTheNextKeyFrame", 350,
            { 100, 100, 100, 100, 100 }, { true, false, false, true, false }, IfFrame::VideoH264, { 30, 40 } },
        BytesCase { "WithoutAnotherKeyFrameTheNewestStays", 250,
            { 100, 100, 100 }, { true, false, false }, IfFrame::VideoH264, { 20 } }),
    [](const ::testing::TestParamInfo<BytesCase>& info) { return info.param.name; });

TEST(QFrameQueue, TheDelayAndClearForgetTheBytes)
{
    QFrameQueue queue(100, 1000);
    EXPECT_EQ(queue.maxBytes(), 1000);
    push(queue, 0, false, Raw, 300);
    push(queue, 50, false, Raw, 300);
    EXPECT_EQ(queue.bytes(), 600);
    push(queue, 200, false, Raw, 300); // past the delay: the backlog goes
    EXPECT_EQ(queue.count(), 1);
    EXPECT_EQ(queue.bytes(), 300);
    queue.clear();
    EXPECT_EQ(queue.bytes(), 0);
    push(queue, 300, false, Raw, -5); // a broken frame's capacity counts as none
    EXPECT_EQ(queue.bytes(), 0);
}

TEST(QFrameQueue, BadInputGivesAClearResult)
{
    QFrameQueue queue;
    EXPECT_FALSE(queue.push(nullptr));
    EXPECT_TRUE(queue.isEmpty());
    push(queue, 1);
    EXPECT_FALSE(queue.pop(nullptr));
    EXPECT_EQ(queue.count(), 1);

    // Extreme times do not overflow into a wrong decision.
    QFrameQueue extremes;
    push(extremes, std::numeric_limits<qint64>::min());
    push(extremes, std::numeric_limits<qint64>::max(), true);
    EXPECT_EQ(drain(extremes), std::vector<qint64> { std::numeric_limits<qint64>::max() });
    push(extremes, std::numeric_limits<qint64>::max());
    push(extremes, std::numeric_limits<qint64>::min(), true);
    EXPECT_EQ(extremes.count(), 2);
}

} // namespace
