// The threads that convert plain pictures for the display: each area's pictures finish in the order
// they came, the newest is never lost, none finishes twice, and a stop joins the threads after the
// conversion in flight at most.
#include "video/renderer/qvideopictureconverter.h"

#include "interfaces/ifframe.h"
#include "qframepixels.h"
#include "qmediaframeallocator.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <sched.h>

#include <condition_variable>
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
    QIfPtr<IfFrame> make(qint64 time)
    {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_allocator.allocateVideo(&frame, 64, 36, 0));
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

// One area: a picture converts while three more come; beyond the two that may wait the oldest
// waiting one is dropped and never converted. Beyond the finished ones not taken (MaxFinished) the
// oldest finished is dropped. They finish in order, each taken once, oldest first, at the size asked for.
TEST(QVideoPictureConverter, AnAreasPicturesFinishInOrderOnlyTheOldestDroppedBeyondTheQueue)
{
    Pictures pictures;
    auto gate = closedGate();
    QVideoPictureConverter converter(gated(gate));
    converter.setAreas(1);
    EXPECT_EQ(converter.runningThreads(), 1);

    const quint64 first = converter.submit(0, pictures.make(1).get(), kWhole, QSize(32, 18));
    gate->waitEntered(1);
    const quint64 second = converter.submit(0, pictures.make(2).get(), kWhole, QSize(32, 18));
    const quint64 third = converter.submit(0, pictures.make(3).get(), kWhole, QSize(32, 18));
    EXPECT_EQ(converter.dropped(), 0) << "two may wait";
    const quint64 fourth = converter.submit(0, pictures.make(4).get(), QRect(0, 0, 5000, 5000), QSize(16, 10));
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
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

    gate->open(2);
    waitIdle(gate, 3, converter);
    ASSERT_TRUE(converter.take(0, &done));
    EXPECT_EQ(done.serial, third);
    ASSERT_TRUE(converter.take(0, &done));
    EXPECT_EQ(done.serial, fourth);
    EXPECT_EQ(done.size, QSize(16, 10));
    EXPECT_FALSE(converter.take(0, &done));

    // One more finished than are kept, none taken: the oldest of them is dropped, the others are
    // taken oldest first.
    gate->openAll();
    const int kept = QVideoPictureConverter::MaxFinished;
    std::vector<quint64> serials;
    std::vector<qint64> expected { 1, 3, 4 };
    for (int n = 5; n <= 5 + kept; ++n) {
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
    EXPECT_EQ(converter.submit(0, pictures.make(6 + kept).get(), kWhole, QSize(32, 18)), 0u);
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
