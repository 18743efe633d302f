#include "archive/qcorearchivemediastream.h"
#include "tasks/qcoretaskscheduler.h"

#include "assertcapture.h"
#include "channeltesting.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakemediastream.h"

#include <gtest/gtest.h>

#include <future>
#include <list>
#include <memory>
#include <mutex>

namespace {

class RecordingStreamObserver : public IfMediaStreamObserver
{
public:
    void stateChanged(IfMediaStream* stream, qint64 nextPosition) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streams.append(stream);
        m_calls.append(nextPosition);
    }
    QList<qint64> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
        m_streams.clear();
    }

private:
    mutable std::mutex m_mutex;
    QList<IfMediaStream*> m_streams;
    QList<qint64> m_calls;
};

enum class Threading { SameThread, CrossThread };

// The state-change reactions run on "mainThread": either a scheduler the test drains on its own thread,
// or a scheduler thread of its own.
class ArchiveMediaStreamTest : public ::testing::TestWithParam<Threading>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Threading::CrossThread) {
            m_thread.start();
            m_app.setMainThread(&m_thread);
        } else {
            m_app.setMainThread(&m_fake);
        }
        m_stream.reset(new QCoreArchiveMediaStream(&m_app, QString()));
        m_stream->registerObserver(&m_observer);
    }
    void TearDown() override
    {
        drain();
        release();
        m_stream.reset();
        m_thread.stop();
    }
    // Runs every state reaction queued so far.
    void drain()
    {
        release();
        if (GetParam() == Threading::CrossThread)
            ASSERT_TRUE(runOn(m_thread, [] {}));
        else
            m_fake.runPending();
    }

    // Keeps "mainThread" from running what is queued until release (drain releases too), so that a
    // reaction can be left pending while the test takes a stream away.
    void hold()
    {
        if (GetParam() != Threading::CrossThread)
            return;
        m_gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = m_gate->get_future().share();
        QIfPtr<FunctionTask> wait(new FunctionTask([opened] { opened.wait_for(std::chrono::seconds(10)); }));
        m_thread.queue(wait.get());
    }
    void release()
    {
        if (m_gate)
            m_gate->set_value();
        m_gate.reset();
    }

    // Cameras outlive the combined stream, which lets go of those still registered when it goes.
    FakeMediaStream& camera(qint64 position, qint64 nextPosition)
    {
        m_cameras.emplace_back(position, nextPosition);
        return m_cameras.back();
    }

    FakeApp m_app;
    QFakeClockScheduler m_fake;
    QCoreTaskScheduler m_thread;
    RecordingStreamObserver m_observer;
    std::list<FakeMediaStream> m_cameras;
    std::shared_ptr<std::promise<void>> m_gate;
    std::unique_ptr<QCoreArchiveMediaStream> m_stream;
};

TEST_P(ArchiveMediaStreamTest, WithoutStreamsNothingIsKnownAndNextFails)
{
    EXPECT_EQ(m_stream->nextPosition(), -1);
    EXPECT_EQ(m_stream->position(), -1);
    EXPECT_TRUE(m_stream->seek(5000));
    EXPECT_EQ(m_stream->nextPosition(), -2);
    EXPECT_FALSE(m_stream->next());
    EXPECT_EQ(m_stream->leader(), nullptr);
    EXPECT_EQ(m_stream->firstTime(), 0);
    EXPECT_EQ(m_stream->lastTime(), 0);
}

TEST_P(ArchiveMediaStreamTest, TheEarliestFrameLeadsForwardAndTheLatestBackward)
{
    FakeMediaStream& a = camera(4960, 5000);
    FakeMediaStream& b = camera(2960, 3000);
    ASSERT_TRUE(m_stream->registerStream(&a));
    ASSERT_TRUE(m_stream->registerStream(&b));
    EXPECT_EQ(m_stream->leader(), &b);
    EXPECT_EQ(m_stream->nextPosition(), 3000);

    m_stream->setPlayMode(1, 4);
    EXPECT_EQ(m_stream->leader(), &a);
    EXPECT_EQ(m_stream->nextPosition(), 5000);
    EXPECT_EQ(a.mode(), 1);
    EXPECT_EQ(b.speed(), 4);
    EXPECT_EQ(m_stream->mode(), 1);
    EXPECT_EQ(m_stream->speed(), 4);

    // The leader delivers; the step moves its next frame behind the other camera's.
    m_stream->setPlayMode(0, 1);
    b.setStep(2500);
    a.setStep(1000);
    ASSERT_TRUE(m_stream->next());
    EXPECT_EQ(b.nextCalls(), 1);
    EXPECT_EQ(m_stream->position(), 3000);
    EXPECT_EQ(m_stream->leader(), &a);
    EXPECT_EQ(m_stream->nextPosition(), 5000);
    ASSERT_TRUE(m_stream->next());
    EXPECT_EQ(a.nextCalls(), 1);
    EXPECT_EQ(m_stream->position(), 5000);
    EXPECT_EQ(m_stream->leader(), &b);
}

TEST_P(ArchiveMediaStreamTest, RegistrationRefusals)
{
    FakeMediaStream& a = camera(0, 1000);
    FakeMediaStream& refusing = camera(0, 1000);
    refusing.setRefuseObserver(true);
    EXPECT_TRUE(m_stream->registerStream(&a));
    EXPECT_FALSE(m_stream->registerStream(&a));
    EXPECT_FALSE(m_stream->registerStream(&refusing));
    EXPECT_FALSE(m_stream->registerStream(nullptr));
    EXPECT_EQ(m_stream->streamCount(), 1);
    EXPECT_EQ(a.observer(), m_stream.get());

    EXPECT_FALSE(m_stream->unregisterStream(&refusing));
    EXPECT_TRUE(m_stream->unregisterStream(&a));
    EXPECT_FALSE(m_stream->unregisterStream(&a));
    EXPECT_EQ(a.observer(), nullptr);
    EXPECT_EQ(m_stream->nextPosition(), -2);

    RecordingStreamObserver other;
    EXPECT_FALSE(m_stream->registerObserver(&other));
    EXPECT_FALSE(m_stream->unregisterObserver(&other));
    EXPECT_TRUE(m_stream->unregisterObserver(&m_observer));
    EXPECT_FALSE(m_stream->hasObserver());
}

TEST_P(ArchiveMediaStreamTest, AStreamThatDropsItsObserverIsStillRemovedWithAWarning)
{
    FakeMediaStream& a = camera(0, 1000);
    ASSERT_TRUE(m_stream->registerStream(&a));
    ASSERT_TRUE(a.unregisterObserver(m_stream.get()));
    QAssertCapture capture;
    EXPECT_TRUE(m_stream->unregisterStream(&a));
    EXPECT_TRUE(capture.contains("Q_VERIFY(stream->unregisterObserver(this))"));
    EXPECT_EQ(m_stream->streamCount(), 0);
}

TEST_P(ArchiveMediaStreamTest, SeekFansOutAndThePositionWaitsForTheCameras)
{
    FakeMediaStream& a = camera(0, -1);
    FakeMediaStream& b = camera(0, -1);
    a.setSeekResult(false);
    ASSERT_TRUE(m_stream->registerStream(&a));
    ASSERT_TRUE(m_stream->registerStream(&b));
    EXPECT_FALSE(m_stream->seek(10000));
    EXPECT_EQ(a.seeks(), QList<qint64> { 10000 });
    EXPECT_EQ(b.seeks(), QList<qint64> { 10000 });
    EXPECT_EQ(m_stream->position(), 10000);
    EXPECT_EQ(m_stream->nextPosition(), -1);

    // One camera ready: the other one, still not ready, holds the combined stream back.
    a.set(9960, 10040);
    a.report(10040);
    drain();
    EXPECT_EQ(m_stream->position(), 10000);
    EXPECT_EQ(m_stream->nextPosition(), -1);

    b.set(9980, 10020);
    b.report(10020);
    drain();
    EXPECT_EQ(m_stream->nextPosition(), 10020);
    EXPECT_EQ(m_stream->leader(), &b);
    // The largest camera position, once the combined next position rose above 0.
    EXPECT_EQ(m_stream->position(), 9980);
    EXPECT_EQ(m_observer.calls().last(), 10020);
}

TEST_P(ArchiveMediaStreamTest, ACameraThatBecomesReadyJoinsAtTheCurrentPosition)
{
    FakeMediaStream& a = camera(0, -1);
    ASSERT_TRUE(m_stream->registerStream(&a));
    m_stream->seek(42000);
    a.report(0);
    drain();
    EXPECT_EQ(a.seeks(), (QList<qint64> { 42000, 42000 }));

    // Ready again while already ready is no news: no further seek.
    a.report(0);
    drain();
    EXPECT_EQ(a.seeks().size(), 2);
}

// The observer hears of changes of the combined next position, except from one positive value to
// another.
TEST_P(ArchiveMediaStreamTest, TheObserverHearsOnlyChangesOfReadiness)
{
    struct Case
    {
        const char* name;
        QList<qint64> reports;
        QList<qint64> told;
    };
    const Case cases[] = {
        { "positive to positive is not told", { 5000, 6000, 7000 }, { 5000 } },
        { "nothing to play and back", { 5000, -2, 3000 }, { 5000, -2, 3000 } },
        { "ready without a position", { 0, 0, 2000 }, { 0, 2000 } },
        { "not ready after playing", { 5000, -1, 6000 }, { 5000, -2, 6000 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMediaStream& a = camera(0, -1);
        ASSERT_TRUE(m_stream->registerStream(&a));
        drain();
        m_observer.clear();
        for (qint64 r : c.reports) {
            a.report(r);
            drain();
        }
        EXPECT_EQ(m_observer.calls(), c.told);
        ASSERT_TRUE(m_stream->unregisterStream(&a));
        drain();
    }
}

TEST_P(ArchiveMediaStreamTest, TheRangeComesFromCamerasThatKnowTheirNextFrame)
{
    FakeMediaStream& a = camera(0, 1000);
    FakeMediaStream& b = camera(0, 2000);
    FakeMediaStream& notReady = camera(0, -1);
    a.setTimes(500, 8000);
    b.setTimes(300, 0);
    notReady.setTimes(1, 99999);
    for (FakeMediaStream* s : { &a, &b, &notReady })
        ASSERT_TRUE(m_stream->registerStream(s));
    EXPECT_EQ(m_stream->firstTime(), 300);
    EXPECT_EQ(m_stream->lastTime(), 8000);
}

// Streams are not reference-counted: a reaction queued for a camera that has unregistered (and been
// destroyed), or for a combined stream that is gone, must do nothing.
TEST_P(ArchiveMediaStreamTest, QueuedReactionsNeverReachStreamsThatAreGone)
{
    hold();
    auto leaving = std::make_unique<FakeMediaStream>(0, -1);
    ASSERT_TRUE(m_stream->registerStream(leaving.get()));
    leaving->report(0);
    leaving->report(1000);
    ASSERT_TRUE(m_stream->unregisterStream(leaving.get()));
    leaving.reset();
    drain();
    EXPECT_EQ(m_stream->nextPosition(), -2);

    hold();
    auto combined = std::make_unique<QCoreArchiveMediaStream>(&m_app, QString());
    FakeMediaStream& other = camera(0, -1);
    ASSERT_TRUE(combined->registerStream(&other));
    other.report(0);
    combined.reset();
    EXPECT_EQ(other.observer(), nullptr);
    drain();
    EXPECT_TRUE(other.seeks().isEmpty());
}

// A camera registered again after leaving is a new registration: the reaction queued for the old
// one is dropped, the new one's reaction runs.
TEST_P(ArchiveMediaStreamTest, AReactionOfAnEarlierRegistrationIsDropped)
{
    FakeMediaStream& a = camera(0, -1);
    ASSERT_TRUE(m_stream->registerStream(&a));
    m_stream->seek(42000);
    hold();
    a.report(0);
    ASSERT_TRUE(m_stream->unregisterStream(&a));
    a.set(0, -1);
    ASSERT_TRUE(m_stream->registerStream(&a));
    a.set(0, 0);
    drain();
    // Only the reaction for the current registration could have made the camera join.
    EXPECT_EQ(m_stream->nextPosition(), -1);
    a.report(0);
    drain();
    EXPECT_EQ(a.seeks(), (QList<qint64> { 42000, 42000 }));
}

INSTANTIATE_TEST_SUITE_P(Threads, ArchiveMediaStreamTest,
    ::testing::Values(Threading::SameThread, Threading::CrossThread),
    [](const ::testing::TestParamInfo<Threading>& info) {
        return info.param == Threading::SameThread ? std::string("SameThread") : std::string("CrossThread");
    });

} // namespace
