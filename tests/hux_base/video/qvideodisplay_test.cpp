#include "video/qvideodisplay.h"

#include "fakeapp.h"
#include "fakedecoder.h"
#include "fakeframeallocator.h"
#include "fakehux.h"
#include "interfaces/apploginterface.h"
#include "tasks/qcorefunction.h"
#include "interfaces/ifvideostream.h"
#include "objects/qcoreobjectmanager.h"
#include "services/qinputdevicecontext.h"
#include "tasks/qcoretaskscheduler.h"
#include "tasks/qthreadjoin.h"
#include "objects/qiomanager.h"
#include "qmediaframe.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "videotestengine.h"
#include "videotestlayout.h"
#include "testtime.h"
#include "videothreadgate.h"

#include <gtest/gtest.h>

#include <QtCore/QEvent>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Notes every call the display makes, with the thread it came on.
class RecordingLayer : public QObject, public VideoLayerInterface
{
public:
    // What is left to check once the display deleted its layers.
    struct Summary
    {
        int stops = -1;
        bool offVideoThread = true;
        bool freedOnVideoThread = false;
    };
    explicit RecordingLayer(VideoDisplayInterfaceEx* display) : m_display(display) { }
    ~RecordingLayer() override
    {
        if (summary) {
            summary->stops = stops;
            summary->offVideoThread = offVideoThread;
            summary->freedOnVideoThread = m_display->isVideoThread();
        }
    }
    Summary* summary = nullptr;
    void start(IfTaskScheduler*) override { note([&] { ++starts; }); }
    void frame(int area, IfFrame* frame) override
    {
        note([&] { frames.push_back({ area, int(frame->meta()->time()) }); });
    }
    bool wantsRedraw() override
    {
        bool wanted = true;
        note([&] {
            ++asks;
            wanted = redraw;
        });
        return wanted;
    }
    void render() override
    {
        note([&] {
            ++renders;
            lastTick = *m_display->timer();
            lastOpacity = m_display->areaOpacity(0);
        });
    }
    void resized() override { note([&] { ++resizes; }); }
    void areasChanged() override { note([&] { ++rebuilds; }); }
    void stop() override { note([&] { ++stops; }); }
    bool handleEvent(QEvent*) override { return consume; }

    template <class F> bool waitFor(F condition)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return condition(); });
    }

    std::mutex mutex;
    std::condition_variable changed;
    int starts = 0, renders = 0, resizes = 0, rebuilds = 0, stops = 0;
    // Ticks that asked the layer, and what it answers (a layer that cannot tell wants every tick).
    int asks = 0;
    bool redraw = true;
    qint64 lastTick = 0;
    double lastOpacity = -1; // of the first area, as the last render saw it
    std::vector<std::pair<int, int>> frames;
    bool offVideoThread = false;
    bool consume = false;

private:
    template <class F> void note(F f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!m_display->isVideoThread())
            offVideoThread = true;
        f();
        changed.notify_all();
    }
    VideoDisplayInterfaceEx* m_display;
};

class DisplayHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    InputDeviceContextInterface* input() override { return inputContext; }
    IfApp* coreApp = nullptr;
    InputDeviceContextInterface* inputContext = nullptr;
};

// A display on a real video thread over the engine's video channels, fed through their providers.
class VideoDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startVideoEngine(app, messages, codecs, allocator, registry));
        hux.coreApp = &app;
        thread.start();
    }
    void TearDown() override
    {
        display.reset();
        thread.stop();
        channels.clear();
        messages.exit();
    }
    QVideoChannel* channel(const QString& name, int streams)
    {
        IfVideoChannel* found = nullptr;
        if (!registry.object(name, &found))
            return nullptr;
        auto held = QIfPtr<QVideoChannel>::adopt(static_cast<QVideoChannel*>(found));
        held->setStreamCount(streams);
        channels.push_back(held);
        return held.get();
    }
    void send(QVideoChannel* c, int stream, qint64 time)
    {
        QIfPtr<QMediaFrame> frame(new QMediaFrame(nullptr, 1024));
        frame->meta()->setCodec(IfFrame::RawVideo);
        frame->meta()->setTime(time);
        frame->meta()->setCx(1920);
        frame->meta()->setCy(1080);
        frame->meta()->setFlags(16);
        c->sendRawFrame(stream, frame.get());
    }
    // A status text as the engine sends it (no picture size, not parsed), told apart by its time.
    void sendText(QVideoChannel* c, int stream, qint64 time)
    {
        QIfPtr<QMediaFrame> frame(new QMediaFrame(nullptr, 64));
        frame->meta()->setCodec(IfFrame::VideoText);
        frame->meta()->setTime(time);
        c->sendRawFrame(stream, frame.get());
    }
    RecordingLayer* makeDisplay(const QContextData& params = QContextData())
    {
        display = std::make_unique<QVideoDisplay>(&hux, &thread, nullptr, nullptr, &widget, params);
        display->setLayout(&layout);
        auto* layer = new RecordingLayer(display.get());
        EXPECT_TRUE(display->addLayer(layer));
        display->setSize(QSize(201, 101), 1);
        return layer;
    }

    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    FakeFrameAllocator allocator;
    QCoreObjectManager registry;
    std::vector<QIfPtr<QVideoChannel>> channels;
    DisplayHux hux;
    QCoreTaskScheduler thread;
    QWidget widget;
    TestLayout layout;
    std::unique_ptr<QVideoDisplay> display;
};

TEST_F(VideoDisplayTest, AreasChannelsAndFramesOfATwoByTwoLayout)
{
    QVideoChannel* first = channel(QStringLiteral("video..live..0..hux..0"), 3);
    QVideoChannel* second = channel(QStringLiteral("video..live..0..hux..1"), 2);
    layout.cells = {
        { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} },
        { QRect(1, 0, 1, 1), QStringLiteral("video..live..0..hux..1"), 3, {} },
        { QRect(0, 1, 1, 1), QStringLiteral("emap.floor"), 0, {} },
        { QRect(), QStringLiteral("video..live..0..hux..2"), 0, {} },
    };
    RecordingLayer* layer = makeDisplay();
    EXPECT_TRUE(display->actions(QPoint(), 0).isEmpty()) << "not started";
    QEvent e(QEvent::MouseButtonPress);
    EXPECT_FALSE(display->handleEvent(&e));

    ASSERT_TRUE(display->start());
    EXPECT_TRUE(display->isStarted());
    ASSERT_TRUE(layer->waitFor([&] { return layer->renders >= 3 && layer->resizes >= 1; }));
    {
        QMutexLocker lock(display->mutex());
        EXPECT_EQ(display->areaCount(), 4);
        EXPECT_EQ(display->gridSize(), QSize(2, 2));
        EXPECT_EQ(display->areaRect(1), QRect(101, 1, 99, 49));
        EXPECT_EQ(display->videoAreas(), (QList<int> { 0, 1 }));
        EXPECT_EQ(display->visibleAreas(), (QList<int> { 0, 1, 2 }));
        EXPECT_FALSE(display->hasVideoChannel(2));
        EXPECT_EQ(display->streamCount(2), -1);
        EXPECT_EQ(display->streamCount(1), 2);
        IfVideoChannel* none = nullptr;
        EXPECT_FALSE(display->videoChannel(2, &none));
        EXPECT_EQ(display->areaAt(QPoint(100, 10)), -1) << "the spacing between two areas";
        EXPECT_EQ(display->areaAt(QPoint(150, 10)), 1);
        EXPECT_EQ(display->areaRect(9), QRect());
    }
    // Stream 3 of a two-stream camera is shown as stream 1, asked at the area's size.
    int cx = 0, cy = 0;
    second->stream(1)->prefSize(&cx, &cy);
    EXPECT_EQ(QSize(cx, cy), QSize(99, 49));
    EXPECT_TRUE(first->stream(2)->hasRawConsumers()) << "stream 0 waits on the fallback";

    send(first, 0, 5); // a decoded picture of stream 0 ends its fallback
    send(second, 1, 7);
    ASSERT_TRUE(layer->waitFor([&] { return layer->frames.size() >= 2; }));
    EXPECT_FALSE(first->stream(2)->hasRawConsumers());
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        EXPECT_TRUE(std::count(layer->frames.begin(), layer->frames.end(), std::make_pair(0, 5)));
        EXPECT_TRUE(std::count(layer->frames.begin(), layer->frames.end(), std::make_pair(1, 7)));
    }
    EXPECT_EQ(display->framesPerArea(), (QVector<int> { 1, 1, 0, 0 }));

    // A view change rebuilds on the next tick; the new area shows the last picture at once.
    QVideoChannel* third = channel(QStringLiteral("video..live..0..hux..2"), 1);
    send(third, 0, 11);
    layout.setView(2, QStringLiteral("video..live..0..hux..2"));
    ASSERT_TRUE(layer->waitFor([&] { return layer->rebuilds >= 2; }));
    ASSERT_TRUE(layer->waitFor([&] {
        return std::count(layer->frames.begin(), layer->frames.end(), std::make_pair(2, 11)) > 0;
    }));
    EXPECT_EQ(display->videoAreas(), (QList<int> { 0, 1, 2 }));

    // The area's fade runs on the tick counter: 0.4 up to 1.0 in 30 ticks.
    // The counter advances under the display's lock, as layers read it; the layer notes it in each
    // render (waiting under the layer's lock must not take the display's: a tick holds it there).
    qint64 startTick = 0;
    {
        QMutexLocker lock(display->mutex());
        startTick = *display->timer();
    }
    ASSERT_TRUE(layer->waitFor([&] { return layer->lastTick >= startTick + 31; }));
    EXPECT_EQ(display->areaOpacity(0), 1.0);

    layer->consume = true;
    EXPECT_TRUE(display->handleEvent(&e));
    RecordingLayer::Summary summary;
    layer->summary = &summary;
    display.reset();
    EXPECT_EQ(summary.stops, 1);
    EXPECT_FALSE(summary.offVideoThread) << "every layer slot ran on the video thread";
    EXPECT_FALSE(first->stream(0)->hasRawConsumers()) << "the stopped display left its streams";
    EXPECT_FALSE(second->stream(1)->hasRawConsumers());
}

// A display deleted directly while its video thread is held elsewhere: the destructor waits for the
// stop within its bound and says what it left; the stop, run later, touches nothing of the gone
// display, and the layer (what the thread may still draw with) is left, not freed on the GUI thread.
TEST_F(VideoDisplayTest, TheDestructorLeavesAStopTheHeldThreadDoesNotRunWithinTheBound)
{
    WarningLog log;
    hux.appLog = &log;
    RecordingLayer* layer = makeDisplay();
    ASSERT_TRUE(display->start());
    ThreadGate gate;
    ASSERT_TRUE(gate.close(&thread));
    QVideoDisplay::setStopWaitMsec(50);
    display.reset();
    QVideoDisplay::setStopWaitMsec(5000);
    EXPECT_EQ(log.lines(), QStringList { QStringLiteral(
                               "Video display not stopped within 50 ms on its thread, left: 0 stream sinks, 1 layers and the renderer") });
    gate.release();
    EXPECT_TRUE(drained(&thread));
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        EXPECT_EQ(layer->stops, 0) << "the stop given up never ran";
    }
    delete layer;
    hux.appLog = nullptr;
}

// Holds the thread that calls it inside the display's delivery of a picture, inside its render (as a
// texture upload or a driver can) or inside a task of its own on the thread it was given (under the
// display's mutex, as a layer's posted work runs), once armed, until released.
class HoldingLayer : public QObject, public VideoLayerInterface
{
public:
    enum Where { Nowhere, InFrame, InRender, InTask };
    explicit HoldingLayer(VideoDisplayInterfaceEx* display)
        : m_display(display)
    {
    }
    void start(IfTaskScheduler* thread) override { m_thread = thread; }
    void frame(int, IfFrame*) override { holdIf(InFrame); }
    void render() override { holdIf(InRender); }
    // The held task, and one behind it that reads the display.
    bool post()
    {
        QIfPtr<QCoreFunctionTaskBase<bool>> held(new QCoreFunctionTask0<HoldingLayer>(this, &HoldingLayer::heldTask));
        QIfPtr<QCoreFunctionTaskBase<bool>> behind(new QCoreFunctionTask0<HoldingLayer>(this, &HoldingLayer::taskBehind));
        return m_thread && m_thread->queue(held.get()) && m_thread->queue(behind.get());
    }
    std::atomic<int> tasksBehind { 0 };
    void arm(Where where)
    {
        std::lock_guard<std::mutex> lock(mutex);
        armed = where;
    }
    bool waitInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(hux_test::scaledMsec(20000)), [this] { return inside; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    bool heldTask()
    {
        QMutexLocker lock(m_display->mutex());
        holdIf(InTask);
        return m_display->areaCount() > 0;
    }
    bool taskBehind()
    {
        ++tasksBehind;
        return m_display->areaCount() > 0;
    }
    void holdIf(Where where)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (armed != where)
            return;
        armed = Nowhere;
        inside = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    Where armed = Nowhere;
    bool inside = false;
    bool released = false;
    VideoDisplayInterfaceEx* m_display;
    IfTaskScheduler* m_thread = nullptr;
};

// The warnings, and one act at the first.
struct ActingLog : WarningLog
{
    void error(const QString& text, const QString& category) override
    {
        WarningLog::error(text, category);
        if (act)
            std::exchange(act, nullptr)();
    }
    std::function<void()> act;
};

// A display deleted directly while its video thread is late, with a camera sending and its stream's
// state changing: inside the delivery of a picture, inside a tick's render, inside a layer's own task,
// or held elsewhere with pictures, states, ticks and a layer's task queued behind. The run inside reads the display to its end (the GUI
// thread lets it go only once it has said what it leaves, and waits for it); what the thread runs
// afterwards reaches nothing of the gone display (ASan sees any that does), and once it runs again it
// lets the camera's stream go.
TEST_F(VideoDisplayTest, ADirectDeleteOverALateThreadLeavesItNothingFreedThatItReads)
{
    struct Case
    {
        const char* name;
        HoldingLayer::Where where;
    };
    // Each case's pictures after those of the one before (the stream's last picture reaches the next).
    qint64 base = 0;
    for (const Case c : { Case { "inside a picture's delivery", HoldingLayer::InFrame },
                          Case { "inside a tick's render", HoldingLayer::InRender },
                          Case { "inside a layer's task", HoldingLayer::InTask },
                          Case { "held elsewhere", HoldingLayer::Nowhere } }) {
        SCOPED_TRACE(c.name);
        base += 100;
        ActingLog log;
        hux.appLog = &log;
        QVideoChannel* camera = channel(QStringLiteral("video..live..0..hux..0"), 1);
        layout.size = QSize(1, 1);
        layout.cells = { { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} } };
        display = std::make_unique<QVideoDisplay>(&hux, &thread, nullptr, nullptr, &widget, QContextData());
        display->setLayout(&layout);
        auto* holding = new HoldingLayer(display.get());
        auto* above = new RecordingLayer(display.get());
        ASSERT_TRUE(display->addLayer(holding));
        ASSERT_TRUE(display->addLayer(above));
        display->setSize(QSize(201, 101), 1);
        ASSERT_TRUE(display->start());
        send(camera, 0, base + 1);
        ASSERT_TRUE(above->waitFor([&] { return !above->frames.empty(); }));
        ThreadGate gate;
        if (c.where == HoldingLayer::Nowhere) {
            ASSERT_TRUE(gate.close(&thread));
            ASSERT_TRUE(holding->post());
        } else if (c.where == HoldingLayer::InTask) {
            holding->arm(c.where);
            ASSERT_TRUE(holding->post());
            ASSERT_TRUE(holding->waitInside());
        } else {
            holding->arm(c.where);
            send(camera, 0, base + 2);
            ASSERT_TRUE(holding->waitInside());
        }
        for (qint64 t = base + 3; t < base + 13; ++t) {
            send(camera, 0, t);
            camera->setStreamState(0, t % 2 != 0);
        }
        log.act = [&] {
            holding->release();
            gate.release();
        };
        const int stopWait = hux_test::scaledMsec(250);
        QVideoDisplay::setStopWaitMsec(stopWait);
        display.reset();
        QVideoDisplay::setStopWaitMsec(5000);
        EXPECT_EQ(log.lines(), QStringList { QStringLiteral("Video display not stopped within %1 ms on its thread, left: 1 stream "
                                                            "sinks, 2 layers and the renderer")
                                                 .arg(stopWait) });
        ASSERT_TRUE(drained(&thread));
        send(camera, 0, base + 13);
        ASSERT_TRUE(drained(&thread));
        EXPECT_FALSE(camera->stream(0)->hasRawConsumers()) << "the thread let the camera's stream go";
        {
            std::lock_guard<std::mutex> lock(above->mutex);
            EXPECT_EQ(above->stops, 0) << "the stop given up never ran";
            EXPECT_EQ(holding->tasksBehind.load(), 0) << "the layer's task behind reached the gone display";
            for (const auto& f : above->frames)
                EXPECT_LT(f.second, base + 3) << "a picture sent while the thread was late";
        }
        delete above;
        delete holding;
        channels.clear();
        hux.appLog = nullptr;
    }
}

// A direct delete whose thread is still inside the display's work when the second wait ends: the
// program ends (without its teardown) rather than free what that thread reads.
TEST_F(VideoDisplayTest, ADirectDeleteOverAThreadStillInsideAfterTheWaitEndsTheProgram)
{
    WarningLog log;
    hux.appLog = &log;
    layout.size = QSize(1, 1);
    layout.cells = { { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} } };
    QVideoChannel* camera = channel(QStringLiteral("video..live..0..hux..0"), 1);
    display = std::make_unique<QVideoDisplay>(&hux, &thread, nullptr, nullptr, &widget, QContextData());
    display->setLayout(&layout);
    auto* holding = new HoldingLayer(display.get());
    ASSERT_TRUE(display->addLayer(holding));
    ASSERT_TRUE(display->start());
    holding->arm(HoldingLayer::InFrame);
    send(camera, 0, 1);
    ASSERT_TRUE(holding->waitInside());
    QStringList ended;
    int code = 0;
    qthreadjoin::setEnd([&](const QStringList& lines, int c) {
        ended = lines;
        code = c;
        holding->release();
    });
    const int stopWait = hux_test::scaledMsec(100);
    QVideoDisplay::setStopWaitMsec(stopWait);
    display.reset();
    QVideoDisplay::setStopWaitMsec(5000);
    qthreadjoin::setEnd(nullptr);
    EXPECT_EQ(log.lines(),
              (QStringList { QStringLiteral("Video display not stopped within %1 ms on its thread, left: 1 stream sinks, 1 "
                                            "layers and the renderer")
                                 .arg(stopWait),
                             QStringLiteral("Video display's thread still inside its work %1 ms after its stop was given up")
                                 .arg(stopWait) }));
    EXPECT_EQ(code, qthreadjoin::LeftThreadsExitCode);
    ASSERT_FALSE(ended.isEmpty());
    EXPECT_EQ(ended.first(), QStringLiteral("Threads left running at the deletion of a video display: Video thread "
                                            "(inside the work of a deleted video display)"));
    ASSERT_TRUE(drained(&thread));
    EXPECT_FALSE(camera->stream(0)->hasRawConsumers());
    delete holding;
    hux.appLog = nullptr;
}

// The owner's way: a display whose held thread does not stop it in time is left whole to that thread
// while a camera keeps sending. The GUI thread frees nothing of it; once the thread runs, the stop runs
// there, the camera's stream is let go, and the layers and the display are freed on that thread. The
// pictures sent all along reach only a display that is still whole (ASan sees any that do not).
TEST_F(VideoDisplayTest, DestroyLeavesADisplayOnAHeldThreadWholeToItWhichStopsAndFreesIt)
{
    WarningLog log;
    hux.appLog = &log;
    QVideoChannel* camera = channel(QStringLiteral("video..live..0..hux..0"), 1);
    layout.size = QSize(1, 1);
    layout.cells = { { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} } };
    RecordingLayer* layer = makeDisplay();
    RecordingLayer::Summary summary;
    layer->summary = &summary;
    ASSERT_TRUE(display->start());
    std::atomic<bool> sending { true };
    std::atomic<int> sent { 0 };
    std::thread sender([&] {
        for (qint64 t = 1; sending.load(); ++t) {
            send(camera, 0, t);
            ++sent;
        }
    });
    ASSERT_TRUE(layer->waitFor([&] { return !layer->frames.empty(); }));
    ThreadGate gate;
    ASSERT_TRUE(gate.close(&thread));
    QVideoDisplay::setStopWaitMsec(50);
    QVideoDisplay::destroy(display.release());
    QVideoDisplay::setStopWaitMsec(5000);
    EXPECT_EQ(log.lines(), QStringList { QStringLiteral("Video display not stopped within 50 ms on its thread, left to "
                                                        "it: 1 stream sinks, 1 layers and the renderer, freed there after its stop") });
    EXPECT_EQ(summary.stops, -1) << "the layer is neither stopped nor freed while its thread is held";
    EXPECT_TRUE(camera->stream(0)->hasRawConsumers());
    // Pictures come while the thread is held, to the display left whole to it; the sender goes on
    // through the stop and the free, though a loaded machine may not run it just then.
    const int held = sent.load();
    while (sent.load() < held + 100)
        QThread::yieldCurrentThread();
    gate.release();
    ASSERT_TRUE(drained(&thread));
    EXPECT_EQ(summary.stops, 1);
    EXPECT_FALSE(summary.offVideoThread) << "the layer stopped on its thread";
    EXPECT_TRUE(summary.freedOnVideoThread);
    EXPECT_FALSE(camera->stream(0)->hasRawConsumers()) << "the stop let the camera's stream go";
    // Pictures after the free reach nobody.
    const int afterFree = sent.load();
    while (sent.load() < afterFree + 100)
        QThread::yieldCurrentThread();
    sending = false;
    sender.join();
    EXPECT_EQ(QVideoDisplay::cutOffLeftDisplays(), 0) << "nothing is left once the thread freed it";
    hux.appLog = nullptr;
}

// A start its held thread does not run within the bound: start says so and the GUI goes on. A display
// destroyed before its thread ran the start is freed at once, and the start never runs; one whose
// thread runs again starts there.
TEST_F(VideoDisplayTest, AStartOnAHeldThreadIsGivenUpOrRunsLater)
{
    for (const bool destroyedWhileHeld : { true, false }) {
        SCOPED_TRACE(destroyedWhileHeld ? "destroyed while held" : "the thread runs again");
        WarningLog log;
        hux.appLog = &log;
        RecordingLayer* layer = makeDisplay();
        RecordingLayer::Summary summary;
        layer->summary = &summary;
        ThreadGate gate;
        ASSERT_TRUE(gate.close(&thread));
        QVideoDisplay::setStopWaitMsec(50);
        EXPECT_FALSE(display->start());
        QVideoDisplay::setStopWaitMsec(5000);
        EXPECT_EQ(log.lines(), QStringList { QStringLiteral(
                                   "Video display not started within 50 ms on its thread, it starts there later") });
        if (destroyedWhileHeld) {
            QVideoDisplay::destroy(display.release());
            EXPECT_EQ(summary.stops, 0) << "freed at once, never started nor stopped";
            gate.release();
            EXPECT_TRUE(drained(&thread));
        } else {
            gate.release();
            // The start routine's own tick draws once; the next tick comes after the routine ended.
            ASSERT_TRUE(layer->waitFor([&] { return layer->renders >= 2; }));
            EXPECT_TRUE(display->isStarted());
            QVideoDisplay::destroy(display.release());
            EXPECT_EQ(summary.stops, 1);
        }
        hux.appLog = nullptr;
    }
}

// A switch's end and start over a thread held by a task of the test's own: endLater and startLater
// return at once. The end is followed from the GUI thread's loop: the display is deleted there once its
// stop ran, or left to its thread when the stop did not run within the stop wait, which frees it after
// the stop. A start its thread does not run within the stop wait is said so, and the display counts
// as late after the late bound until it starts and ticks.
TEST_F(VideoDisplayTest, AnEndAndAStartOverAHeldThreadAreFollowedWithoutWaiting)
{
    const struct
    {
        const char* name;
        int stopWait;
        bool left;
    } cases[] = { { "the stop runs within the stop wait", 60000, false }, { "the stop comes after it", 50, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WarningLog log;
        hux.appLog = &log;
        RecordingLayer* ended = makeDisplay();
        RecordingLayer::Summary summary;
        ended->summary = &summary;
        ASSERT_TRUE(display->start());
        ThreadGate gate;
        ASSERT_TRUE(gate.close(&thread));
        QVideoDisplay::setStopWaitMsec(c.stopWait);
        QVideoDisplay::setLateMsec(50);
        QVideoDisplay::endLater(display.release());
        EXPECT_EQ(summary.stops, -1) << "neither stopped nor freed while its thread is held";
        RecordingLayer* next = makeDisplay();
        display->startLater();
        EXPECT_FALSE(display->isStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return display->isLate(); }, 10000));
        if (c.left) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return log.lines().size() >= 2; }, 10000));
            EXPECT_EQ(log.lines(),
                (QStringList { QStringLiteral("Video display not stopped within 50 ms on its thread, left to it: 0 stream "
                                              "sinks, 1 layers and the renderer, freed there after its stop"),
                    QStringLiteral("Video display not started within 50 ms on its thread, it starts there later") }));
        }
        gate.release();
        ASSERT_TRUE(drained(&thread));
        if (!c.left)
            EXPECT_TRUE(QTest::qWaitFor([&] { return summary.stops == 1; }, 10000)) << "deleted once its stop ran";
        EXPECT_EQ(summary.stops, 1);
        EXPECT_EQ(summary.freedOnVideoThread, c.left);
        EXPECT_FALSE(summary.offVideoThread) << "stopped on its thread";
        EXPECT_TRUE(next->waitFor([&] { return next->renders >= 2; })) << "the next display started there";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !display->isLate(); }, 10000));
        if (!c.left)
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        EXPECT_EQ(QVideoDisplay::settleEnds(), 0);
        display.reset();
        QVideoDisplay::setStopWaitMsec(5000);
        QVideoDisplay::setLateMsec(0);
        hux.appLog = nullptr;
    }
}

// A stop that its held thread's queue dropped unrun as the thread ends (or that the ending thread
// refused) stopped nothing, and the thread may still be inside the display's work: every way an owner
// ends a display cuts it off and keeps it, freeing none of its layers on the GUI thread; the destructor
// leaves them. Once the held task returns, the thread runs nothing more of it.
TEST_F(VideoDisplayTest, AStopTheEndingThreadDroppedOrRefusedIsNotDone)
{
    const QString cutOff = QStringLiteral(
        "Video display's stop dropped by its ending thread, cut off: 0 stream sinks, 1 layers and the renderer kept");
    const struct
    {
        const char* name;
        // The stop is queued before the thread's queue ends (and dropped), else refused after it.
        bool queuedFirst;
        std::function<void(QVideoDisplay*)> end;
        QString said;
    } cases[] = {
        { "ended later, followed by the loop", true, [](QVideoDisplay*) {}, cutOff },
        { "ended later, settled", true, [](QVideoDisplay*) { EXPECT_EQ(QVideoDisplay::settleEnds(), 1); }, cutOff },
        { "destroyed", false, [](QVideoDisplay* d) { QVideoDisplay::destroy(d); }, cutOff },
        { "deleted", false, [](QVideoDisplay* d) { delete d; },
            QStringLiteral("Video display not stopped within 60000 ms on its thread, left: 0 stream sinks, 1 layers "
                           "and the renderer") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WarningLog log;
        hux.appLog = &log;
        QCoreTaskScheduler ending;
        ending.start();
        auto* shown = new QVideoDisplay(&hux, &ending, nullptr, nullptr, &widget, {});
        shown->setLayout(&layout);
        auto* layer = new RecordingLayer(shown);
        RecordingLayer::Summary summary;
        layer->summary = &summary;
        ASSERT_TRUE(shown->addLayer(layer));
        ASSERT_TRUE(shown->start());
        ThreadGate gate;
        ASSERT_TRUE(gate.close(&ending));
        QVideoDisplay::setStopWaitMsec(60000);
        if (c.queuedFirst)
            QVideoDisplay::endLater(shown);
        // The thread's end does not come while it is held: what it had queued is dropped unrun.
        EXPECT_FALSE(ending.stop(10));
        c.end(shown);
        QVideoDisplay::setStopWaitMsec(5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.lines().contains(c.said); }, 20000))
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(summary.stops, -1) << "no layer freed on the GUI thread";
        gate.release();
        EXPECT_TRUE(ending.stop());
        {
            std::lock_guard<std::mutex> lock(layer->mutex);
            EXPECT_EQ(layer->stops, 0) << "the stop never ran";
            EXPECT_FALSE(layer->offVideoThread);
        }
        // A deleted display leaves its layers to their owner; a cut-off one keeps them.
        if (c.said != cutOff) {
            layer->summary = nullptr;
            delete layer;
        }
        hux.appLog = nullptr;
    }
}

// Work the GUI thread gives a late display (whenLocked) is kept, and done on the GUI thread in the order
// given once the mutex comes; work whose owner went is dropped; work for a display that is not late is
// done at once.
TEST_F(VideoDisplayTest, WorkKeptForALateDisplayIsDoneInOrderOnceTheMutexComes)
{
    RecordingLayer* layer = makeDisplay();
    ASSERT_TRUE(display->start());
    QVideoDisplay::setGuiLockWaitMsec(20);
    QStringList done;
    {
        MutexHolder tick(display->mutex());
        auto* gone = new QObject;
        display->whenLocked(layer, [&] { done << "first"; });
        display->whenLocked(gone, [&] { done << "of an owner that went"; });
        delete gone;
        display->whenLocked(layer, [&] {
            EXPECT_TRUE(display->isGuiThread());
            done << "second";
        });
        EXPECT_TRUE(done.isEmpty());
        EXPECT_FALSE(tick.release());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() >= 2; }, 10000));
    EXPECT_EQ(done, (QStringList { "first", "second" }));
    display->whenLocked(layer, [&] { done << "at once"; });
    EXPECT_EQ(done.last(), QStringLiteral("at once"));
    QVideoDisplay::setGuiLockWaitMsec(0);
}

TEST_F(VideoDisplayTest, ArchiveModeAndTheFittedPicture)
{
    QVideoChannel* archive = channel(QStringLiteral("video..arch..2..hux..0"), 3);
    layout.size = QSize(1, 1);
    layout.cells = { { QRect(0, 0, 1, 1), QStringLiteral("video..live..0..hux..0"), 0, {} } };
    display = std::make_unique<QVideoDisplay>(&hux, &thread, nullptr, nullptr, &widget,
                                              QContextData { { QStringLiteral("archmode"), 1 },
                                                             { QStringLiteral("archnum"), 2 } });
    display->setLayout(&layout);
    display->setKeepAspectRatio(true);
    auto* layer = new RecordingLayer(display.get());
    display->addLayer(layer);
    display->setSize(QSize(402, 402), 1);
    ASSERT_TRUE(display->start());
    ASSERT_TRUE(layer->waitFor([&] { return layer->resizes >= 1; }));
    EXPECT_EQ(display->areaName(0), QStringLiteral("video..arch..2..hux..0"));
    EXPECT_TRUE(display->isArchive(0));
    EXPECT_FALSE(archive->stream(2)->hasRawConsumers()) << "archive channels get no fallback";
    send(archive, 0, 3);
    ASSERT_TRUE(layer->waitFor([&] { return !layer->frames.empty(); }));
    QMutexLocker lock(display->mutex());
    EXPECT_EQ(display->areaRect(0), QRect(1, 1, 400, 400));
    EXPECT_EQ(display->videoRect(0).size(), QSize(400, 225));
    EXPECT_EQ(display->videoRect(0).center(), display->areaRect(0).center());
}

// A status text reaches the layers only from the stream the area shows: while the fallback (stream 2)
// feeds a live area, the chosen stream's last frame handed over at a rebuild is shown when it is a
// picture, but its text would put that stream's status over the fallback's pictures (and make the
// camera layer drop them).
TEST_F(VideoDisplayTest, OnlyTheShownStreamsTextsReachTheLayers)
{
    struct Case
    {
        const char* what;
        int streams;
        bool lastIsText;
        std::vector<std::pair<int, int>> atRebuild;
    };
    const std::vector<Case> cases {
        { "fallback, the chosen stream's last frame a text", 3, true, {} },
        { "fallback, the chosen stream's last frame a picture", 3, false, { { 0, 50 } } },
        // The helper waits on stream 2 of a one-stream camera too, which never sends: stream 0 is still the
        // one shown.
        { "a one-stream camera's text", 1, true, { { 0, 50 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("video..live..0..hux..%1").arg(int(&c - cases.data()));
        QVideoChannel* camera = channel(name, c.streams);
        if (c.lastIsText)
            sendText(camera, 0, 50);
        else
            send(camera, 0, 50);
        layout.size = QSize(1, 1);
        layout.cells = { { QRect(0, 0, 1, 1), name, 0, {} } };
        RecordingLayer* layer = makeDisplay();
        ASSERT_TRUE(display->start());
        ASSERT_TRUE(layer->waitFor([&] { return layer->renders >= 2; }));
        {
            std::lock_guard<std::mutex> lock(layer->mutex);
            EXPECT_EQ(layer->frames, c.atRebuild);
        }
        std::vector<std::pair<int, int>> expected = c.atRebuild;
        const auto deliver = [&](std::initializer_list<std::pair<int, int>> more) {
            expected.insert(expected.end(), more);
            return layer->waitFor([&] { return layer->frames.size() >= expected.size(); });
        };
        if (c.streams == 3) {
            // The fallback's own pictures and texts are the area's until stream 0's first picture; from
            // then on stream 0's texts are.
            send(camera, 2, 60);
            sendText(camera, 2, 61);
            ASSERT_TRUE(deliver({ { 0, 60 }, { 0, 61 } }));
            sendText(camera, 0, 62); // the helper keeps it back while the fallback feeds the area
            send(camera, 0, 70);
            ASSERT_TRUE(deliver({ { 0, 70 } }));
            sendText(camera, 0, 71);
            sendText(camera, 2, 72); // the fallback has ended
            ASSERT_TRUE(deliver({ { 0, 71 } }));
        }
        const int rendered = layer->renders;
        ASSERT_TRUE(layer->waitFor([&] { return layer->renders >= rendered + 2; }));
        {
            std::lock_guard<std::mutex> lock(layer->mutex);
            EXPECT_EQ(layer->frames, expected);
        }
        display.reset();
    }
}

// Sixteen areas fed pictures while every tick overruns its slot (the injected clock moves 40 ms a
// reading, so the next tick is always due): each area's pictures are all handed to the layers, in
// order; the ticks do not starve the frame tasks.
TEST_F(VideoDisplayTest, EveryAreaGetsEveryPictureWhileTheTicksOverrun)
{
    constexpr int Areas = 16, Pictures = 5;
    layout.size = QSize(4, 4);
    layout.cells.clear();
    std::vector<QVideoChannel*> cameras;
    for (int i = 0; i < Areas; ++i) {
        const QString name = QStringLiteral("video..live..0..hux..%1").arg(i);
        cameras.push_back(channel(name, 1));
        layout.cells.append({ QRect(i % 4, i / 4, 1, 1), name, 0, {} });
    }
    RecordingLayer* layer = makeDisplay();
    std::atomic<qint64> clock { 1000 };
    display->setClock([&] { return clock += 40; });
    ASSERT_TRUE(display->start());
    ASSERT_TRUE(layer->waitFor([&] { return layer->renders >= 2; }));
    for (int p = 0; p < Pictures; ++p)
        for (int i = 0; i < Areas; ++i)
            send(cameras[size_t(i)], 0, 100 * i + p);
    ASSERT_TRUE(layer->waitFor([&] { return int(layer->frames.size()) >= Areas * Pictures; }));
    EXPECT_EQ(display->framesPerArea(), QVector<int>(Areas, Pictures));
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        for (int i = 0; i < Areas; ++i) {
            std::vector<int> times;
            for (const auto& f : layer->frames)
                if (f.first == i)
                    times.push_back(f.second);
            EXPECT_EQ(times, (std::vector<int> { 100 * i, 100 * i + 1, 100 * i + 2, 100 * i + 3, 100 * i + 4 }))
                << "area " << i;
        }
    }
    display.reset(); // before the clock it reads goes
}

// A tick draws (renders its layers) only when something changed: a picture, an event, a resize, a
// rebuild, a mode change or a layer that still animates. The clock moves one slot a reading, so
// every tick is due at once and the animations advance one slot a tick.
TEST_F(VideoDisplayTest, ATickDrawsOnlyWhenSomethingChanged)
{
    const QString name = QStringLiteral("video..live..0..hux..0");
    QVideoChannel* camera = channel(name, 1);
    layout.size = QSize(2, 1);
    layout.cells = { { QRect(0, 0, 1, 1), name, 0, {} }, { QRect(1, 0, 1, 1), QStringLiteral("emap.floor"), 0, {} } };
    RecordingLayer* layer = makeDisplay();
    layer->redraw = false;
    std::atomic<qint64> clock { 1000 };
    display->setClock([&] { return clock += 17; });
    // Renders and asks read together (a tick asks, then renders).
    const auto counts = [&] {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return std::make_pair(layer->renders, layer->asks);
    };
    // Waits for ten ticks in a row that drew nothing; the renders up to then.
    const auto settle = [&] {
        for (int tries = 0; tries < 100; ++tries) {
            const auto before = counts();
            if (!layer->waitFor([&] { return layer->asks >= before.second + 10; }))
                break;
            if (counts().first == before.first)
                return before.first;
        }
        ADD_FAILURE() << "the display kept drawing";
        return -1;
    };
    ASSERT_TRUE(display->start());
    // The areas fade in over 30 ticks after the rebuild (the first advance of the clock may pass two
    // slots): drawn on every tick, then no more.
    const int faded = settle();
    EXPECT_GE(faded, 28);
    EXPECT_EQ(display->areaOpacity(0), 1.0);
    {
        // The last scene drawn shows the fade's end, not its step before.
        std::lock_guard<std::mutex> lock(layer->mutex);
        EXPECT_EQ(layer->lastOpacity, 1.0);
    }
    EXPECT_EQ(display->framesDrawn(), faded);
    EXPECT_GT(display->ticks(), faded + 9);

    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes {
        { "a picture", [&] { send(camera, 0, 5); } },
        { "an event for the layers", [&] {
             QEvent e(QEvent::MouseMove);
             display->handleEvent(&e);
         } },
        { "a context menu", [&] { display->actions(QPoint(10, 10), 0); } },
        { "a resize", [&] { display->setSize(QSize(301, 101), 1); } },
        { "the input context", [&] { display->onInputContextChanged(InputContextZoom); } },
        { "the administrator's login", [&] { display->onAdminMode(true); } },
        { "the aspect ratio", [&] { display->setKeepAspectRatio(true); } },
        { "a change only the caller knows of", [&] { display->update(); } },
        { "a layout change", [&] { layout.setView(1, QStringLiteral("emap.hall")); } },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = settle();
        c.make();
        EXPECT_TRUE(layer->waitFor([&] { return layer->renders > before; }));
        settle();
    }

    // A layer that animates is drawn on every tick.
    {
        std::lock_guard<std::mutex> lock(layer->mutex);
        layer->redraw = true;
    }
    const auto before = counts();
    ASSERT_TRUE(layer->waitFor([&] { return layer->asks >= before.second + 20; }));
    const auto after = counts();
    EXPECT_GE(after.first - before.first, after.second - before.second - 1);
    display.reset(); // before the clock it reads goes
}

// A view with nothing new draws nothing: a 25 fps camera costs one scene a picture (no second scene
// after each), a status text repeated by a camera that cannot be reached costs none, nor do the
// steps it tells within a moment when the last one is the text shown, and a stream
// flag its producer sets (an RTSP session's "streaming") does not count as the fallback, whose wait
// bar would animate on every tick. The clock moves one slot a reading, so every tick is due at once.
TEST_F(VideoDisplayTest, ANewSceneOnlyForSomethingNew)
{
    const QString name = QStringLiteral("video..live..0..hux..0");
    QVideoChannel* camera = channel(name, 3);
    layout.size = QSize(1, 1);
    layout.cells = { { QRect(0, 0, 1, 1), name, 0, {} } };
    RecordingLayer* layer = makeDisplay();
    layer->redraw = false;
    std::atomic<qint64> clock { 1000 };
    std::atomic<bool> frozen { false };
    display->setClock([&] { return frozen ? clock.load() : clock += 17; });
    const auto renders = [&] {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return layer->renders;
    };
    // Twenty ticks that drew nothing; the renders until then.
    const auto settle = [&] {
        for (int tries = 0; tries < 100; ++tries) {
            const int drawn = renders();
            const int from = display->ticks();
            if (!layer->waitFor([&] { return display->ticks() >= from + 20; }))
                break;
            if (renders() == drawn)
                return drawn;
        }
        ADD_FAILURE() << "the display kept drawing";
        return -1;
    };
    const auto status = [&](const QString& text) {
        QIfPtr<QMediaFrame> frame(new QMediaFrame(nullptr, 1024));
        frame->meta()->setCodec(IfFrame::VideoText);
        const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), int((text.size() + 1) * 2));
        std::memcpy(frame->data(), bytes.constData(), size_t(bytes.size()));
        frame->setSize(bytes.size());
        camera->sendRawFrame(0, frame.get());
    };
    const auto handed = [&] {
        std::lock_guard<std::mutex> lock(layer->mutex);
        return int(layer->frames.size());
    };
    ASSERT_TRUE(display->start());
    settle();
    EXPECT_TRUE(display->isFallbackStream(0)) << "stream 2 feeds the area until stream 0's first picture";
    send(camera, 0, 99);
    ASSERT_TRUE(layer->waitFor([&] { return !layer->frames.empty(); }));
    settle();
    EXPECT_FALSE(display->isFallbackStream(0));

    // Pictures one at a time: one scene each.
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        const int before = settle();
        const int got = handed();
        send(camera, 0, 100 + p);
        ASSERT_TRUE(layer->waitFor([&] { return int(layer->frames.size()) > got; }));
        EXPECT_EQ(settle(), before + 1);
    }
    // The producer's own flag on the chosen stream.
    camera->setStreamState(0, true);
    settle();
    EXPECT_FALSE(display->isFallbackStream(0)) << "an RTSP session streaming is no fallback";

    // A status: drawn once; the same again neither reaches the layers nor draws; another one does.
    int before = settle();
    int got = handed();
    status(QStringLiteral("Connection refused"));
    ASSERT_TRUE(layer->waitFor([&] { return int(layer->frames.size()) > got; }));
    EXPECT_EQ(settle(), before + 1);
    got = handed();
    for (int i = 0; i < 3; ++i)
        status(QStringLiteral("Connection refused"));
    before = settle();
    EXPECT_EQ(settle(), before);
    EXPECT_EQ(handed(), got) << "a repeated status reached the layers";
    // A camera failing and starting again tells its steps at once: only the one that stands is
    // drawn, here the one already shown.
    frozen = true;
    const int from = display->ticks();
    for (const char* step : { "Session inactive. Restarting...", "Starting network session...", "Connection refused" })
        status(QString::fromLatin1(step));
    ASSERT_TRUE(layer->waitFor([&] { return display->ticks() >= from + 5; }));
    frozen = false;
    EXPECT_EQ(settle(), before);
    EXPECT_EQ(handed(), got) << "a status that did not stand reached the layers";
    status(QStringLiteral("Starting the camera ..."));
    ASSERT_TRUE(layer->waitFor([&] { return int(layer->frames.size()) > got; }));
    EXPECT_EQ(settle(), before + 1);
    // A picture, then the first status again: shown again.
    got = handed();
    send(camera, 0, 200);
    status(QStringLiteral("Connection refused"));
    EXPECT_TRUE(layer->waitFor([&] { return int(layer->frames.size()) >= got + 2; }));
    display.reset(); // before the clock it reads goes
}

} // namespace

// The layers read the input context from the display, which follows the root's context service.
TEST_F(VideoDisplayTest, FollowsTheInputContext)
{
    QInputDeviceContext input(&hux);
    hux.inputContext = &input;
    input.setContext(InputContextZoom);
    makeDisplay();
    EXPECT_EQ(display->inputContext(), int(InputContextZoom));
    input.setContext(InputContextPtz);
    EXPECT_EQ(display->inputContext(), int(InputContextPtz));
    input.setContext(InputContextDefault);
    EXPECT_EQ(display->inputContext(), int(InputContextDefault));
    display.reset();
    hux.inputContext = nullptr;
}
