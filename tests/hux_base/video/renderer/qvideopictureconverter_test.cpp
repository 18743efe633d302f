// The threads that convert plain pictures for the display: each area's pictures finish in the order
// they came, the newest is never lost, none finishes twice, the finished ones are bounded by bytes,
// a late one is dropped rather than shown, and a stop joins the threads after the conversion in
// flight at most.
#include "video/renderer/qvideopictureconverter.h"

#include "colourpatches.h"
#include "interfaces/ifframe.h"
#include "qframepixels.h"
#include "qmediaframeallocator.h"
#include "requiretool.h"
#include "videolateburst.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A pass that records the pictures it converted (by their time) and, while closed, holds each call
// until the test lets one more through.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    int allowed = 0;
    int entered = 0;
    // Area of a picture (its time / 1000) → the times converted, in order.
    std::map<qint64, std::vector<qint64>> converted;

    void openAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = false;
        changed.notify_all();
    }
    void open(int calls)
    {
        std::lock_guard<std::mutex> lock(mutex);
        allowed += calls;
        changed.notify_all();
    }
    void waitEntered(int calls)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return entered >= calls; });
    }
};

// A gate whose passes wait until it is opened.
std::shared_ptr<Gate> closedGate()
{
    auto gate = std::make_shared<Gate>();
    gate->closed = true;
    return gate;
}

// A whole picture, in 1/10000 of its sides.
const QRect kWhole(0, 0, 10000, 10000);

// The converter's clock as the test sets it (read on the test's thread only).
struct TestClock
{
    std::shared_ptr<qint64> now = std::make_shared<qint64>(0);
    QVideoPictureConverter::Clock clock() const
    {
        const std::shared_ptr<qint64> at = now;
        return [at] { return *at; };
    }
    void set(qint64 msec) { *now = msec; }
};

QVideoPictureConverter::PassFactory gated(const std::shared_ptr<Gate>& gate)
{
    return [gate] {
        return QVideoPictureConverter::Pass([gate](IfFrame* frame, const QRect&, const QSize& uploadSize,
                                                   QFramePixels* pixels, QSize* target) {
            std::unique_lock<std::mutex> lock(gate->mutex);
            ++gate->entered;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return !gate->closed || gate->allowed > 0; });
            if (gate->closed)
                --gate->allowed;
            const qint64 time = frame->meta()->time();
            gate->converted[time / 1000].push_back(time);
            gate->changed.notify_all();
            *target = uploadSize;
            return pixels->reserve(uploadSize.width(), uploadSize.height(), 4);
        });
    };
}

class Pictures
{
public:
    QIfPtr<IfFrame> make(qint64 time, const QSize& size = QSize(64, 36))
    {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_allocator.allocateVideo(&frame, size.width(), size.height(), 0));
        frame->meta()->setCodec(IfFrame::RawVideo);
        frame->meta()->setTime(time);
        return QIfPtr<IfFrame>::adopt(frame);
    }

private:
    QMediaFrameAllocator m_allocator;
};

// Everything asked of the converter is done: the pass ran that many times, and nothing waits and no
// thread converts (a conversion is published after its pass returns).
void waitIdle(const std::shared_ptr<Gate>& gate, int conversions, const QVideoPictureConverter& converter)
{
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->changed.wait(lock, [&] {
        size_t n = 0;
        for (const auto& area : gate->converted)
            n += area.second.size();
        return int(n) >= conversions;
    });
    lock.unlock();
    while (!converter.isIdle())
        std::this_thread::yield();
}

// Serials 1 to count, the pictures of a stream each shown once and in order.
std::vector<quint64> everyPicture(qint64 count)
{
    std::vector<quint64> serials;
    for (quint64 n = 1; n <= quint64(count); ++n)
        serials.push_back(n);
    return serials;
}

using videolateburst::mostInASecond;

// What one area showed of a stream played on the converter's clock, a millisecond at a time.
struct Played
{
    std::vector<quint64> shown;
    std::vector<qint64> shownAt;
    int late = 0;
};

// Each picture submitted at its time in submitAt (rising; its time is also the picture's, or the
// same place's of times where given), one taken at each time of scenes (rising), until the last of
// either.
Played play(const std::vector<qint64>& submitAt, const std::vector<qint64>& scenes,
    const std::vector<qint64>& times = {})
{
    Pictures pictures;
    auto gate = std::make_shared<Gate>();
    TestClock clock;
    QVideoPictureConverter converter(gated(gate), clock.clock());
    converter.setAreas(1);
    Played played;
    int conversions = 0;
    size_t nextPicture = 0, nextScene = 0;
    const qint64 end = std::max(submitAt.empty() ? 0 : submitAt.back(), scenes.empty() ? 0 : scenes.back());
    for (qint64 t = 0; t <= end; ++t) {
        clock.set(t);
        for (; nextPicture < submitAt.size() && submitAt[nextPicture] == t; ++nextPicture) {
            converter.submit(0, pictures.make(times.empty() ? t : times[nextPicture]).get(), kWhole, QSize(32, 18));
            waitIdle(gate, ++conversions, converter);
        }
        QVideoPictureConverter::Finished done;
        for (; nextScene < scenes.size() && scenes[nextScene] == t; ++nextScene)
            if (converter.take(0, &done)) {
                played.shown.push_back(done.serial);
                played.shownAt.push_back(t);
            }
    }
    played.late = converter.droppedLate();
    converter.stop();
    return played;
}

} // namespace

// The threads are named for the per-thread figures and run as batch work, so that their wake-ups
// do not preempt the video thread; seen from the system while each converts a picture.
TEST(QVideoPictureConverter, ItsThreadsAreNamedAndRunAsBatchWork)
{
    Pictures pictures;
    auto gate = closedGate();
    QVideoPictureConverter converter(gated(gate));
    converter.setAreas(3);
    ASSERT_EQ(converter.runningThreads(), 3);
    for (int area = 0; area < 3; ++area)
        converter.submit(area, pictures.make(area * 1000 + 1).get(), kWhole, QSize(32, 18));
    gate->waitEntered(3);
    int named = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "videoConvert")
            continue;
        ++named;
        EXPECT_EQ(sched_getscheduler(task.toInt()), SCHED_BATCH) << qPrintable(task);
    }
    EXPECT_GE(named, 3) << "one a converting area";
    gate->openAll();
    converter.stop();
}

// One area: a picture converts while five more come; beyond the four small ones that may wait the
// oldest waiting one is dropped and never converted. Beyond the finished ones not taken (MaxFinished)
// the oldest finished is dropped. They finish in order, each taken once, oldest first, at the size
// asked for (on a clock that stands, so that none is late).
TEST(QVideoPictureConverter, AnAreasPicturesFinishInOrderOnlyTheOldestDroppedBeyondTheQueue)
{
    Pictures pictures;
    auto gate = closedGate();
    TestClock clock;
    QVideoPictureConverter converter(gated(gate), clock.clock());
    converter.setAreas(1);
    EXPECT_EQ(converter.runningThreads(), 1);

    const quint64 first = converter.submit(0, pictures.make(1).get(), kWhole, QSize(32, 18));
    gate->waitEntered(1);
    std::vector<quint64> waited;
    for (int n = 2; n <= 5; ++n)
        waited.push_back(converter.submit(0, pictures.make(n).get(), kWhole, QSize(32, 18)));
    EXPECT_EQ(converter.dropped(), 0) << "four may wait";
    const quint64 sixth = converter.submit(0, pictures.make(6).get(), QRect(0, 0, 5000, 5000), QSize(16, 10));
    EXPECT_LT(first, waited.front());
    EXPECT_TRUE(std::is_sorted(waited.begin(), waited.end()));
    EXPECT_LT(waited.back(), sixth);
    EXPECT_EQ(converter.dropped(), 1) << "the second, the oldest waiting, went";
    EXPECT_FALSE(converter.hasFinished(0));

    gate->open(1);
    gate->waitEntered(2); // the first finished, the third taken up
    QVideoPictureConverter::Finished done;
    ASSERT_TRUE(converter.take(0, &done));
    EXPECT_EQ(done.serial, first);
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.size, QSize(32, 18));
    ASSERT_TRUE(done.pixels);
    EXPECT_GE(done.pixels->capacity(), QFramePixels::roomBytes(32, 18, 4));
    EXPECT_FALSE(converter.take(0, &done)) << "taken once";
    converter.recycle(0, std::move(done.pixels));

    gate->open(4);
    waitIdle(gate, 5, converter);
    for (size_t k = 1; k < waited.size(); ++k) {
        ASSERT_TRUE(converter.take(0, &done));
        EXPECT_EQ(done.serial, waited[k]);
    }
    ASSERT_TRUE(converter.take(0, &done));
    EXPECT_EQ(done.serial, sixth);
    EXPECT_EQ(done.size, QSize(16, 10));
    EXPECT_FALSE(converter.take(0, &done));

    // One more finished than are kept, none taken: the oldest of them is dropped, the others are
    // taken oldest first.
    gate->openAll();
    const int kept = QVideoPictureConverter::MaxFinished;
    std::vector<quint64> serials;
    std::vector<qint64> expected { 1, 3, 4, 5, 6 };
    for (int n = 7; n <= 7 + kept; ++n) {
        serials.push_back(converter.submit(0, pictures.make(n).get(), kWhole, QSize(32, 18)));
        expected.push_back(n);
        waitIdle(gate, n - 1, converter);
    }
    EXPECT_EQ(converter.dropped(), 2);
    for (int k = 1; k <= kept; ++k) {
        ASSERT_TRUE(converter.take(0, &done));
        EXPECT_EQ(done.serial, serials[size_t(k)]);
    }
    EXPECT_FALSE(converter.take(0, &done));

    converter.stop();
    EXPECT_EQ(converter.runningThreads(), 0);
    EXPECT_EQ(gate->converted[0], expected);
    EXPECT_EQ(converter.submit(0, pictures.make(8 + kept).get(), kWhole, QSize(32, 18)), 0u);
}

// The pictures waiting for a thread are bounded by bytes too: four 1080p frames wait an area, two
// 4K ones (four would hold 67 MB an area as the allocator rounds them), and a 4K frame after three
// small ones leaves two waiting.
TEST(QVideoPictureConverter, WaitingPicturesAreBoundedByBytesAsWellAsByCount)
{
    struct Case
    {
        QSize frame;
        int submitted;
        int waiting;
    };
    for (const Case& c : { Case { { 1920, 1080 }, 6, 4 }, Case { { 3840, 2160 }, 6, 2 }, Case { { 640, 360 }, 6, 4 } }) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << "x" << c.frame.height());
        Pictures pictures;
        auto gate = closedGate();
        TestClock clock;
        QVideoPictureConverter converter(gated(gate), clock.clock());
        converter.setAreas(1);
        converter.submit(0, pictures.make(1000, c.frame).get(), kWhole, QSize(32, 18));
        gate->waitEntered(1);
        for (int n = 1; n <= c.submitted; ++n)
            converter.submit(0, pictures.make(1000 + n, c.frame).get(), kWhole, QSize(32, 18));
        EXPECT_EQ(converter.dropped(), c.submitted - c.waiting);
        gate->openAll();
        waitIdle(gate, 1 + c.waiting, converter);
        EXPECT_EQ(converter.converted(), 1 + c.waiting) << "the newest that waited";
        EXPECT_EQ(gate->converted[1].back(), 1000 + c.submitted);
        converter.stop();
    }
    // Three small frames waiting, then a large one: the oldest go until two wait.
    auto gate = closedGate();
    TestClock clock;
    QVideoPictureConverter converter(gated(gate), clock.clock());
    converter.setAreas(1);
    Pictures pictures;
    converter.submit(0, pictures.make(1).get(), kWhole, QSize(32, 18));
    gate->waitEntered(1);
    for (int n = 2; n <= 4; ++n)
        converter.submit(0, pictures.make(n).get(), kWhole, QSize(32, 18));
    converter.submit(0, pictures.make(5, QSize(3840, 2160)).get(), kWhole, QSize(32, 18));
    EXPECT_EQ(converter.dropped(), 2);
    gate->openAll();
    waitIdle(gate, 3, converter);
    EXPECT_EQ(gate->converted[0], (std::vector<qint64> { 1, 4, 5 }));
    converter.stop();
}

// An area keeps four finished pictures while four of every area's fit in FinishedBytes (four of a
// whole 1920x1080 window), fewer as they grow, one at least: on a 1080p screen every layout keeps
// its four, on a 4K screen a burst holds no more than one on a 1080p screen does (a 4K 2x2 held
// four times as much).
TEST(QVideoPictureConverter, FinishedPicturesAreBoundedByBytesAsWellAsByCount)
{
    struct Case
    {
        const char* name;
        int areas;
        QSize size;
        int kept;
        bool at4K;
    };
    // The 1080p screen's first: what they hold is what a 4K screen's may.
    const Case cases[] = {
        { "1080p screen, one view", 1, QSize(1594, 1026), 4, false },
        { "1080p screen, the whole window", 1, QSize(1920, 1080), 4, false },
        { "1080p screen, 2x2", 4, QSize(796, 512), 4, false },
        { "1080p screen, 4x4", 16, QSize(398, 255), 4, false },
        { "4K screen, one view", 1, QSize(3188, 2052), 1, true },
        { "4K screen, 2x2", 4, QSize(1594, 1026), 1, true },
        { "4K screen, 4x4", 16, QSize(796, 512), 1, true },
    };
    qint64 mostAt1080p = 0;
    Pictures pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<Gate>();
        TestClock clock;
        QVideoPictureConverter converter(gated(gate), clock.clock());
        converter.setAreas(c.areas);
        const int each = QVideoPictureConverter::MaxFinished + 2;
        std::vector<quint64> newest(size_t(c.areas), 0);
        int conversions = 0;
        for (int n = 1; n <= each; ++n)
            for (int area = 0; area < c.areas; ++area) {
                newest[size_t(area)] = converter.submit(area, pictures.make(area * 1000 + n).get(), kWhole, c.size);
                waitIdle(gate, ++conversions, converter);
            }
        EXPECT_EQ(converter.finishedKept(), c.kept);
        EXPECT_EQ(converter.dropped(), c.areas * (each - c.kept));
        const qint64 held = qint64(c.kept) * c.areas * c.size.width() * c.size.height() * 4;
        EXPECT_LE(held, QVideoPictureConverter::FinishedBytes);
        if (c.at4K)
            EXPECT_LE(held, mostAt1080p) << "a burst at 4K holds no more than one at 1080p";
        else
            mostAt1080p = qMax(mostAt1080p, held);
        for (int area = 0; area < c.areas; ++area) {
            QVideoPictureConverter::Finished done;
            int taken = 0;
            while (converter.take(area, &done))
                ++taken;
            EXPECT_EQ(taken, c.kept) << "area " << area;
            EXPECT_EQ(done.serial, newest[size_t(area)]) << "the newest is kept";
            EXPECT_EQ(done.size, c.size);
        }
        converter.stop();
    }
}

// Late pictures are dropped rather than shown above the stream's rate. Pictures of 25 a second
// come on time and are taken on the display's 17 ms ticks; the display is then held for half a
// second. Before the hold every picture is shown once; at the release the display shows one of the
// last three that came and at most two more of those that came during the hold (it kept four), and
// then each new one once, on time. Two pictures that came bunched (a decoder late) are still both
// shown on two ticks within their turn. A picture is late once the next one has waited two and a
// half of the stream's time between the two.
TEST(QVideoPictureConverter, LatePicturesAreDroppedNotShownInABurst)
{
    Pictures pictures;
    auto gate = std::make_shared<Gate>();
    TestClock clock;
    QVideoPictureConverter converter(gated(gate), clock.clock());
    converter.setAreas(1);
    constexpr qint64 Period = 40, Tick = 17, HoldFrom = 400, HoldTo = 900, End = 1400;
    // Serials of the pictures shown (the n-th picture submitted has serial n), and when.
    std::vector<quint64> shown;
    std::vector<qint64> shownAt;
    int conversions = 0;
    for (qint64 t = 0; t <= End + Tick; ++t) {
        clock.set(t);
        if (t % Period == 0 && t <= End) {
            // A picture's time is its place in the stream, in milliseconds.
            converter.submit(0, pictures.make(t).get(), kWhole, QSize(32, 18));
            waitIdle(gate, ++conversions, converter);
        }
        QVideoPictureConverter::Finished done;
        if (t % Tick == 0 && (t < HoldFrom || t >= HoldTo) && converter.take(0, &done)) {
            shown.push_back(done.serial);
            shownAt.push_back(t);
        }
    }
    const quint64 beforeHold = quint64(HoldFrom / Period), byRelease = quint64((HoldTo - 1) / Period + 1);
    const quint64 all = quint64(End / Period + 1);
    std::vector<quint64> expected;
    for (quint64 n = 1; n <= beforeHold; ++n)
        expected.push_back(n);
    size_t i = 0;
    while (i < shown.size() && shownAt[i] < HoldFrom)
        ++i;
    EXPECT_EQ(std::vector<quint64>(shown.begin(), shown.begin() + qint64(i)), expected)
        << "every picture before the hold, once";
    ASSERT_LT(i, shown.size());
    EXPECT_GE(shown[i], byRelease - 2) << "one of the last three at the release";
    size_t caughtUp = 0;
    for (size_t k = i; k < shown.size() && shown[k] <= byRelease; ++k)
        ++caughtUp;
    EXPECT_LE(caughtUp, 3u) << "no burst of the pictures kept during the hold";
    expected.clear();
    for (quint64 n = byRelease + 1; n <= all; ++n)
        expected.push_back(n);
    EXPECT_EQ(std::vector<quint64>(shown.begin() + qint64(i + caughtUp), shown.end()), expected)
        << "then each new picture once";
    EXPECT_GE(converter.droppedLate(), 1);

    // Two bunched pictures a stream period apart in time, taken on two ticks within that period:
    // both shown.
    const int late = converter.droppedLate();
    clock.set(End + 100);
    const quint64 first = converter.submit(0, pictures.make(2000).get(), kWhole, QSize(32, 18));
    const quint64 second = converter.submit(0, pictures.make(2000 + Period).get(), kWhole, QSize(32, 18));
    waitIdle(gate, conversions + 2, converter);
    QVideoPictureConverter::Finished done;
    clock.set(End + 110);
    ASSERT_TRUE(converter.take(0, &done));
    EXPECT_EQ(done.serial, first);
    clock.set(End + 110 + Tick);
    ASSERT_TRUE(converter.take(0, &done));
    EXPECT_EQ(done.serial, second);
    EXPECT_EQ(converter.droppedLate(), late);
    converter.stop();
}

// Pictures 40 ms apart in time, each taken a scene after it came; then one comes 1 ms after the one
// before it. With the same time as that one (as the session's framing gives now and then) both are
// shown, one a scene, none late: the pair takes the stream's turn before it. With a time that goes
// back (a stream started again) the older is late at once and the newer is shown.
TEST(QVideoPictureConverter, TwoPicturesOfOneTimeAreBothShownAStreamStartedAgainDropsTheOlder)
{
    struct Case
    {
        const char* name;
        qint64 pairedTime;
        std::vector<quint64> shown;
        int late;
    };
    for (const Case& c : { Case { "one time", 80, { 1, 2, 3, 4 }, 0 }, Case { "time back", 0, { 1, 2, 4 }, 1 } }) {
        SCOPED_TRACE(c.name);
        Pictures pictures;
        auto gate = std::make_shared<Gate>();
        TestClock clock;
        QVideoPictureConverter converter(gated(gate), clock.clock());
        converter.setAreas(1);
        int conversions = 0;
        const auto submitAt = [&](qint64 at, qint64 time) {
            clock.set(at);
            converter.submit(0, pictures.make(time).get(), kWhole, QSize(32, 18));
            waitIdle(gate, ++conversions, converter);
        };
        std::vector<quint64> shown;
        const auto takeAt = [&](qint64 at) {
            clock.set(at);
            QVideoPictureConverter::Finished done;
            if (converter.take(0, &done))
                shown.push_back(done.serial);
        };
        submitAt(0, 0);
        takeAt(10);
        submitAt(40, 40);
        takeAt(50);
        submitAt(80, 80);
        submitAt(81, c.pairedTime);
        takeAt(90);
        takeAt(130);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(converter.droppedLate(), c.late);
        converter.stop();
    }
}

// Under load the display's scenes come late for a while: here every second tick (34 ms) and, each
// sixteenth scene, 119 ms after the one before, so that the area runs one or two pictures behind the
// stream and catches up a few milliseconds a scene. Every picture of 25 a second is still shown, once
// and in order, one a scene, and none is dropped as late: its turn is not over while the display
// is merely that late (with a turn and a half, three pictures in a hundred were lost here).
TEST(QVideoPictureConverter, ScenesLateUnderLoadLoseNoPicture)
{
    constexpr qint64 Period = 40, Tick = 17, End = 4000;
    std::vector<qint64> pictures, scenes;
    for (qint64 t = 0; t <= End; t += Period)
        pictures.push_back(t);
    for (qint64 t = 0; t <= End + 200; t += scenes.size() % 16 == 0 ? 7 * Tick : 2 * Tick)
        scenes.push_back(t);
    const Played played = play(pictures, scenes);
    EXPECT_EQ(played.shown, everyPicture(End / Period + 1)) << "every picture once, in order";
    EXPECT_EQ(played.late, 0);
    // One a scene, and over any second no more than the stream's 25, the one at its edge and the
    // one the area caught up after its late scene.
    EXPECT_LE(mostInASecond(played.shownAt), 27u);
}

// An RTSP camera's pictures without the stream's times carry the times their last packets were
// parsed, and a picture whose last packets came late with the next one's ends just before it: here a
// 25 a second stream whose every fourth, or every other, picture ends 38 ms late, 2 ms before the
// next, both stamped then, with scenes every 34 ms. Every picture is shown, once and in order, none
// late: the pair keeps the stream's pace (before, the older of each pair was dropped 5 ms after the
// newer came), and over any second no more than the stream's 25 and the one the area caught up.
TEST(QVideoPictureConverter, PicturesWhoseTimesCameBunchedKeepTheStreamsPace)
{
    struct Case
    {
        const char* name;
        int every;
    };
    for (const Case& c : { Case { "one in four ends late", 4 }, Case { "every other ends late", 2 } }) {
        SCOPED_TRACE(c.name);
        constexpr qint64 Period = 40, Scene = 34, Count = 100;
        // When each picture ends, which is also its time.
        std::vector<qint64> endsAt, scenes;
        for (qint64 n = 0; n < Count; ++n)
            endsAt.push_back(n % c.every == c.every - 1 ? n * Period + Period - 2 : n * Period);
        for (qint64 t = 0; t <= Count * Period + 200; t += Scene)
            scenes.push_back(t);
        const Played played = play(endsAt, scenes);
        EXPECT_EQ(played.shown, everyPicture(Count)) << "every picture once, in order";
        EXPECT_EQ(played.late, 0);
        EXPECT_LE(mostInASecond(played.shownAt), 26u);
    }
}

// Pictures that come late and bunched: a decoder that stalled a second and then hands over what it
// kept every 5 ms until it caught up, or a video thread held a second that then gets every picture
// of the hold at once (and takes none meanwhile); scenes every 17 ms. The area drops to catch up
// rather than showing the late pictures faster than the stream: over any second no more than the
// stream's 25, the two turns a late picture may come early in the pace and the one at the window's
// edge (before, 33 while the decoder caught up, the late ones shown one a scene), none of the
// pictures that came in time after the burst lost, and from 100 ms after the burst the one shown at
// each scene is the newest.
TEST(QVideoPictureConverter, ALateBurstIsDroppedToCatchUpNotShownFasterThanTheStream)
{
    using namespace videolateburst;
    struct Case
    {
        const char* name;
        // When the picture of a time comes; whether scenes are taken during the stall.
        qint64 (*comesAt)(qint64 time);
        bool scenesInStall;
    };
    const Case cases[] = {
        { "a decoder catching up", &decoderCatchingUp, true },
        { "a video thread held", [](qint64 time) { return time < StallFrom ? time : std::max(time, StallTo); },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qint64> times, submitAt, scenes;
        for (qint64 t = 0; t <= End; t += Period) {
            times.push_back(t);
            submitAt.push_back(c.comesAt(t));
        }
        for (qint64 t = 0; t <= End + 200; t += Tick)
            if (c.scenesInStall || t < StallFrom || t >= StallTo)
                scenes.push_back(t);
        // The burst ends with the first picture that comes at its own time after the stall.
        size_t inTime = 0;
        while (inTime < times.size() && (times[inTime] < StallFrom || submitAt[inTime] != times[inTime]))
            ++inTime;
        ASSERT_LT(inTime, times.size());
        const qint64 burstEnd = submitAt[inTime];
        const Played played = play(submitAt, scenes, times);
        EXPECT_LE(mostInASecond(played.shownAt), MostInASecond);
        ASSERT_FALSE(played.shown.empty());
        EXPECT_EQ(played.shown.back(), quint64(times.size())) << "the last picture shown";
        for (quint64 serial = quint64(inTime) + 2; serial <= quint64(times.size()); ++serial)
            EXPECT_NE(std::find(played.shown.begin(), played.shown.end(), serial), played.shown.end())
                << "a picture that came in time after the burst: " << serial;
        for (size_t k = 0; k < played.shown.size(); ++k) {
            if (played.shownAt[k] < burstEnd + 100)
                continue;
            // The newest submitted by then (serials count the pictures in order).
            const quint64 newest = quint64(std::upper_bound(submitAt.begin(), submitAt.end(), played.shownAt[k])
                                           - submitAt.begin());
            EXPECT_EQ(played.shown[k], newest) << "at " << played.shownAt[k];
        }
    }
}

// Sixteen areas on four threads, fed from this thread while the threads convert: every area's
// conversions are in the order of its pictures, what is taken comes in order, and the last one
// finished is the area's newest.
TEST(QVideoPictureConverter, ManyAreasOnFewThreadsKeepEachAreasOrderAndItsNewest)
{
    Pictures pictures;
    auto gate = std::make_shared<Gate>();
    QVideoPictureConverter converter(gated(gate));
    constexpr int Areas = 16, PerArea = 40;
    converter.setAreas(Areas);
    EXPECT_EQ(converter.runningThreads(), QVideoPictureConverter::MaxThreads);
    std::vector<quint64> lastSerial(Areas, 0);
    std::vector<quint64> taken(Areas, 0);
    for (int n = 1; n <= PerArea; ++n)
        for (int area = 0; area < Areas; ++area) {
            lastSerial[size_t(area)]
                = converter.submit(area, pictures.make(area * 1000 + n).get(), kWhole, QSize(8, 8));
            // Taken as a render would, in between.
            QVideoPictureConverter::Finished done;
            if (converter.take(area, &done)) {
                EXPECT_GT(done.serial, taken[size_t(area)]) << "area " << area;
                taken[size_t(area)] = done.serial;
                converter.recycle(area, std::move(done.pixels));
            }
        }
    // The newest of every area is converted at last, whatever was replaced before.
    for (int area = 0; area < Areas; ++area) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->changed.wait(lock, [&] {
            const auto& c = gate->converted[area];
            return !c.empty() && c.back() == area * 1000 + PerArea;
        });
    }
    for (int area = 0; area < Areas; ++area) {
        SCOPED_TRACE(area);
        std::vector<qint64> order;
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            order = gate->converted[area];
        }
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LT(order[i - 1], order[i]);
        // Its finished picture is published after the pass returns: waited for without a clock.
        while (taken[size_t(area)] != lastSerial[size_t(area)]) {
            QVideoPictureConverter::Finished done;
            if (converter.take(area, &done)) {
                EXPECT_GT(done.serial, taken[size_t(area)]);
                taken[size_t(area)] = done.serial;
            } else {
                std::this_thread::yield();
            }
        }
    }
    converter.stop();
    EXPECT_EQ(converter.runningThreads(), 0);
}

// A picture of one area converts while another area's waits behind that area's conversion: the
// thread woken for the waiting one found nothing to take and slept again, and the next picture
// still finds a thread. The waiting one goes once its area's conversion ends.
TEST(QVideoPictureConverter, AnAreasPictureConvertsWhileAnotherWaitsBehindItsAreasConversion)
{
    Pictures pictures;
    auto gate = closedGate();
    QVideoPictureConverter converter(gated(gate));
    converter.setAreas(2);
    ASSERT_EQ(converter.runningThreads(), 2);
    converter.submit(0, pictures.make(1).get(), kWhole, QSize(8, 8));
    gate->waitEntered(1);
    converter.submit(0, pictures.make(2).get(), kWhole, QSize(8, 8));
    converter.submit(1, pictures.make(1001).get(), kWhole, QSize(8, 8));
    gate->waitEntered(2);
    gate->open(3);
    waitIdle(gate, 3, converter);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        EXPECT_EQ(gate->converted[0], (std::vector<qint64> { 1, 2 }));
        EXPECT_EQ(gate->converted[1], (std::vector<qint64> { 1001 }));
    }
    converter.stop();
    EXPECT_EQ(converter.runningThreads(), 0);
}

// A stop while pictures convert waits for those and converts nothing of what waited, whether the
// thread that fed the converter stops it or another does (the gate opened by the other once the stop
// began). A cancel while a picture converts makes what it finishes end unused.
TEST(QVideoPictureConverter, StopJoinsAfterTheConversionsInFlightAndCancelDropsOne)
{
    Pictures pictures;
    for (const bool stopHere : { true, false }) {
        SCOPED_TRACE(stopHere ? "stopped by the feeding thread" : "stopped by another thread");
        auto gate = closedGate();
        QVideoPictureConverter converter(gated(gate));
        converter.setAreas(2);
        converter.submit(0, pictures.make(1).get(), kWhole, QSize(8, 8));
        gate->waitEntered(1);
        // The other thread takes the second area's picture; one more waits behind each.
        converter.submit(1, pictures.make(1001).get(), kWhole, QSize(8, 8));
        gate->waitEntered(2);
        converter.submit(0, pictures.make(2).get(), kWhole, QSize(8, 8));
        converter.submit(1, pictures.make(1002).get(), kWhole, QSize(8, 8));
        converter.cancel(1);
        const auto release = [&] {
            while (!converter.isStopping())
                std::this_thread::yield();
            gate->open(2);
        };
        std::thread other;
        if (stopHere) {
            other = std::thread(release);
            converter.stop();
        } else {
            other = std::thread([&] { converter.stop(); });
            release();
        }
        other.join();
        EXPECT_EQ(converter.runningThreads(), 0);
        EXPECT_EQ(gate->entered, 2) << "nothing that waited was converted after the stop";
        EXPECT_EQ(converter.converted(), 0) << "neither conversion in flight was published";
        QVideoPictureConverter::Finished done;
        EXPECT_FALSE(converter.take(0, &done));
        EXPECT_FALSE(converter.take(1, &done));
    }
}

// New areas while a picture converts: what it finishes belongs to the old areas and is not published.
TEST(QVideoPictureConverter, NewAreasDropAConversionInFlight)
{
    Pictures pictures;
    auto gate = closedGate();
    QVideoPictureConverter converter(gated(gate));
    converter.setAreas(1);
    converter.submit(0, pictures.make(1).get(), kWhole, QSize(8, 8));
    gate->waitEntered(1);
    converter.setAreas(1);
    const quint64 next = converter.submit(0, pictures.make(2).get(), kWhole, QSize(8, 8));
    gate->open(2);
    waitIdle(gate, 2, converter);
    QVideoPictureConverter::Finished done;
    while (!converter.take(0, &done))
        std::this_thread::yield();
    EXPECT_EQ(done.serial, next);
    EXPECT_FALSE(converter.take(0, &done));
    EXPECT_EQ(converter.submit(-1, pictures.make(3).get(), QRect(), QSize()), 0u);
    EXPECT_EQ(converter.submit(1, pictures.make(3).get(), QRect(), QSize()), 0u);
    EXPECT_EQ(converter.submit(0, nullptr, QRect(), QSize()), 0u);
    converter.stop();
}

// Destroyed without a stop while a picture converts: the destructor does not wait, and the thread
// ends by itself once the conversion returns, releasing what it held.
TEST(QVideoPictureConverter, DestroyedWithoutStopLeavesTheThreadToEnd)
{
    Pictures pictures;
    auto gate = closedGate();
    QIfPtr<IfFrame> picture = pictures.make(1);
    {
        QVideoPictureConverter converter(gated(gate));
        converter.setAreas(1);
        converter.submit(0, picture.get(), kWhole, QSize(8, 8));
        gate->waitEntered(1);
        converter.submit(0, pictures.make(2).get(), kWhole, QSize(8, 8));
    }
    gate->open(1);
    // The pass (holding the gate) goes with the thread's end.
    while (gate.use_count() > 1)
        std::this_thread::yield();
    std::lock_guard<std::mutex> lock(gate->mutex);
    EXPECT_EQ(gate->entered, 1);
}

// The converter's own pass (libswscale's) turns each picture into RGB in the matrix and range the
// picture names, as ffmpeg's scaler does in those, one picture after another in other colours.
TEST(QVideoPictureConverter, ItsOwnPassConvertsEachPictureInTheColoursItNames)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    using colourpatches::Height;
    using colourpatches::Width;
    QTemporaryDir dir;
    QMediaFrameAllocator allocator;
    TestClock clock;
    QVideoPictureConverter converter(QVideoPictureConverter::PassFactory(), clock.clock());
    converter.setAreas(1);
    const QByteArray packed = colourpatches::packed420();
    qint64 time = 0;
    for (const colourpatches::ColourCase& c : colourpatches::colourCases()) {
        SCOPED_TRACE(c.name);
        QString error;
        const QByteArray expected = colourpatches::ffmpegRgb(dir.path(), c.asMatrix, c.asRange, &error);
        ASSERT_FALSE(expected.isEmpty()) << error.toStdString();
        IfFrame* made = nullptr;
        ASSERT_TRUE(allocator.allocateVideo(&made, Width, Height, 0));
        const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(made);
        colourpatches::copyPacked420(packed, frame.get());
        frame->meta()->setTime(time += 40);
        frame->meta()->setColourMatrix(c.matrix);
        frame->meta()->setColourRange(c.range);
        const quint64 serial = converter.submit(0, frame.get(), kWhole, QSize(Width, Height));
        ASSERT_NE(serial, 0u);
        const QDeadlineTimer deadline(10000);
        while (!converter.hasFinished(0) && !deadline.hasExpired())
            std::this_thread::yield();
        QVideoPictureConverter::Finished done;
        ASSERT_TRUE(converter.take(0, &done)) << "not converted within 10 s";
        EXPECT_EQ(done.serial, serial);
        ASSERT_TRUE(done.ok);
        ASSERT_EQ(done.size, QSize(Width, Height));
        // Bottom row first: the top row is the last in memory.
        const int stride = done.pixels->stride();
        for (int i = 0; i < colourpatches::values().size(); ++i) {
            const QPoint p = colourpatches::centre(i);
            const uchar* px = done.pixels->data() + qint64(Height - 1 - p.y()) * stride + p.x() * 4;
            const QColor seen(px[0], px[1], px[2]);
            const QColor want = colourpatches::at(expected, p);
            EXPECT_TRUE(colourpatches::near(seen, want, 2))
                << i << ": " << colourpatches::name(seen) << " for " << colourpatches::name(want);
        }
        converter.recycle(0, std::move(done.pixels));
    }
    converter.stop();
}
