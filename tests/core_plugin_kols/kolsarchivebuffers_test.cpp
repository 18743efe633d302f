#include "qkolsarchivereaderbuffer.h"
#include "qkolsarchivestreambuffer.h"

#include "assertcapture.h"
#include "fakeframe.h"

#include <gtest/gtest.h>

namespace {

// A fake frame with a buffer size of its own, for the byte limit.
class SizedFrame : public QFakeFrame
{
public:
    SizedFrame(qint64 time, bool key, int size) : QFakeFrame(time, key), m_size(size) {}
    int size() const override { return m_size; }

private:
    int m_size;
};

QIfPtr<IfFrame> frame(qint64 time, bool key = false)
{
    return QIfPtr<IfFrame>(QFakeFrame::create(time, key));
}

qint64 timeOf(IfFrame* f)
{
    return f ? f->meta()->time() : -1;
}

// Takes one frame; -1 for the end-of-data null, -2 when nothing was handed out.
qint64 takeTime(QKolsArchiveReaderBuffer& buffer)
{
    IfFrame* out = reinterpret_cast<IfFrame*>(1);
    if (!buffer.take(&out))
        return -2;
    QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(out);
    return timeOf(out);
}

// K P P K P P P K at 0, 40, ... 280 ms.
void fillGops(QKolsArchiveReaderBuffer& buffer)
{
    const bool keys[] = { true, false, false, true, false, false, false, true };
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(buffer.add(frame(i * 40, keys[i]).get()));
}

} // namespace

TEST(KolsArchiveReaderBuffer, FirstFrameWithoutKeyIsReportedAndStillHandedOut)
{
    QAssertCapture asserts;
    QKolsArchiveReaderBuffer buffer;
    EXPECT_TRUE(buffer.add(frame(100).get()));
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(m_frames.count() > 0 || isKey(frame))"));
    EXPECT_EQ(takeTime(buffer), 100);
    EXPECT_EQ(takeTime(buffer), -2);
}

TEST(KolsArchiveReaderBuffer, OlderFramesAreDroppedAndEqualTimesAppended)
{
    QKolsArchiveReaderBuffer buffer;
    buffer.add(frame(100, true).get());
    buffer.add(frame(140).get());
    EXPECT_TRUE(buffer.add(frame(120).get()));
    EXPECT_EQ(buffer.frameCount(), 2);
    buffer.add(frame(140).get());
    EXPECT_EQ(buffer.frameCount(), 3);
}

TEST(KolsArchiveReaderBuffer, EndOfDataHandsOutTheRestThenNullAndStopsFlowControl)
{
    QKolsArchiveReaderBuffer buffer;
    buffer.add(frame(0, true).get());
    buffer.add(frame(40).get());
    for (int i = 2; i < 80; ++i)
        buffer.add(frame(i * 40).get());
    EXPECT_TRUE(buffer.shouldPause(5));
    buffer.add(nullptr);
    EXPECT_TRUE(buffer.atEnd());
    EXPECT_FALSE(buffer.shouldPause(5));
    EXPECT_FALSE(buffer.shouldRequest(0));
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(takeTime(buffer), i * 40);
    EXPECT_EQ(takeTime(buffer), -1);
    EXPECT_EQ(takeTime(buffer), -1);
}

TEST(KolsArchiveReaderBuffer, TrimsTheFirstGopOnlyWhenAKeyFrameIsHandedOutFarEnoughPast)
{
    QKolsArchiveReaderBuffer buffer;
    fillGops(buffer);
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(takeTime(buffer), i * 40);
        EXPECT_EQ(buffer.frameCount(), 8) << i;
    }
    EXPECT_EQ(takeTime(buffer), 280);
    EXPECT_EQ(buffer.frameCount(), 5);
    EXPECT_EQ(buffer.position(), 5);
    EXPECT_EQ(takeTime(buffer), -2);
    // A null out takes nothing.
    buffer.add(frame(320).get());
    EXPECT_FALSE(buffer.take(nullptr));
    EXPECT_EQ(buffer.position(), 5);
}

TEST(KolsArchiveReaderBuffer, SeekToFindsTheKeyFrameAtOrBeforeTheTime)
{
    QKolsArchiveReaderBuffer buffer;
    EXPECT_FALSE(buffer.seekTo(0));
    fillGops(buffer);
    struct Case {
        qint64 time;
        bool found;
        int position;
    } cases[] = {
        { 200, true, 3 }, { 120, true, 3 }, { 119, true, 0 }, { 280, true, 7 }, { 0, true, 0 },
        { 281, false, 0 }, { -1, false, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(buffer.seekTo(40));
        EXPECT_EQ(buffer.seekTo(c.time), c.found) << c.time;
        EXPECT_EQ(buffer.position(), c.position) << c.time;
    }
    // No key frame at or before the time: the position stays.
    QKolsArchiveReaderBuffer late;
    {
        QAssertCapture asserts;
        late.add(frame(0).get());
    }
    late.add(frame(40, true).get());
    EXPECT_EQ(takeTime(late), 0);
    EXPECT_FALSE(late.seekTo(20));
    EXPECT_EQ(late.position(), 1);
}

TEST(KolsArchiveReaderBuffer, FlowControlThresholds)
{
    // frames ahead, span (ms per frame), pending -> pause, request
    struct Case {
        int frames;
        int step;
        int pending;
        bool pause;
        bool request;
    } cases[] = {
        { 61, 10, 1, true, false },  { 60, 10, 1, false, false }, { 61, 10, 0, false, false },
        { 10, 400, 1, true, true },  { 10, 300, 1, false, true }, { 29, 10, 29, false, true },
        { 29, 10, 30, false, false }, { 30, 10, 0, false, false }, { 0, 10, 0, false, true },
    };
    for (const Case& c : cases) {
        QKolsArchiveReaderBuffer buffer;
        for (int i = 0; i < c.frames; ++i)
            buffer.add(frame(i * c.step, i == 0).get());
        EXPECT_EQ(buffer.shouldPause(c.pending), c.pause) << c.frames << " " << c.step << " " << c.pending;
        EXPECT_EQ(buffer.shouldRequest(c.pending), c.request) << c.frames << " " << c.step << " " << c.pending;
    }
    QKolsArchiveReaderBuffer buffer;
    buffer.add(frame(0, true).get());
    buffer.add(frame(500).get());
    EXPECT_EQ(buffer.aheadSpan(), 500);
    takeTime(buffer);
    takeTime(buffer);
    EXPECT_EQ(buffer.aheadSpan(), 0);
}

TEST(KolsArchiveReaderBuffer, RefusesFramesPastTheFrameAndByteLimits)
{
    QKolsArchiveReaderBuffer buffer;
    for (int i = 0; i < QKolsArchiveReaderBuffer::MaxFrames; ++i)
        ASSERT_TRUE(buffer.add(frame(i, i == 0).get()));
    EXPECT_FALSE(buffer.add(frame(100000).get()));
    EXPECT_EQ(buffer.frameCount(), QKolsArchiveReaderBuffer::MaxFrames);

    QKolsArchiveReaderBuffer bytes;
    const int size = 16 << 20;
    for (int i = 0; i < 4; ++i) {
        QIfPtr<IfFrame> big = QIfPtr<IfFrame>(new SizedFrame(i, i == 0, size));
        ASSERT_TRUE(bytes.add(big.get()));
    }
    QIfPtr<IfFrame> one = QIfPtr<IfFrame>(new SizedFrame(10, true, 1));
    EXPECT_FALSE(bytes.add(one.get()));
    bytes.clear();
    EXPECT_EQ(bytes.bytes(), 0);
    EXPECT_TRUE(bytes.add(one.get()));
}

TEST(KolsArchiveStreamBuffer, InsertKeepsTimeOrderAndThePositionOnItsFrame)
{
    QKolsArchiveStreamBuffer buffer;
    QIfPtr<IfFrame> f40 = frame(40);
    buffer.insert(frame(80).get());
    buffer.insert(f40.get());
    buffer.insert(frame(120).get());
    IfFrame* out = nullptr;
    ASSERT_TRUE(buffer.next(&out)); // -1 -> first frame
    QIfPtr<IfFrame>::adopt(out);
    EXPECT_EQ(buffer.currentTime(), 40);
    ASSERT_TRUE(buffer.next(&out));
    QIfPtr<IfFrame>::adopt(out);
    EXPECT_EQ(buffer.position(), 1);
    EXPECT_EQ(buffer.currentTime(), 80);

    buffer.insert(frame(60).get()); // before the position: it moves with its frame
    EXPECT_EQ(buffer.position(), 2);
    EXPECT_EQ(buffer.currentTime(), 80);
    QIfPtr<IfFrame> replacement = frame(80);
    buffer.insert(replacement.get()); // same time: replaced, position unchanged
    EXPECT_EQ(buffer.position(), 2);
    EXPECT_EQ(buffer.frameAt(2), replacement.get());
    EXPECT_EQ(buffer.frameCount(), 4);
    buffer.insert(f40.get()); // the same object: nothing changes
    EXPECT_EQ(buffer.frameAt(0), f40.get());
    EXPECT_EQ(buffer.prevTime(), 60);
    EXPECT_EQ(buffer.nextTime(), 120);
    EXPECT_EQ(buffer.firstTime(), 40);
    EXPECT_EQ(buffer.lastTime(), 120);
}

TEST(KolsArchiveStreamBuffer, MovingTrimsToTheLimitsAndClearsTheMarkerOnThatSide)
{
    QKolsArchiveStreamBuffer buffer;
    IfFrame* out = nullptr;
    EXPECT_FALSE(buffer.prev(&out));
    for (int i = 0; i < 10; ++i)
        buffer.insert(frame(i * 10).get());
    buffer.setBeginMarker(-2);
    buffer.setEndMarker(-2);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(buffer.next(&out));
        QIfPtr<IfFrame>::adopt(out);
    }
    // Position 3 of 10 with 3 behind: nothing trimmed, the begin marker stays.
    EXPECT_EQ(buffer.frameCount(), 10);
    EXPECT_EQ(buffer.beginMarker(), -2);
    ASSERT_TRUE(buffer.next(&out));
    EXPECT_EQ(timeOf(out), 40);
    QIfPtr<IfFrame>::adopt(out);
    EXPECT_EQ(buffer.frameCount(), 9);
    EXPECT_EQ(buffer.position(), 3);
    EXPECT_EQ(buffer.beginMarker(), 0);

    // Backwards: at most 4 ahead.
    ASSERT_TRUE(buffer.prev(&out));
    QIfPtr<IfFrame>::adopt(out);
    EXPECT_EQ(buffer.currentTime(), 30);
    EXPECT_EQ(buffer.frameCount(), 2 + 1 + 4);
    EXPECT_EQ(buffer.endMarker(), 0);
    EXPECT_EQ(buffer.lastTime(), 70);
    while (buffer.prev(&out))
        QIfPtr<IfFrame>::adopt(out);
    EXPECT_EQ(buffer.position(), 0);
    EXPECT_FALSE(buffer.prev(&out));
    EXPECT_EQ(buffer.prevTime(), 0);
}

TEST(KolsArchiveStreamBuffer, NeedsAndMarkers)
{
    QKolsArchiveStreamBuffer buffer;
    EXPECT_TRUE(buffer.needsAhead());
    EXPECT_TRUE(buffer.needsBehind());
    buffer.setEndMarker(-2);
    EXPECT_FALSE(buffer.needsAhead());
    EXPECT_EQ(buffer.beginMarker(), -2);
    EXPECT_FALSE(buffer.needsBehind());
    EXPECT_EQ(buffer.firstTime(), -2);
    EXPECT_EQ(buffer.lastTime(), -2);
    EXPECT_EQ(buffer.currentTime(), 0);
    buffer.reset();
    EXPECT_EQ(buffer.endMarker(), 0);
    buffer.insert(frame(10).get());
    buffer.setBeginMarker(-1); // frames held: the end marker stays
    EXPECT_EQ(buffer.endMarker(), 0);
    EXPECT_EQ(buffer.prevTime(), -1);
    EXPECT_EQ(buffer.nextTime(), 10);
    buffer.setAhead(1);
    EXPECT_FALSE(buffer.needsAhead()); // position -1: one frame ahead
    {
        QAssertCapture asserts;
        buffer.setBehind(-1);
        EXPECT_TRUE(asserts.contains("Q_ASSERTL(size >= 0)"));
    }
}

TEST(KolsArchiveGopBuffer, KeepsTheLastFramesAndMergesIntoTheStreamBuffer)
{
    QKolsArchiveGopBuffer gop;
    for (int i = 0; i < 7; ++i)
        gop.push(frame(i * 10).get());
    ASSERT_EQ(gop.frames().size(), 5);
    EXPECT_EQ(timeOf(gop.frames().first().get()), 20);
    gop.setLimit(2);
    EXPECT_EQ(gop.frames().size(), 5);

    QKolsArchiveStreamBuffer buffer;
    QIfPtr<IfFrame> held = frame(30);
    buffer.insert(held.get());
    buffer.insert(frame(100).get());
    buffer.mergeGop(gop);
    EXPECT_TRUE(gop.frames().isEmpty());
    ASSERT_EQ(buffer.frameCount(), 6);
    EXPECT_NE(buffer.frameAt(1), held.get()); // the GOP's frame at 30 replaced it
    EXPECT_EQ(buffer.lastTime(), 100);
}
