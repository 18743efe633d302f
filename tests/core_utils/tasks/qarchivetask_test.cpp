#include "tasks/qarchivetask.h"

#include "assertcapture.h"
#include "fakeclockscheduler.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 T0 = 1700000000000LL; // a frame time
constexpr qint64 C0 = 1800000000000LL; // the wall clock when that frame was shown
constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();

struct Stepper
{
    void step() { ++steps; }
    int steps = 0;
};

struct DelayCase
{
    const char* name;
    int rate;
    qint64 frame; // relative to T0 unless absolute
    qint64 now; // relative to C0
    qint64 delay;
    qint64 baseFrame; // relative to T0 (or absolute when the frame is)
    qint64 baseClock; // relative to C0
    bool absoluteFrame = false;
};

class ArchiveTaskDelayTest : public ::testing::TestWithParam<DelayCase>
{
};

// Each case sets the base (T0 at C0) with a first frame, then asks for one frame at one time.
TEST_P(ArchiveTaskDelayTest, PacesAFrameFromTheTimeBase)
{
    const DelayCase& c = GetParam();
    Stepper stepper;
    QArchiveTask task(&stepper, &Stepper::step, nullptr, c.rate);
    ASSERT_EQ(task.delayFor(T0, C0), 0) << "the first frame makes the base and is due at once";
    ASSERT_EQ(task.baseFrameTime(), T0);
    const qint64 frame = c.absoluteFrame ? c.frame : T0 + c.frame;
    EXPECT_EQ(task.delayFor(frame, C0 + c.now), c.delay);
    EXPECT_EQ(task.baseFrameTime(), c.absoluteFrame ? c.baseFrame : T0 + c.baseFrame);
    EXPECT_EQ(task.baseClock(), C0 + c.baseClock);
}

INSTANTIATE_TEST_SUITE_P(Rates, ArchiveTaskDelayTest,
    ::testing::Values(
        // Real time: a frame 40 ms on is due 40 ms after the base, less the time gone.
        DelayCase { "realTime", 16, 40, 0, 40, 0, 0 }, DelayCase { "realTimeLater", 16, 40, 30, 10, 0, 0 },
        DelayCase { "eighth", 2, 1000, 0, 8000, 0, 0 }, DelayCase { "double", 32, 1000, 0, 500, 0, 0 },
        DelayCase { "eightfold", 128, 1000, 0, 125, 0, 0 },
        // Backward play counts the frames' time backward.
        DelayCase { "backward", -16, -40, 0, 40, 0, 0 },
        DelayCase { "backwardDouble", -32, -1000, 0, 500, 0, 0 },
        // A gap costs at most 24000 / |rate| and moves the base to the frame at that time.
        DelayCase { "gapCapped", 16, 5000, 0, 1500, 5000, 1500 },
        DelayCase { "gapCappedDouble", 32, 5000, 0, 750, 5000, 750 },
        DelayCase { "gapCappedEighth", 2, 5000, 0, 12000, 5000, 12000 },
        DelayCase { "justUnderCap", 16, 1499, 0, 1499, 0, 0 },
        // Late frames: up to 200 ms are shown at once on the old base, later ones rebase.
        DelayCase { "late150", 16, 40, 190, -150, 0, 0 }, DelayCase { "late250", 16, 40, 290, 0, 40, 290 },
        // Fast play paces every frame from the previous one, at most 93 ms at rate 256.
        DelayCase { "fast", 256, 1000, 0, 93, 1000, 93 }, DelayCase { "fastClose", 256, 40, 0, 5, 40, 5 },
        // A negative rate is its own divisor, so fast backward play paces at rate 256 itself.
        DelayCase { "fastBack", -256, -1000, 0, 62, -1000, 62 },
        // Times from a peer never wrap: a far future frame waits the cap, a far past one rebases.
        DelayCase { "hugeFrame", 16, Max, 0, 1500, Max, 1500, true },
        DelayCase { "hugeBackward", -16, Min, 0, 1500, Min, 1500, true },
        DelayCase { "ancientFrame", 16, Min, 0, 0, Min, 0, true }),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

TEST(ArchiveTaskTest, SteppingIsNotPacedAndDropsTheBase)
{
    Stepper stepper;
    QArchiveTask task(&stepper, &Stepper::step, nullptr, 0);
    EXPECT_EQ(task.delayFor(T0, C0), 0);
    EXPECT_EQ(task.delayFor(T0 + 5000, C0), 0);
    EXPECT_EQ(task.baseFrameTime(), 0);
    EXPECT_EQ(task.baseClock(), 0);
}

TEST(ArchiveTaskTest, ExtremeRatesStayDefined)
{
    Stepper stepper;
    for (int rate : { std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1, -1 }) {
        QArchiveTask task(&stepper, &Stepper::step, nullptr, rate);
        task.delayFor(Min, Max);
        const qint64 d = task.delayFor(Max, Min);
        EXPECT_LE(d, 24000) << rate;
        EXPECT_GE(d, -200) << rate;
    }
}

// The task runs on its queue when due: timed when the frame lies ahead, at once when it is due.
TEST(ArchiveTaskTest, SchedulesOnTheQueueAtTheFramesTime)
{
    QFakeClockScheduler queue;
    Stepper stepper;
    qint64 now = C0;
    QArchiveTask task(&stepper, &Stepper::step, &queue, 16);
    task.setClock([&now] { return now; });

    task.schedule(T0);
    EXPECT_EQ(queue.queuedCount(), 1) << "the first frame is due at once";
    queue.runPending();
    EXPECT_EQ(stepper.steps, 1);

    task.schedule(T0 + 40);
    EXPECT_EQ(queue.timedCount(), 1);
    queue.advance(39);
    EXPECT_EQ(stepper.steps, 1);
    queue.advance(1);
    EXPECT_EQ(stepper.steps, 2);

    // A cancelled task's pending copy does nothing; the next schedule makes a fresh one.
    task.schedule(T0 + 80);
    task.cancel();
    EXPECT_FALSE(task.isPending());
    queue.advance(1000);
    EXPECT_EQ(stepper.steps, 2);
    task.resetTimeBase();
    task.schedule(T0 + 120);
    queue.runPending();
    EXPECT_EQ(stepper.steps, 3);
    task.cancel();
}

TEST(ArchiveTaskTest, DestroyingAPendingTaskIsLoggedAndItsCopyNeverRuns)
{
    QFakeClockScheduler queue;
    Stepper stepper;
    QAssertCapture asserts;
    {
        QArchiveTask task(&stepper, &Stepper::step, &queue, 16);
        task.setClock([] { return C0; });
        task.schedule(T0);
    }
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_task == 0)")));
    queue.runPending();
    EXPECT_EQ(stepper.steps, 0);
}

} // namespace
