#include "qarchivechannelwriter.h"

#include "archivetesting.h"
#include "assertcapture.h"
#include "fakearchivestorage.h"
#include "fakedevicemanager.h"
#include "messagecapture.h"
#include "interfaces/ifarchiveplugin.h"

#include <gtest/gtest.h>

#include <QtCore/QScopeGuard>

#include <limits>

namespace {

const QString kArch = QStringLiteral("video..arch..0..hux..1");

class ChannelWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!storage.isOpen()) {
            ASSERT_TRUE(storage.open(QStringLiteral("/archive"), false, nullptr));
        }
        ASSERT_TRUE(storage.addChannel(kArch, QStringLiteral("Gate"), 1));
        camera = engine.camera();
    }
    void TearDown() override { writer.reset(); }

    void make(int mode, bool disconnect, int queueSize, bool keyOnly = false)
    {
        QArchiveClock clock;
        clock.monotonicMs = [this] { return engine.scheduler.now(); };
        writer = std::make_unique<QArchiveChannelWriter>(
            &engine.app, &storage, kArch, &engine.scheduler, 0, mode, disconnect, queueSize, keyOnly, clock);
    }
    // n pictures at 25 a second, a key picture every gop; the clock moves with them.
    void feed(int n, int gop = 25, bool record = false)
    {
        for (int i = 0; i < n; ++i, ++index) {
            const QIfPtr<ArchiveTestFrame> frame
                = ArchiveTestFrame::create(time(index), index % gop == 0, record);
            camera->sendFrame(0, frame.get());
            engine.scheduler.advance(ArchiveTestEngine::FrameMs);
        }
    }
    static qint64 time(int n) { return 1700000000000LL + n * ArchiveTestEngine::FrameMs; }
    QList<qint64> written() const
    {
        QList<qint64> out;
        for (const auto& frame : storage.written(kArch))
            out << frame->meta()->time();
        return out;
    }
    static QList<qint64> times(int from, int to)
    {
        QList<qint64> out;
        for (int n = from; n < to; ++n)
            out << time(n);
        return out;
    }
    int request(const QString& id, qint64 seconds, int mode)
    {
        IfArchiveRecordStart* cmd = nullptr;
        EXPECT_TRUE(engine.messages.create(&cmd));
        const QIfPtr<IfArchiveRecordStart> held = QIfPtr<IfArchiveRecordStart>::adopt(cmd);
        cmd->req().record.id = id;
        cmd->req().record.time = seconds;
        cmd->req().record.mode = mode;
        writer->recordStart(cmd);
        lastError = cmd->errorText();
        return cmd->state();
    }
    QString lastError; // of the last request

    ArchiveTestEngine engine;
    FakeArchiveStorage storage;
    QVideoChannelObserver1* camera = nullptr;
    std::unique_ptr<QArchiveChannelWriter> writer;
    int index = 0;
};

TEST_F(ChannelWriterTest, AllFramesModeWritesFromTheFirstKeyFrameOneFrameBehind)
{
    make(IfArchivePlugin::RecModeAllFrames, false, 5);
    EXPECT_TRUE(writer->isSubscribed());
    EXPECT_TRUE(engine.stream()->hasEncConsumers());
    index = 10; // the first picture is predicted: nothing before the key picture at 25 counts
    feed(90);
    EXPECT_EQ(written(), times(25, 99));
    EXPECT_EQ(writer->elementsInQueue(), 1);
    EXPECT_EQ(writer->allocatedMemory(), 100);
}

TEST_F(ChannelWriterTest, PrealarmHoldsItsLengthAndARequestReleasesItWithAConstantDelay)
{
    make(IfArchivePlugin::RecModeDisabled, false, 10);
    feed(30 * 25);
    EXPECT_TRUE(written().isEmpty());
    // From 10 s up to 10 s plus one group of pictures, starting at a key picture.
    const int queued = writer->elementsInQueue();
    EXPECT_GE(queued, 10 * 25 + 1);
    EXPECT_LE(queued, 11 * 25);
    const int first = index - queued;
    EXPECT_EQ(first % 25, 0);

    const qint64 requested = engine.scheduler.now();
    EXPECT_EQ(request(QStringLiteral("A"), 30, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Success);
    // The first picture after the request is queued released: the queue's depth is the delay.
    feed(25 * 10);
    EXPECT_EQ(written(), times(first, first + 249));
    EXPECT_EQ(writer->elementsInQueue(), queued + 1);
    // Past the 30 s, the next picture ends the request; what was released drains one a picture.
    while (writer->effectiveMode() != IfArchivePlugin::RecModeDisabled && index < 25 * 100)
        feed(1);
    EXPECT_GE(engine.scheduler.now() - requested, 30000);
    EXPECT_LE(engine.scheduler.now() - requested, 30000 + 3 * ArchiveTestEngine::FrameMs);
    const int lastReleased = index - 2;
    feed(queued + 5);
    EXPECT_EQ(written(), times(first, lastReleased + 1));
    EXPECT_LE(writer->elementsInQueue(), 12 * 25);
}

TEST_F(ChannelWriterTest, TheStrongestUnexpiredRequestDecides)
{
    make(IfArchivePlugin::RecModeDisabled, false, 0);
    struct Step
    {
        const char* id;
        qint64 seconds;
        int mode;
        int effective;
    };
    const Step steps[] = {
        { "dvr", 60, IfArchivePlugin::RecModeDVR, IfArchivePlugin::RecModeDVR },
        { "all", 10, IfArchivePlugin::RecModeAllFrames, IfArchivePlugin::RecModeAllFrames },
        // Mode 2 for a requester without a request changes nothing.
        { "other", 0, IfArchivePlugin::RecModeDisabled, IfArchivePlugin::RecModeAllFrames },
    };
    for (const Step& step : steps) {
        EXPECT_EQ(request(QString::fromLatin1(step.id), step.seconds, step.mode), IfCmdBase::Success)
            << step.id;
        EXPECT_EQ(writer->effectiveMode(), step.effective) << step.id;
    }
    feed(25 * 11, 25, false);
    EXPECT_EQ(writer->effectiveMode(), IfArchivePlugin::RecModeDVR);
    const int before = written().size();
    EXPECT_GE(before, 25 * 9);
    // Under the event marker mode, unmarked pictures are kept back, marked ones released.
    feed(50, 25, false);
    EXPECT_LE(written().size(), before + 1);
    feed(25, 25, true);
    EXPECT_GT(written().size(), before + 10);
    EXPECT_EQ(request(QStringLiteral("dvr"), 0, IfArchivePlugin::RecModeDisabled), IfCmdBase::Success);
    EXPECT_EQ(writer->effectiveMode(), IfArchivePlugin::RecModeDisabled);
}

TEST_F(ChannelWriterTest, InvalidRequestsAreRefusedWithTheirWarning)
{
    make(IfArchivePlugin::RecModeAllFrames, false, 0);
    struct Case
    {
        const char* id;
        qint64 seconds;
        int mode;
        const char* warning;
        const char* reason; // the answer's
    };
    const Case cases[] = {
        { "A", 10, 3, "Q_ASSERTL(req.mode <= IfArchivePlugin::RecModeMax)", "The record mode 3 is not one of 0 to 2." },
        { "A", -1, 0, "Q_ASSERTL(req.time >= 0)", "The record time -1 is negative." },
        { "A", 10, -1, "Q_ASSERTL(req.mode >= 0)", "The record mode -1 is not one of 0 to 2." },
        // The permanent request of the configured mode cannot be replaced or withdrawn.
        { "", 0, IfArchivePlugin::RecModeDisabled, "Q_ASSERTL(!req.id.isEmpty())", "A record request names its requester." },
        { "", 10, IfArchivePlugin::RecModeDVR, "Q_ASSERTL(!req.id.isEmpty())", "A record request names its requester." },
    };
    for (const Case& c : cases) {
        QAssertCapture capture;
        EXPECT_EQ(request(QString::fromLatin1(c.id), c.seconds, c.mode), IfCmdBase::Failed) << c.warning;
        EXPECT_EQ(lastError, QString::fromLatin1(c.reason));
        EXPECT_TRUE(capture.contains(QString::fromLatin1(c.warning))) << c.warning;
        EXPECT_EQ(writer->effectiveMode(), IfArchivePlugin::RecModeAllFrames) << c.warning;
    }
    // A notification with a bad request is dropped the same way.
    IfArchiveRecordStartMsg* msg = nullptr;
    ASSERT_TRUE(engine.messages.create(&msg));
    const QIfPtr<IfArchiveRecordStartMsg> held = QIfPtr<IfArchiveRecordStartMsg>::adopt(msg);
    msg->data().record.mode = IfArchivePlugin::RecModeDisabled;
    QAssertCapture capture;
    writer->recordStartMessage(msg);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(!req.id.isEmpty())")));
    EXPECT_EQ(writer->effectiveMode(), IfArchivePlugin::RecModeAllFrames);
}

TEST_F(ChannelWriterTest, QueueLengthIsCappedByTheOption)
{
    struct Case
    {
        int size;
        const char* option;
        qint64 length;
    };
    const Case cases[] = { { 500, nullptr, 60 }, { 500, "30", 30 }, { 10, nullptr, 10 }, { -5, nullptr, 0 } };
    for (const Case& c : cases) {
        if (c.option)
            engine.options.set(QStringLiteral("archive.maxPrealarmQueueSize"), QString::fromLatin1(c.option));
        else
            engine.options.remove(QStringLiteral("archive.maxPrealarmQueueSize"));
        make(IfArchivePlugin::RecModeDisabled, false, c.size);
        EXPECT_EQ(writer->queueLength(), c.length) << c.size;
        writer.reset();
    }
}

TEST_F(ChannelWriterTest, KeyFramesOnlyQueuesOnlyKeyFramesUntilReleased)
{
    make(IfArchivePlugin::RecModeDisabled, false, 4, true);
    feed(25 * 10);
    EXPECT_GE(writer->elementsInQueue(), 4);
    EXPECT_LE(writer->elementsInQueue(), 5);
    ASSERT_EQ(request(QStringLiteral("A"), 0, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Success);
    const int queued = writer->elementsInQueue();
    feed(25);
    // The key pictures go out first, then every released picture.
    const QList<qint64> out = written();
    ASSERT_EQ(out.size(), 24);
    for (int n = 0; n < queued; ++n)
        EXPECT_EQ((out[n] - time(0)) / ArchiveTestEngine::FrameMs % 25, 0) << n;
    EXPECT_EQ(out.mid(queued), times(250, 250 + 24 - queued));
}

TEST_F(ChannelWriterTest, DisconnectSubscribesOnlyWhileARequestIsActive)
{
    make(IfArchivePlugin::RecModeDisabled, true, 2);
    feed(50);
    EXPECT_FALSE(writer->isSubscribed());
    EXPECT_FALSE(engine.stream()->hasEncConsumers());
    EXPECT_EQ(writer->elementsInQueue(), 0);

    ASSERT_EQ(request(QStringLiteral("A"), 5, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Success);
    EXPECT_TRUE(engine.stream()->hasEncConsumers());
    feed(25 * 6 - 10); // from the key picture at 50
    EXPECT_FALSE(writer->isSubscribed());
    EXPECT_FALSE(engine.stream()->hasEncConsumers());
    // The expiry came with a picture: what was queued went to disk at once, ending at the last
    // released picture.
    const QList<qint64> out = written();
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.first(), time(50));
    EXPECT_EQ(writer->elementsInQueue(), 0);
    EXPECT_EQ(out, times(50, 50 + out.size()));
    EXPECT_GE(out.size(), 5 * 25 - 2);
}

TEST_F(ChannelWriterTest, DueFramesOfAQuietCameraAreWrittenAfterASecond)
{
    make(IfArchivePlugin::RecModeDisabled, false, 5);
    feed(25 * 6);
    ASSERT_EQ(request(QStringLiteral("A"), 60, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Success);
    feed(1);
    const int queued = writer->elementsInQueue();
    ASSERT_GT(queued, 100);
    engine.scheduler.advance(QArchiveChannelWriter::DrainMs - 2 * ArchiveTestEngine::FrameMs);
    EXPECT_EQ(writer->elementsInQueue(), queued);
    engine.scheduler.advance(2 * ArchiveTestEngine::FrameMs);
    EXPECT_EQ(writer->elementsInQueue(), 0);
    EXPECT_EQ(written().last(), time(index - 1));
}

TEST_F(ChannelWriterTest, AQueueThatCannotTrimIsBoundedAndRestartsAtAKeyFrame)
{
    struct Case
    {
        const char* name;
        int gop; // key pictures never come again
        qint64 direction; // picture times run backwards
    };
    const Case cases[] = { { "no second key frame", 100000, 1 }, { "times backwards", 25, -1 } };
    for (const Case& c : cases) {
        make(IfArchivePlugin::RecModeDisabled, false, 2);
        int peak = 0;
        for (int n = 0; n < 25 * 30; ++n, ++index) {
            const qint64 t = time(0) + c.direction * n * ArchiveTestEngine::FrameMs;
            const QIfPtr<ArchiveTestFrame> frame = ArchiveTestFrame::create(t, n % c.gop == 0);
            camera->sendFrame(0, frame.get());
            engine.scheduler.advance(ArchiveTestEngine::FrameMs);
            peak = std::max(peak, writer->elementsInQueue());
        }
        // 2 x 2 s + 10 s of arrival at 25 a second.
        EXPECT_LE(peak, 14 * 25 + 1) << c.name;
        EXPECT_GT(peak, 5 * 25) << c.name;
        writer.reset();
        index = 0;
    }
}

TEST_F(ChannelWriterTest, HugeRequestTimesLastAsLongAsAPermanentOne)
{
    make(IfArchivePlugin::RecModeDisabled, false, 0);
    ASSERT_EQ(
        request(QStringLiteral("A"), std::numeric_limits<qint64>::max(), IfArchivePlugin::RecModeAllFrames),
        IfCmdBase::Success);
    feed(30);
    EXPECT_EQ(writer->effectiveMode(), IfArchivePlugin::RecModeAllFrames);
    EXPECT_EQ(written().size(), 29);
}

TEST_F(ChannelWriterTest, WithoutAStorageWriterFramesFlowAndAreDropped)
{
    storage.removeChannel(kArch);
    make(IfArchivePlugin::RecModeAllFrames, false, 1);
    feed(100);
    EXPECT_LE(writer->elementsInQueue(), 2);
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(ChannelWriterTest, AWriterWithoutItsCameraStaysIdle)
{
    writer = std::make_unique<QArchiveChannelWriter>(&engine.app, &storage,
        QStringLiteral("audio..arch..0..hux..7"), &engine.scheduler, 0, 0, false, 5, false);
    EXPECT_FALSE(writer->hasChannel());
    EXPECT_FALSE(writer->isSubscribed());
    EXPECT_EQ(writer->effectiveMode(), IfArchivePlugin::RecModeAllFrames);
}

// The device manager's list of live channels, as the hardware manager's cameras set it. The real
// registry reports a change of its device's channels a while after it, on its notifier; the test
// tells when.
class ListedChannels : public FakeDeviceManager
{
public:
    bool isChannelAvailable(const QString& name) const override { return listed.contains(name); }
    void setListed(const QString& name, bool on)
    {
        if (on)
            listed << name;
        else
            listed.removeAll(name);
    }
    void report()
    {
        IfDeviceInfo* device = nullptr;
        if (FakeDeviceManager::device(QStringLiteral("hux"), &device) && device) {
            reportChanges(device, 0x10);
            device->release();
        }
    }
    QStringList listed;
};

const QString kLive = QStringLiteral("video..live..0..hux..1");

TEST_F(ChannelWriterTest, ARequestToRecordWhileNoCameraIsListedIsRefusedAndSaidOnce)
{
    ListedChannels devices;
    engine.app.setDevices(&devices);
    make(IfArchivePlugin::RecModeDisabled, false, 0);
    QtMessageCapture capture;
    struct Case
    {
        int mode;
        int state;
    };
    // A withdrawal stays accepted: a task that ends asks nothing of the camera.
    const Case cases[] = { { IfArchivePlugin::RecModeAllFrames, IfCmdBase::Failed },
        { IfArchivePlugin::RecModeDVR, IfCmdBase::Failed }, { IfArchivePlugin::RecModeAllFrames, IfCmdBase::Failed },
        { IfArchivePlugin::RecModeDisabled, IfCmdBase::Success } };
    for (const Case& c : cases)
        EXPECT_EQ(request(QStringLiteral("rec"), 0, c.mode), c.state) << c.mode;
    const QString warning = QStringLiteral("Recording of ") + kArch + " not started: its camera is gone.";
    EXPECT_EQ(capture.texts().filter(warning).size(), 1) << capture.texts().join('\n').toStdString();
    // Listed again (a camera given the number): the same request is answered as recording, and its
    // frames are written.
    devices.listed << kLive;
    EXPECT_EQ(request(QStringLiteral("rec"), 0, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Success);
    feed(50);
    EXPECT_FALSE(written().isEmpty());
    // That camera removed in turn: its own end is said.
    devices.setListed(kLive, false);
    devices.report();
    engine.scheduler.runPending();
    EXPECT_FALSE(writer->isSubscribed());
    EXPECT_EQ(capture.texts().filter(QStringLiteral("Recording of ") + kArch + " ended: its camera is gone.").size(), 1)
        << capture.texts().join('\n').toStdString();
    writer.reset();
    engine.app.setDevices(nullptr);
}

TEST_F(ChannelWriterTest, ACameraRemovedWhileRecordedEndsItsRecordingAtOnceAndSaysSoOnce)
{
    struct Case
    {
        const char* name;
        int mode; // the configured one
        bool disconnect;
        bool task; // a scheduler's permanent request besides
    };
    const Case cases[] = {
        { "a task's request, pre-alarm kept", IfArchivePlugin::RecModeDisabled, false, true },
        { "a task's request, subscribed for it", IfArchivePlugin::RecModeDisabled, true, true },
        { "the channel's own mode", IfArchivePlugin::RecModeAllFrames, false, false },
    };
    const QString ended = QStringLiteral("Recording of ") + kArch + " ended: its camera is gone.";
    const QString notStarted = QStringLiteral("Recording of ") + kArch + " not started: its camera is gone.";
    ListedChannels devices;
    // The writer goes before the registry it follows, whichever way the test ends.
    const auto done = qScopeGuard([this] {
        writer.reset();
        engine.app.setDevices(nullptr);
    });
    engine.app.setDevices(&devices);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writer.reset();
        devices.listed = QStringList { kLive };
        // Each case starts on an empty channel.
        storage.forget(kArch);
        storage.removeChannel(kArch);
        ASSERT_TRUE(storage.addChannel(kArch, QStringLiteral("Gate"), 1));
        index = 0;
        QtMessageCapture capture;
        make(c.mode, c.disconnect, 3);
        feed(25 * 4);
        if (c.task)
            ASSERT_EQ(request(QStringLiteral("task"), 0, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Success);
        feed(25);
        ASSERT_GT(writer->elementsInQueue(), 0);
        const int before = written().size();
        ASSERT_GT(before, 0);

        // Removed: the channel leaves the list, and the registry's report ends the recording at once.
        devices.setListed(kLive, false);
        devices.report();
        engine.scheduler.runPending();
        EXPECT_TRUE(writer->isCameraGone());
        EXPECT_FALSE(writer->isSubscribed());
        EXPECT_FALSE(engine.stream()->hasEncConsumers());
        // What the camera gave before it went is on disk up to its last picture, and nothing waits.
        EXPECT_GT(written().size(), before);
        EXPECT_EQ(written().last(), time(index - 1));
        EXPECT_EQ(writer->elementsInQueue(), 0);
        const int atRemoval = written().size();
        // Pictures that still reach the channel object (another feeder) are not this camera's.
        feed(50);
        EXPECT_EQ(written().size(), atRemoval);
        // Said once, whatever else the registry reports and whatever is asked of the channel.
        devices.report();
        engine.scheduler.runPending();
        EXPECT_EQ(request(QStringLiteral("again"), 0, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Failed);
        EXPECT_EQ(capture.texts().filter(ended).size(), 1) << capture.texts().join('\n').toStdString();
        EXPECT_TRUE(capture.texts().filter(notStarted).isEmpty()) << capture.texts().join('\n').toStdString();

        // A camera given the number later: the kept requests record it.
        devices.setListed(kLive, true);
        devices.report();
        engine.scheduler.runPending();
        EXPECT_FALSE(writer->isCameraGone());
        EXPECT_TRUE(writer->isSubscribed());
        feed(50);
        EXPECT_GT(written().size(), atRemoval + 25);
    }
}

TEST_F(ChannelWriterTest, ACameraRemovedWhileNotRecordedIsLetGoWithoutAWord)
{
    ListedChannels devices;
    const auto done = qScopeGuard([this] {
        writer.reset();
        engine.app.setDevices(nullptr);
    });
    devices.setListed(kLive, true);
    engine.app.setDevices(&devices);
    QtMessageCapture capture;
    make(IfArchivePlugin::RecModeDisabled, false, 3);
    feed(25 * 4);
    ASSERT_TRUE(writer->isSubscribed());
    devices.setListed(kLive, false);
    devices.report();
    engine.scheduler.runPending();
    EXPECT_FALSE(writer->isSubscribed());
    EXPECT_EQ(writer->elementsInQueue(), 0);
    EXPECT_TRUE(written().isEmpty());
    EXPECT_TRUE(capture.texts().filter(QStringLiteral("its camera is gone")).isEmpty());
    // Asked to record afterwards: not started, said once.
    EXPECT_EQ(request(QStringLiteral("task"), 0, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Failed);
    EXPECT_EQ(capture.texts().filter(QStringLiteral("not started: its camera is gone")).size(), 1);
}

TEST_F(ChannelWriterTest, DestructionUnsubscribesAndWritesTheDueFrames)
{
    make(IfArchivePlugin::RecModeDisabled, false, 3);
    feed(25 * 5);
    ASSERT_EQ(request(QStringLiteral("A"), 0, IfArchivePlugin::RecModeAllFrames), IfCmdBase::Success);
    feed(1);
    const int written1 = written().size();
    const int queued = writer->elementsInQueue();
    writer.reset();
    EXPECT_FALSE(engine.stream()->hasEncConsumers());
    EXPECT_EQ(written().size(), written1 + queued);
}

} // namespace
