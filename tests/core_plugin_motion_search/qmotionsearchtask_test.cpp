// The motion search task over recordings written into the in-memory archive: fast searches over key
// frames that carry motion levels, full searches over frames the square decoder turns into pictures.
#include "qmotionsearchstate.h"
#include "qmotionsearchtask.h"

#include "channels/qchannelinfo.h"
#include "fakeapp.h"
#include "fakearchivestorage.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "objects/qiomanager.h"
#include "qmediaframeallocator.h"
#include "squarecodecs.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <atomic>

namespace {

class MotionSearchTaskTest : public ::testing::Test
{
protected:
    MotionSearchTaskTest()
        : state([this] { return now.fetch_add(step); })
    {
        app.setIoManager(&io);
        app.setFrameAllocator(&allocator);
        app.setCodecs(&codecs);
        app.setCmdLine(&options);
        app.setLog(&log);
        registerMotionSearchMessages(&io);
        io.init(&app);
        storage.open(QStringLiteral("/archive"), false, nullptr);
        storage.addChannel(channel(), QStringLiteral("Camera 3"), 3);
    }
    ~MotionSearchTaskTest() override { io.exit(); }

    static QString channel() { return QChannelInfo(QStringLiteral("hux"), QStringLiteral("video"), 3, 0).name(); }

    QIfPtr<IfFrame> encoded(qint64 time, std::array<uchar, 5> bytes, int codec = IfFrame::VideoH264, bool key = true)
    {
        IfFrame* frame = nullptr;
        if (!allocator.allocate(5, &frame))
            return {};
        frame->setSize(5);
        std::copy(bytes.begin(), bytes.end(), frame->data());
        frame->meta()->setCodec(codec);
        frame->meta()->setTime(time);
        frame->meta()->setFrameType(key ? IfFrameMeta::KeyFrame : 0);
        return QIfPtr<IfFrame>::adopt(frame);
    }
    // A key frame with stored motion levels: the given cells at the level, the others 0.
    QIfPtr<IfFrame> withLevels(qint64 time, const QVector<int>& cells, int level, qint64 metaTime = -1)
    {
        QIfPtr<IfFrame> frame = encoded(time, { 100, 100, 0, 0, 0 });
        IfMotionSearchMetaMsg* meta = nullptr;
        if (!frame || !io.create(&meta) || !meta)
            return {};
        meta->data().time = metaTime < 0 ? time : metaTime;
        for (int cell : cells)
            meta->data().motionMask[size_t(cell)] = level;
        frame->meta()->setExData(IfFrameMeta::MOTION, meta);
        meta->release();
        return frame;
    }
    void record(const QIfPtr<IfFrame>& frame) { ASSERT_TRUE(storage.writer(channel())->write(frame.get())); }

    QMotionSearchStartReq request(qint64 from, qint64 to, bool fast)
    {
        QMotionSearchStartReq r;
        r.device = QStringLiteral("hux");
        r.camera = 3;
        r.from = from;
        r.to = to;
        r.fastSearch = fast;
        r.sensitivity = 200;
        r.minInterval = 0;
        r.thumbnailCx = 32;
        r.thumbnailCy = 32;
        r.timeout = 10;
        return r;
    }
    // Runs a search on this thread, as a pool thread would.
    void search(const QMotionSearchStartReq& r)
    {
        QIfPtr<QMotionSearchTask> task(new QMotionSearchTask(&app, &storage, r, &state, QStringLiteral("Local System")));
        EXPECT_FALSE(state.finished());
        task->run();
        EXPECT_TRUE(state.finished());
    }

    std::atomic<qint64> now { 1000000 };
    qint64 step = 0;
    QMediaFrameAllocator allocator;
    QIoManager io;
    SquareCodecs codecs;
    FakeCmdLine options;
    FakeLog log;
    FakeApp app;
    FakeArchiveStorage storage;
    QMotionSearchState state;
};

} // namespace

TEST_F(MotionSearchTaskTest, AFullSearchFindsTheMovingSquareAsOneEvent)
{
    // 10 s at 10 pictures a second; from 3 s to 6 s a square of 8 pixels moves along the diagonal.
    const qint64 t0 = 50000;
    for (int i = 0; i < 100; ++i) {
        const bool moving = i >= 30 && i < 60;
        const uchar at = uchar(moving ? 4 + (i - 30) : 0);
        record(encoded(t0 + i * 100, { 60, uchar(moving ? 230 : 60), at, at, 8 }));
    }
    QMotionSearchStartReq r = request(t0, t0 + 20000, false);
    r.minInterval = 1;
    search(r);
    EXPECT_EQ(state.error(), "Archive end reached!");
    const QList<QMotionSearchResult> results = state.results();
    ASSERT_EQ(results.size(), 1);
    const QMotionSearchResult& e = results[0];
    EXPECT_EQ(e.camera, 3);
    // Pictures are analysed 300 ms apart (the first after more than 249 ms); the event starts at the
    // reference of its first hit and ends at its last hit.
    EXPECT_GE(e.time1, t0 + 2700);
    EXPECT_LE(e.time1, t0 + 3000);
    EXPECT_GE(e.time2, t0 + 5700);
    EXPECT_LE(e.time2, t0 + 6300);
    // Cells on the square's path moved; a cell far from it did not.
    EXPECT_GT(e.motionMask[size_t(10 * 32 + 10)], 100);
    EXPECT_EQ(e.motionMask[size_t(2 * 32 + 28)], 0);
    EXPECT_EQ(e.motionMask[size_t(30 * 32 + 2)], 0);
    const QImage thumbnail = QImage::fromData(e.image, "JPG");
    EXPECT_EQ(thumbnail.size(), QSize(32, 32));
    EXPECT_EQ(state.progress(), 100 * 9900 / 20000);
    // Begin and end reported as system events with the search's user.
    const QList<QDvrEvent> events = log.events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].message, "Motion search");
    EXPECT_EQ(events[0].type, 3);
    EXPECT_EQ(events[0].source, 3);
    EXPECT_EQ(events[0].user, "Local System");
    EXPECT_EQ(events[0].time2, 0);
    EXPECT_EQ(events[1].time1, 0);
}

TEST_F(MotionSearchTaskTest, EventsFollowTheMaskTheSensitivityAndTheMinimumInterval)
{
    struct Case
    {
        const char* name;
        int sensitivity;
        int minInterval;
        bool maskOut; // cell 5 outside the detection mask
        // (time in 100 ms steps, level of cell 5) of key frames from 10 s on.
        QVector<QPair<int, int>> frames;
        // (time1, time2) of the events, in 100 ms steps from 10 s.
        QVector<QPair<int, int>> events;
    };
    const QVector<Case> cases {
        { "min interval 0 closes at the first frame without a hit", 200, 0, false,
            { { 0, 0 }, { 5, 90 }, { 10, 90 }, { 15, 0 }, { 20, 0 } }, { { 5, 10 } } },
        { "min interval 2 joins hits 1.5 s apart and closes after 2 s without", 200, 2, false,
            { { 0, 90 }, { 15, 90 }, { 30, 0 }, { 40, 0 }, { 60, 0 }, { 70, 90 }, { 80, 0 } },
            { { 0, 15 }, { 70, 70 } } },
        { "sensitivity 1 takes only levels of 254 and more", 1, 0, false,
            { { 0, 253 }, { 5, 254 }, { 10, 0 }, { 15, 255 }, { 20, 0 } }, { { 5, 5 }, { 15, 15 } } },
        { "sensitivity 255 makes every frame a hit", 255, 0, false, { { 0, 0 }, { 5, 0 }, { 10, 0 } },
            { { 0, 10 } } },
        { "a cell outside the mask never moves", 255, 0, true, { { 0, 255 }, { 5, 255 } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage.forget(channel());
        storage.removeChannel(channel());
        storage.addChannel(channel(), QStringLiteral("Camera 3"), 3);
        for (const auto& f : c.frames)
            record(withLevels(10000 + f.first * 100, { 5 }, f.second));
        QMotionSearchStartReq r = request(10000, 10000 + 100 * c.frames.last().first, true);
        r.sensitivity = c.sensitivity;
        r.minInterval = c.minInterval;
        r.thumbnailCx = 0;
        if (c.maskOut) {
            // Only cell 5 is out: other cells (all 0) still make every frame a hit at 255.
            r.detectionMask.fill(false);
        }
        search(r);
        const QList<QMotionSearchResult> results = state.results();
        ASSERT_EQ(results.size(), c.events.size());
        for (int i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].time1, 10000 + 100 * c.events[i].first) << i;
            EXPECT_EQ(results[i].time2, 10000 + 100 * c.events[i].second) << i;
            EXPECT_TRUE(results[i].image.isEmpty());
        }
    }
}

TEST_F(MotionSearchTaskTest, AnOpenEventIsKeptAtTheEndButNotAtTheLimitOrATimeOut)
{
    // Moving from 10 s on, still moving at the end of the recording.
    for (int i = 0; i < 10; ++i)
        record(withLevels(10000 + i * 500, { 7 }, 200));
    search(request(10000, 20000, true));
    EXPECT_EQ(state.error(), "Archive end reached!");
    ASSERT_EQ(state.resultCount(), 1);
    EXPECT_EQ(state.results()[0].time2, 14500);
    EXPECT_EQ(state.results()[0].motionMask[7], 200);
    // Ending at the end time keeps it too, without an error.
    search(request(10000, 12000, true));
    EXPECT_EQ(state.error(), "");
    ASSERT_EQ(state.resultCount(), 1);
    EXPECT_EQ(state.results()[0].time2, 12000);

    // Nobody polls: with a time-out of 1 s and the clock moving 600 ms a reading, the second frame
    // is more than 1 s after the start; the open event is dropped.
    step = 600;
    QMotionSearchStartReq r = request(10000, 20000, true);
    r.timeout = 1;
    search(r);
    EXPECT_EQ(state.error(), "Timeout!");
    EXPECT_EQ(state.resultCount(), 0);
}

TEST_F(MotionSearchTaskTest, TheSearchStopsAfterTheResultBeyondTheLimit)
{
    options.set(QLatin1String(QMotionSearchTask::MaxResultsOption), 3);
    for (int i = 0; i < 20; ++i)
        record(withLevels(10000 + i * 100, { 1 }, i % 2 == 0 ? 250 : 0));
    search(request(10000, 20000, true));
    EXPECT_EQ(state.error(), "Event number limit exceeded!");
    EXPECT_EQ(state.resultCount(), 4);
}

TEST_F(MotionSearchTaskTest, AFastSearchWithoutMetadataFindsNothingAndSaysWhy)
{
    for (int i = 0; i < 5; ++i)
        record(encoded(10000 + i * 100, { 1, 2, 3, 4, 5 }));
    search(request(10000, 20000, true));
    EXPECT_EQ(state.error(), "Archive end reached!");
    EXPECT_EQ(state.resultCount(), 0);
    // The error of a frame without levels stays until the next frame with them: here the end time
    // ends the search.
    record(encoded(10500, { 1, 2, 3, 4, 5 }));
    search(request(10000, 10450, true));
    EXPECT_EQ(state.error(), "No metadada!");
    // Frames that are not key frames, or not video, are not looked at.
    storage.forget(channel());
    storage.removeChannel(channel());
    storage.addChannel(channel(), QStringLiteral("Camera 3"), 3);
    record(encoded(10000, { 1, 2, 3, 4, 5 }, IfFrame::VideoH264, false));
    record(encoded(10100, { 1, 2, 3, 4, 5 }, IfFrame::VideoH263));
    record(encoded(10200, { 1, 2, 3, 4, 5 }));
    search(request(10000, 10150, true));
    EXPECT_EQ(state.error(), "");
}

TEST_F(MotionSearchTaskTest, TheRangeStartsAtTheOldestRecordingAndFailuresEndTheSearch)
{
    record(encoded(30000, { 60, 60, 0, 0, 8 }));
    record(encoded(30300, { 0xFF, 0, 0, 0, 0 }));
    QIfPtr<QMotionSearchTask> task(new QMotionSearchTask(&app, &storage, request(1000, 40000, false), &state, "u"));
    EXPECT_EQ(state.startTime(), 30000);
    EXPECT_EQ(state.progress(), 0);
    EXPECT_TRUE(state.id().startsWith("search"));
    EXPECT_EQ(state.id().size(), 6 + 32);
    task->run();
    EXPECT_EQ(state.error(), "Archive end reached!");

    // A frame that does not decode leaves its error until the end.
    storage.forget(channel());
    storage.removeChannel(channel());
    storage.addChannel(channel(), QStringLiteral("Camera 3"), 3);
    record(encoded(30000, { 0xFF, 0, 0, 0, 0 }));
    record(encoded(30100, { 60, 60, 0, 0, 8 }));
    search(request(1000, 30050, false));
    EXPECT_EQ(state.error(), "Decode frame error!");

    // Another camera has no recording; without a decoder there is none either.
    QMotionSearchStartReq other = request(1000, 40000, false);
    other.camera = 4;
    search(other);
    EXPECT_EQ(state.error(), "No recording found for this camera!");
    codecs.failing = true;
    search(request(1000, 40000, false));
    EXPECT_EQ(state.error(), "No recording found for this camera!");
    codecs.failing = false;
    // Nothing at or after the start: the seek fails.
    search(request(40000, 50000, false));
    EXPECT_EQ(state.error(), "Archive seek error!");
}

TEST_F(MotionSearchTaskTest, ACancelledTaskOnlyEndsTheSearch)
{
    record(encoded(30000, { 60, 60, 0, 0, 8 }));
    QIfPtr<QMotionSearchTask> task(new QMotionSearchTask(&app, &storage, request(1000, 40000, false), &state, "u"));
    EXPECT_FALSE(task->cancel());
    EXPECT_TRUE(task->cancel());
    task->run();
    EXPECT_TRUE(state.finished());
    EXPECT_TRUE(log.events().isEmpty());
    EXPECT_EQ(state.error(), "");
}
