#include "video/qvideodisplay.h"

#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "interfaces/inputdevicecontextinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "tasks/qcorefunction.h"
#include "tasks/qcoretask.h"
#include "tasks/qthreadjoin.h"
#include "video/qvideodisplayfactory.h"
#include "video/renderer/qvideorenderergl.h"
#include "interfaces/videorendererglinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtWidgets/QAction>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

std::atomic<int> g_stopWaitMsec { 5000 };
std::atomic<int> g_guiLockWaitMsec { 500 };
std::atomic<int> g_lateMsec { 1000 };

qint64 steadyMsec()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// GUI thread: the displays whose start, end or kept work the GUI thread's loop follows, and the timer
// that does it while there are any.
QList<QVideoDisplay*> g_followed;
QPointer<QTimer> g_followTimer;
constexpr int FollowIntervalMsec = 20;

// The displays left whole to a held video thread, until that thread frees them or the end cuts them
// off; those cut off are kept (never freed: their thread may still hold them).
QMutex g_leftMutex;
QList<QVideoDisplay*> g_left;
QList<QVideoDisplay*>* const g_cutOff = new QList<QVideoDisplay*>;

} // namespace

// The display's start or stop on the video thread, which the GUI thread may give up on: once given
// up, the call touches nothing of the display.
class QVideoDisplayThreadCall : public QCoreFunctionTaskBase<bool>
{
public:
    explicit QVideoDisplayThreadCall(std::function<bool()> stop)
        : m_stop(std::move(stop))
    {
    }
    // False when the routine has begun already.
    bool abandon()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_begun)
            return false;
        m_abandoned = true;
        return true;
    }

protected:
    bool call() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_abandoned)
                return false;
            m_begun = true;
        }
        return m_stop();
    }

private:
    std::function<bool()> m_stop;
    std::mutex m_mutex;
    bool m_begun = false;
    bool m_abandoned = false;
};

// Everything the display's thread runs of the display comes in here: its tick, its start and stop,
// its streams' pictures and states. The destructor of a display whose thread is late shuts it and
// waits for the one inside; what the thread runs afterwards (a picture queued meanwhile, a tick due)
// touches only the gate, which the tasks and stream sinks that point at it keep.
// The layers' own work on the thread (their callbacks, the tasks they post or schedule) comes in
// here too: they are given the gate as their thread.
class QVideoDisplayGate : public QVideoChannelHelperObserver,
                          public IfTaskScheduler,
                          public std::enable_shared_from_this<QVideoDisplayGate>
{
public:
    QVideoDisplayGate(QVideoDisplay* display, IfTaskScheduler* thread)
        : m_display(display)
        , m_thread(thread)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskScheduler, IfUnknownInterface>(static_cast<IfTaskScheduler*>(this), iid, out);
    }
    bool isConcurrent() const override { return m_thread && m_thread->isConcurrent(); }
    bool invoke(IfTask* task) override { return task && m_thread && m_thread->invoke(gated(task).get()); }
    bool queue(IfTask* task) override { return task && m_thread && m_thread->queue(gated(task).get()); }
    bool schedule(qint64 afterMsec, IfTask* task) override
    {
        return task && m_thread && m_thread->schedule(afterMsec, gated(task).get());
    }
    // False once shut; otherwise the caller is inside until leave. Entries nest (a tick's own work).
    bool enter()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shut)
            return false;
        ++m_inside;
        return true;
    }
    void leave()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_inside == 0)
            m_left.notify_all();
    }
    // No entry from now on.
    void shut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shut = true;
    }
    // True once nothing is inside, within msec.
    bool leftWithin(int msec)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_left.wait_for(lock, std::chrono::milliseconds(qMax(0, msec)), [this] { return m_inside == 0; });
    }
    template <class F> bool run(F work)
    {
        if (!enter())
            return false;
        work(m_display);
        leave();
        return true;
    }
    void tick()
    {
        run([](QVideoDisplay* d) { d->tick(); });
    }
    void onStreamState(qint64 area)
    {
        run([area](QVideoDisplay* d) { d->onStreamState(area); });
    }
    void onVideoFrame(IfFrame* frame, int stream, int area) override
    {
        run([&](QVideoDisplay* d) { d->onVideoFrame(frame, stream, area); });
    }

private:
    // A layer's task, run only through the gate; one the gate refuses, or its queue drops, is told it
    // was dropped (its waiter gives up).
    class Task : public QRefCounted<IfTaskDropAware>
    {
    public:
        Task(std::shared_ptr<QVideoDisplayGate> gate, IfTask* task)
            : m_gate(std::move(gate))
            , m_task(task)
        {
        }
        bool queryInterface(const QGuid& iid, void** out) override
        {
            if (!qLookupInterface<IfTaskDropAware, IfTaskCancellable, IfUnknownObject>(this, iid, out))
                return false;
            addRef();
            return true;
        }
        void run() override
        {
            if (!m_gate->enter()) {
                dropped();
                return;
            }
            m_task->run();
            m_gate->leave();
        }
        bool cancel() override
        {
            auto* cancellable = dynamic_cast<IfTaskCancellable*>(m_task.get());
            return cancellable && cancellable->cancel();
        }
        void dropped() override
        {
            if (auto* aware = dynamic_cast<IfTaskDropAware*>(m_task.get()))
                aware->dropped();
        }

    private:
        const std::shared_ptr<QVideoDisplayGate> m_gate;
        const QIfPtr<IfTask> m_task;
    };
    QIfPtr<IfTask> gated(IfTask* task) { return QIfPtr<IfTask>(new Task(shared_from_this(), task)); }

    QVideoDisplay* const m_display;
    IfTaskScheduler* const m_thread;
    std::mutex m_mutex;
    std::condition_variable m_left;
    int m_inside = 0;
    bool m_shut = false;
};

namespace {

// A left layer's hold on the gate it was given as its thread, for as long as the layer lives.
class QVideoDisplayGateKeeper : public QObject
{
public:
    QVideoDisplayGateKeeper(std::shared_ptr<QVideoDisplayGate> gate, QObject* layer)
        : QObject(layer)
        , m_gate(std::move(gate))
    {
    }

private:
    const std::shared_ptr<QVideoDisplayGate> m_gate;
};

} // namespace

void QVideoDisplay::setStopWaitMsec(int msec) { g_stopWaitMsec.store(msec > 0 ? msec : 5000); }

void QVideoDisplay::setGuiLockWaitMsec(int msec) { g_guiLockWaitMsec.store(msec > 0 ? msec : 500); }

void QVideoDisplay::setLateMsec(int msec) { g_lateMsec.store(msec > 0 ? msec : 1000); }

QVideoDisplay::QVideoDisplay(HuxInterface* app, IfTaskScheduler* thread, VideoRendererInterface* renderer,
                             GridLayoutSettingsInterfaceEx* settings, QWidget* widget, const QContextData& context)
    : m_app(app)
    , m_gate(std::make_shared<QVideoDisplayGate>(this, thread))
    , m_widget(widget)
    , m_facts(std::make_shared<Facts>())
    , m_guiThread(QThread::currentThread())
    , m_context(context)
    , m_thread(thread)
    , m_renderer(renderer)
    , m_glRenderer(dynamic_cast<VideoRendererGlInterface*>(renderer))
    , m_publisher(dynamic_cast<QVideoRendererGl*>(renderer))
    , m_settings(settings)
    , m_clock(app && app->cmdLine()
                  ? app->cmdLine()->value(QStringLiteral("refreshInterval"), QVideoDisplayClock::DefaultInterval).toInt()
                  : QVideoDisplayClock::DefaultInterval)
{
    if (widget)
        m_background = widget->palette().color(widget->backgroundRole());
    for (QObject* source : guiSources())
        connectGuiSource(source);
    if (m_app && m_app->video())
        m_keepAspectRatio = m_app->video()->keepAspectRatio();
    if (m_app && m_app->admin())
        m_adminMode = m_app->admin()->isLoggedIn();
    if (m_app && m_app->input())
        m_inputContext = int(m_app->input()->context());
    if (m_app && m_app->cmdLine()) {
        m_stallFile = m_app->cmdLine()->value(QStringLiteral("debug.video.stallFile")).toString();
        m_stallMsec = qBound(0, m_app->cmdLine()->value(QStringLiteral("debug.video.stallMsec"), 0).toInt(), 600000);
        m_stallLocked = m_app->cmdLine()->value(QStringLiteral("debug.video.stallLocked"), false).toBool();
    }
    if (m_thread) {
        m_callbacks = std::make_unique<QCoreCallback>(m_thread);
        m_tickTask = std::make_unique<QCoreTask>(m_thread);
        m_tickTask->set(m_gate.get(), &QVideoDisplayGate::tick);
    }
    m_now = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QList<QObject*> QVideoDisplay::guiSources() const
{
    QList<QObject*> sources;
    if (m_app && m_app->video())
        sources << dynamic_cast<QVideoDisplayFactory*>(m_app->video());
    if (m_app && m_app->admin())
        sources << dynamic_cast<QObject*>(m_app->admin());
    if (m_app && m_app->input())
        sources << dynamic_cast<QObject*>(m_app->input());
    if (m_layout)
        sources << m_layout->signalSource();
    sources.removeAll(nullptr);
    return sources;
}

void QVideoDisplay::connectGuiSource(QObject* source)
{
    if (auto* factory = qobject_cast<QVideoDisplayFactory*>(source))
        connect(factory, &QVideoDisplayFactory::aspectRatioChanged, this, &QVideoDisplay::setKeepAspectRatio);
    else if (m_app && source == dynamic_cast<QObject*>(m_app->admin()))
        connect(source, SIGNAL(loginChanged(bool)), this, SLOT(onAdminMode(bool)), Qt::DirectConnection);
    else if (m_app && source == dynamic_cast<QObject*>(m_app->input()))
        connect(source, SIGNAL(contextChanged(InputContext)), this, SLOT(onInputContextChanged(InputContext)),
                Qt::DirectConnection);
}

bool QVideoDisplay::queueStop()
{
    // Never started, or a start given up before it began: nothing to stop.
    if (!m_thread || !m_startTask || m_startTask->abandon() || m_stopped.load())
        return true;
    if (!m_stopTask) {
        m_stopTask = QIfPtr<QVideoDisplayThreadCall>(new QVideoDisplayThreadCall(
            [gate = m_gate] { return gate->run([](QVideoDisplay* d) { d->stopRoutine(); }); }));
        // A thread that takes no more tasks ends: the stop it refused never runs, as one it dropped.
        if (!m_thread->invoke(m_stopTask.get()))
            m_stopRefused = true;
    }
    return stopDone();
}

bool QVideoDisplay::stopDone() const
{
    // Only a stop that ran: one its thread's queue dropped unrun stopped nothing, and that thread
    // may still be inside the display's work.
    return !m_stopTask || (!m_stopRefused && m_stopTask->wait(0, false));
}

bool QVideoDisplay::stopDropped() const
{
    if (!m_stopTask || m_stopRefused)
        return bool(m_stopTask);
    bool late = false;
    return !m_stopTask->wait(0, false, &late) && !late;
}

bool QVideoDisplay::stopOnThread()
{
    if (queueStop())
        return true;
    if (m_stopRefused)
        return false;
    return m_stopTask->wait(quint32(g_stopWaitMsec.load()), false);
}

void QVideoDisplay::cutOffDropped()
{
    // Nothing will stop the display nor free it on its thread, which may still be inside its work (a
    // GL call, a picture's upload): it does nothing more and is kept, as the end cuts off those left.
    if (m_app && m_app->log())
        m_app->log()->warning(
            QStringLiteral("Video display's stop dropped by its ending thread, cut off: %1 stream sinks, %2 layers "
                           "and the renderer kept")
                .arg(sinkCount())
                .arg(m_layers.size()),
            QStringLiteral("Video"));
    disconnectGuiSources();
    m_guiWork.clear();
    m_left = true;
    m_cutOff = true;
    QMutexLocker lock(&g_leftMutex);
    *g_cutOff += this;
}

void QVideoDisplay::leaveOrCutOff()
{
    if (stopDropped())
        cutOffDropped();
    else
        leaveToThread();
}

void QVideoDisplay::disconnectGuiSources()
{
    for (QObject* source : guiSources())
        QObject::disconnect(source, nullptr, this, nullptr);
}

void QVideoDisplay::endLater(QVideoDisplay* display)
{
    if (!display)
        return;
    Q_ASSERTL(QThread::currentThread() == display->thread());
    // The layers' kept work was for a display that goes.
    display->m_guiWork.clear();
    display->m_startGivenAt = -1;
    if (display->queueStop()) {
        g_followed.removeAll(display);
        delete display;
        return;
    }
    display->disconnectGuiSources();
    display->m_endingSince = steadyMsec();
    followLater(display);
}

void QVideoDisplay::followLater(QVideoDisplay* display)
{
    if (!g_followed.contains(display))
        g_followed.append(display);
    if (!g_followTimer) {
        g_followTimer = new QTimer(QCoreApplication::instance());
        g_followTimer->setInterval(FollowIntervalMsec);
        QObject::connect(g_followTimer.data(), &QTimer::timeout, &QVideoDisplay::followAll);
    }
    if (!g_followTimer->isActive())
        g_followTimer->start();
}

int QVideoDisplay::settleEnds(const QWidget* owner)
{
    QList<QVideoDisplay*> ending;
    for (QVideoDisplay* display : qAsConst(g_followed))
        if (display->m_endingSince >= 0 && (!owner || display->m_widget == owner))
            ending << display;
    // One bound for all of them: their threads run their stops side by side.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_stopWaitMsec.load());
    int left = 0;
    for (QVideoDisplay* display : ending) {
        g_followed.removeAll(display);
        display->m_endingSince = -1;
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (display->stopDone()
            || (!display->stopDropped()
                && display->m_stopTask->wait(quint32(qMax<qint64>(0, rest.count())), false))) {
            delete display;
            continue;
        }
        ++left;
        display->leaveOrCutOff();
    }
    return left;
}

void QVideoDisplay::followAll()
{
    // A display's follow may delete it or leave it to its thread: each is taken out first.
    const QList<QVideoDisplay*> displays = g_followed;
    for (QVideoDisplay* display : displays) {
        if (!g_followed.contains(display) || display->follow())
            continue;
        g_followed.removeAll(display);
        if (display->m_endingSince >= 0) {
            display->m_endingSince = -1;
            if (display->stopDone())
                delete display;
            else
                display->leaveOrCutOff();
        }
    }
    if (g_followed.isEmpty() && g_followTimer)
        g_followTimer->stop();
}

bool QVideoDisplay::follow()
{
    const qint64 now = steadyMsec();
    if (m_endingSince >= 0)
        return !stopDone() && !stopDropped() && now - m_endingSince < g_stopWaitMsec.load();
    if (m_startGivenAt >= 0) {
        bool late = false;
        m_startTask->wait(0, false, &late);
        if (!late) {
            m_startGivenAt = -1;
        } else if (now - m_startGivenAt >= g_stopWaitMsec.load()) {
            m_startGivenAt = -1;
            // A held thread starts the display once it runs again (the GUI does not wait for it).
            if (m_app && m_app->log())
                m_app->log()->warning(
                    QStringLiteral("Video display not started within %1 ms on its thread, it starts there later")
                        .arg(g_stopWaitMsec.load()),
                    QStringLiteral("Video"));
        }
    }
    runGuiWork();
    return m_startGivenAt >= 0 || !m_guiWork.empty();
}

void QVideoDisplay::runGuiWork()
{
    if (m_guiWork.empty() || !lockFromGui())
        return;
    // Work done now may keep more (it comes after the rest, in order).
    while (!m_guiWork.empty()) {
        GuiWork work = std::move(m_guiWork.front());
        m_guiWork.pop_front();
        if (work.owner)
            work.work();
    }
    m_mutex.unlock();
}

bool QVideoDisplay::lockFromGui() const
{
    if (isVideoThread()) {
        m_mutex.lock();
        return true;
    }
    // Still late (no tick since the last wait ran out): given up at once.
    const int ticks = m_ticks.load();
    if (m_mutex.tryLock(m_lateAtTick.load() == ticks ? 0 : g_guiLockWaitMsec.load()))
        return true;
    m_lateAtTick = ticks;
    return false;
}

void QVideoDisplay::whenLocked(QObject* owner, std::function<void()> work)
{
    if (!work)
        return;
    if (isVideoThread()) {
        QMutexLocker lock(&m_mutex);
        work();
        return;
    }
    // A display that ends, or is left to its thread, follows nothing more.
    if (m_endingSince >= 0 || m_left.load())
        return;
    if (m_guiWork.empty() && lockFromGui()) {
        work();
        m_mutex.unlock();
        return;
    }
    m_guiWork.push_back({ QPointer<QObject>(owner), std::move(work) });
    followLater(this);
}

bool QVideoDisplay::isLate() const
{
    const qint64 at = m_aliveAt.load();
    return at >= 0 && steadyMsec() - at > g_lateMsec.load();
}

int QVideoDisplay::sinkCount() const
{
    return int(std::count_if(m_areas.cbegin(), m_areas.cend(), [](const auto& area) { return bool(area->helper); }));
}

void QVideoDisplay::destroy(QVideoDisplay* display)
{
    if (!display)
        return;
    Q_ASSERTL(QThread::currentThread() == display->thread());
    g_followed.removeAll(display);
    display->m_guiWork.clear();
    display->m_startGivenAt = -1;
    if (display->stopOnThread()) {
        delete display;
        return;
    }
    display->leaveOrCutOff();
}

void QVideoDisplay::leaveToThread()
{
    // The thread may sit anywhere in the display's work (a GL call, a picture's upload): the display
    // stays whole for it, its stop still queued, and that thread frees it after the stop. Nothing the
    // thread owns (the layers' textures, the renderer's context, the stream sinks) is touched here.
    QThread* videoThread = m_videoThreadId.load();
    if (!videoThread)
        videoThread = dynamic_cast<QThread*>(m_thread);
    if (m_app && m_app->log())
        m_app->log()->warning(
            QStringLiteral("Video display not stopped within %1 ms on its thread, left to it: %2 stream sinks, %3 layers "
                           "and the renderer, freed there after its stop")
                .arg(g_stopWaitMsec.load())
                .arg(sinkCount())
                .arg(m_layers.size()),
            QStringLiteral("Video"));
    disconnectGuiSources();
    m_guiWork.clear();
    // A layout the display does not keep goes with the owner.
    m_left = true;
    if (videoThread)
        moveToThread(videoThread);
    {
        QMutexLocker lock(&g_leftMutex);
        g_left.append(this);
    }
    QIfPtr<QCoreTaskMethod<QVideoDisplay>> free(new QCoreTaskMethod<QVideoDisplay>(this, &QVideoDisplay::freeLeft));
    if (!m_thread->queue(free.get())) {
        // A thread that stops takes no more tasks: the display stays left until the end cuts it off.
        if (m_app && m_app->log())
            m_app->log()->warning(QStringLiteral("Video display left to a stopping thread, not freed"),
                                  QStringLiteral("Video"));
    }
}

namespace {

// Stream sinks left to their thread: each lets its stream go as it is freed, on the thread, or where a
// stopped thread's queue drops the task that holds them.
struct QVideoDisplayLeftSinks
{
    ~QVideoDisplayLeftSinks()
    {
        for (auto& helper : helpers) {
            const int stream = helper->stream();
            IfVideoChannel* channel = helper->channel();
            if (channel && stream >= 0 && stream < VIDEO_CHANNEL_STREAM_MAX)
                if (IfVideoStream* s = channel->stream(stream))
                    s->rawRelease(helper.get());
            helper.reset();
        }
    }
    std::vector<std::unique_ptr<QVideoChannelHelper>> helpers;
    std::shared_ptr<QVideoDisplayGate> gate;
};

} // namespace

void QVideoDisplay::leaveSinksToThread()
{
    // The sinks are the thread's own (their callbacks run there, their queued pictures wait for it):
    // it lets the streams go and frees them once it runs again, and with them the gate they and the
    // tick point at. Queued even with none: a run of the tick between its cancel check and the gate
    // reads the gate still, and the thread takes this task only after it.
    if (!m_thread)
        return;
    auto left = std::make_shared<QVideoDisplayLeftSinks>();
    left->gate = m_gate;
    for (auto& area : m_areas)
        if (area->helper)
            left->helpers.push_back(std::move(area->helper));
    QIfPtr<QVideoDisplayThreadCall> free(new QVideoDisplayThreadCall([left]() mutable {
        left.reset();
        return true;
    }));
    m_thread->queue(free.get());
}

void QVideoDisplay::freeLeft()
{
    // Queued behind the stop of a display left to its video thread: frees it there, unless the end
    // cut it off first.
    {
        QMutexLocker lock(&g_leftMutex);
        if (!g_left.removeOne(this))
            return;
    }
    delete this;
}

int QVideoDisplay::cutOffLeftDisplays()
{
    // The ends still followed are settled first: a display whose stop has not run by then is left
    // to its thread, and cut off with the others.
    settleEnds();
    QList<QVideoDisplay*> left;
    {
        QMutexLocker lock(&g_leftMutex);
        left.swap(g_left);
        *g_cutOff += left;
    }
    for (QVideoDisplay* display : left) {
        display->m_cutOff = true;
        // A stop not begun never runs now; one under way is short once its thread runs, and is waited
        // for within the stop wait at most.
        if (display->m_stopTask && !display->m_stopTask->abandon()) {
            bool late = false;
            display->m_stopTask->wait(quint32(g_stopWaitMsec.load()), false, &late);
            if (late && display->m_app && display->m_app->log())
                display->m_app->log()->warning(
                    QStringLiteral("Video display left in its stop on a held thread at the end"), QStringLiteral("Video"));
        }
    }
    return left.size();
}

QVideoDisplay::~QVideoDisplay()
{
    Q_ASSERTL(QThread::currentThread() == thread());
    // A display left to its thread is freed there, and was taken out of the GUI thread's list before.
    if (QThread::currentThread() == m_guiThread)
        g_followed.removeAll(this);
    if (!stopOnThread()) {
        // Deleted directly on a held thread (the owner did not leave it to the thread with destroy):
        // the stop never runs, and what that thread owns is left, not freed here.
        const bool abandoned = m_stopTask->abandon();
        bool late = !abandoned;
        if (!abandoned)
            m_stopTask->wait(quint32(g_stopWaitMsec.load()), false, &late);
        if (late || abandoned) {
            // What the thread runs of the display from now on stops at the gate; the run inside (a
            // picture's delivery, a tick) reads the display to its end, and is waited for.
            m_gate->shut();
            if (m_app && m_app->log())
                m_app->log()->warning(
                    QStringLiteral("Video display not stopped within %1 ms on its thread, left: %2 stream sinks, %3 layers and the renderer")
                        .arg(g_stopWaitMsec.load())
                        .arg(sinkCount())
                        .arg(m_layers.size()),
                    QStringLiteral("Video"));
            m_cutOff = true;
            if (!m_gate->leftWithin(g_stopWaitMsec.load())) {
                QThread* videoThread = m_videoThreadId.load();
                if (!videoThread)
                    videoThread = dynamic_cast<QThread*>(m_thread);
                if (m_app && m_app->log())
                    m_app->log()->warning(
                        QStringLiteral("Video display's thread still inside its work %1 ms after its stop was given up")
                            .arg(g_stopWaitMsec.load()),
                        QStringLiteral("Video"));
                qthreadjoin::join(videoThread, 0, QStringLiteral("Video thread"),
                                  [] { return QStringLiteral("inside the work of a deleted video display"); });
                qthreadjoin::endIfLeft(QStringLiteral("the deletion of a video display"));
                // Back only once the thread ended, or to a test's record of the end.
                m_gate->leftWithin(g_stopWaitMsec.load());
            }
            leaveSinksToThread();
            for (VideoLayerInterface* layer : m_layers)
                if (auto* object = dynamic_cast<QObject*>(layer)) {
                    object->setParent(nullptr);
                    // The layer's work on the thread still goes through the gate: it keeps it.
                    new QVideoDisplayGateKeeper(m_gate, object);
                }
            m_layers.clear();
            m_renderer = nullptr;
            m_glRenderer = nullptr;
        }
    }
    m_tickTask.reset();
    m_callbacks.reset();
    dropAreas();
    // The layers' textures need the renderer: they go first.
    const QList<VideoLayerInterface*> layers = m_layers;
    m_layers.clear();
    for (VideoLayerInterface* layer : layers)
        delete dynamic_cast<QObject*>(layer);
    delete m_renderer;
    m_renderer = nullptr;
    m_glRenderer = nullptr;
    m_publisher = nullptr;
}

bool QVideoDisplay::addLayer(VideoLayerInterface* layer)
{
    QObject* object = dynamic_cast<QObject*>(layer);
    const bool ok = layer && object && object->parent() == nullptr;
    if (!qAssertL(ok,
                  "Q_ASSERTL(layer && dynamic_cast<QObject*>(layer)->parent()==NULL) failed at " __FILE__
                  ":" Q_ASSERTL_STR(__LINE__),
                  __FILE__, __LINE__))
        return false;
    object->setParent(this);
    m_layers.append(layer);
    return true;
}

void QVideoDisplay::setLayout(VideoDisplayLayoutInterface* layout)
{
    Q_ASSERTL(!m_started.load());
    m_layout = layout;
    if (!layout || !layout->signalSource())
        return;
    QObject* source = layout->signalSource();
    connect(source, SIGNAL(gridChanged()), this, SLOT(onGridChanged()), Qt::DirectConnection);
    connect(source, SIGNAL(viewChanged(int,QString)), this, SLOT(onViewChanged(int,QString)), Qt::DirectConnection);
    connect(source, SIGNAL(streamChanged(int,int)), this, SLOT(onStreamChanged(int,int)), Qt::DirectConnection);
    connect(source, SIGNAL(contextChanged(int)), this, SLOT(onContextChanged(int)), Qt::DirectConnection);
}

void QVideoDisplay::setLayout(std::shared_ptr<VideoDisplayLayoutInterface> layout)
{
    setLayout(layout.get());
    m_keptLayout = std::move(layout);
}

void QVideoDisplay::setKeepAspectRatio(bool keep)
{
    // Read by the next picture's fit on the video thread.
    m_keepAspectRatio = keep;
    m_changed = true;
}

qint64 QVideoDisplay::now() const
{
    return m_now ? m_now() : QDateTime::currentMSecsSinceEpoch();
}

bool QVideoDisplay::queueStart()
{
    if (!m_thread || m_startTask)
        return false;
    m_startTask = QIfPtr<QVideoDisplayThreadCall>(new QVideoDisplayThreadCall(
        [gate = m_gate] { return gate->run([](QVideoDisplay* d) { d->startRoutine(); }); }));
    // Counted from now: a thread that does not run the start is late as one that stopped ticking.
    m_aliveAt = steadyMsec();
    if (!m_thread->invoke(m_startTask.get())) {
        m_startTask.reset();
        m_aliveAt = -1;
        return false;
    }
    return true;
}

void QVideoDisplay::startLater()
{
    if (!queueStart())
        return;
    m_startGivenAt = steadyMsec();
    followLater(this);
}

bool QVideoDisplay::start()
{
    if (!queueStart())
        return false;
    bool late = false;
    const bool started = m_startTask->wait(quint32(g_stopWaitMsec.load()), false, &late);
    // A held thread starts the display once it runs again (the GUI does not wait for it).
    if (late && m_app && m_app->log())
        m_app->log()->warning(QStringLiteral("Video display not started within %1 ms on its thread, it starts there later")
                                  .arg(g_stopWaitMsec.load()),
                              QStringLiteral("Video"));
    return started;
}

bool QVideoDisplay::startRoutine()
{
    m_videoThreadId = QThread::currentThread();
    if (m_glRenderer) {
        m_glRenderer->initialize();
        // On this thread, with the renderer's context current.
        if (m_app && m_app->windows())
            m_app->windows()->setOpenGlInfo(m_context.value(QStringLiteral("winnum"), -1).toInt(),
                                            m_glRenderer->description());
        m_glRenderer->clear(m_background);
    }
    {
        QMutexLocker lock(&m_mutex);
        // The first rebuild uses the size set before the start; the first tick applies it.
        {
            std::lock_guard<std::mutex> wanted(m_factsMutex);
            m_size = m_wantedSize;
            m_devicePixelRatio = m_wantedRatio;
        }
        for (VideoLayerInterface* layer : m_layers)
            layer->start(m_gate.get());
        m_clock.start(now());
        m_rebuildPending = true;
        rebuild();
    }
    m_tickTask->invoke();
    m_started = true;
    return true;
}

bool QVideoDisplay::stopRoutine()
{
    m_started = false;
    m_stopped = true;
    m_aliveAt = -1;
    m_tickTask->cancel();
    m_callbacks->disconnectAll();
    QMutexLocker lock(&m_mutex);
    for (auto& area : m_areas) {
        if (area->helper) {
            if (IfVideoStream* s = chosenStream(*area))
                s->rawRelease(area->helper.get());
            area->helper.reset();
        }
    }
    for (VideoLayerInterface* layer : m_layers)
        layer->stop();
    if (m_glRenderer)
        m_glRenderer->release();
    return true;
}

bool QVideoDisplay::needsDrawing()
{
    bool draw = m_changed.exchange(false) || m_resizePending.load() || m_rebuildPending.load();
    for (const auto& area : m_areas)
        draw = draw || area->opacity.value() != area->opacity.target();
    // Every layer is asked: a layer may note what it saw (a rename) for its next render.
    for (VideoLayerInterface* layer : m_layers)
        draw = layer->wantsRedraw() || draw;
    return draw;
}

void QVideoDisplay::tick()
{
    if (!m_stallLocked)
        debugStall();
    // Cut off at the end (also while held just now): what the display draws with may be gone.
    if (m_cutOff.load())
        return;
    qint64 delay = 0;
    {
        QMutexLocker lock(&m_mutex);
        // Held with the mutex, as a present to an X server that does not answer holds it.
        if (m_stallLocked) {
            debugStall();
            if (m_cutOff.load())
                return;
        }
        // A tick that would draw the same picture again draws nothing: with software OpenGL every
        // scene costs passes over the whole display. The clock runs on, so animations keep their
        // pace, and the scene of the last tick that drew is still presented. That scene waits for
        // its present while the widget has not shown the one presented before: presenting would
        // replace that one unseen, and so would every scene drawn meanwhile (work a software
        // rasterizer takes from the widget's own passes). The tick then waits; what changed stays
        // noted for the next one.
        settleStatuses();
        const bool widgetBehind = m_unpresented && m_publisher && !m_publisher->isPublishedShown();
        bool draw = false;
        if (!widgetBehind) {
            // An animation read at this tick can reach its end by the next one, and then no longer
            // asks: what this tick draws would stay on the screen one step short of the end. So a
            // scene asked for is followed by one more, which shows the state it came to. A scene
            // asked for by a new picture alone needs none: nothing moves on until the next picture,
            // which draws again (a 25 fps camera would otherwise cost two scenes a picture). An
            // animation asks on the tick before too, so one ending on a picture's tick still gets it.
            const bool asked = needsDrawing();
            draw = asked || m_drawOnceMore;
            m_drawOnceMore = asked && (m_askedBefore || !m_newFrame);
            m_askedBefore = asked;
        }
        if (m_glRenderer && m_unpresented && !widgetBehind) {
            m_glRenderer->present();
            m_unpresented = false;
        }
        if (draw) {
            if (m_glRenderer)
                m_glRenderer->clear(m_background);
            if (m_resizePending.exchange(false))
                applyResize();
            // A display left to its thread no longer reads its owner's layout.
            if (m_rebuildPending.load() && !m_left.load())
                rebuild();
            for (VideoLayerInterface* layer : m_layers)
                layer->render();
            // The scene goes to the driver now, to be drawn while this thread waits for the next
            // slot, rather than only inside the next present's glFinish.
            if (m_publisher)
                m_publisher->flush();
            else if (QOpenGLContext* gl = m_glRenderer ? m_glRenderer->context() : nullptr)
                if (QOpenGLContext::currentContext() == gl)
                    gl->functions()->glFlush();
            m_unpresented = true;
            m_newFrame = false;
            ++m_framesDrawn;
        }
        ++m_ticks;
        delay = m_clock.advance(now());
    }
    m_aliveAt = steadyMsec();
    // The tick task was re-bound (cancelled) by a stop in between: the schedule does nothing.
    m_tickTask->schedule(delay);
}

void QVideoDisplay::debugStall()
{
    // A debug option holds this display's video thread once each time the file appears (outside the
    // display mutex, as a slow driver or X server would between scenes, or with it held when
    // "debug.video.stallLocked" is set, as a present to a frozen X server would), so that the GUI's
    // waits on that thread can be tried on the real program.
    if (m_stallFile.isEmpty() || m_stallMsec <= 0 || !QFile::remove(m_stallFile))
        return;
    if (m_app && m_app->log())
        m_app->log()->warning(QStringLiteral("Video thread %1 held for %2 ms (debug.video.stallFile)")
                                  .arg(QThread::currentThread()->objectName())
                                  .arg(m_stallMsec),
                              QStringLiteral("Video"));
    QThread::msleep(ulong(m_stallMsec));
}

IfVideoStream* QVideoDisplay::chosenStream(const Area& area) const
{
    if (!area.channel || area.stream < 0 || area.stream >= VIDEO_CHANNEL_STREAM_MAX)
        return nullptr;
    return area.channel->stream(area.stream);
}

void QVideoDisplay::dropAreas()
{
    for (auto& area : m_areas) {
        if (area->settlingStatus)
            area->settlingStatus->release();
        area->settlingStatus = nullptr;
        if (area->helper) {
            if (IfVideoStream* s = chosenStream(*area))
                s->rawRelease(area->helper.get());
            area->helper.reset();
        }
        if (area->channel)
            area->channel->release();
        area->channel = nullptr;
    }
    m_areas.clear();
    m_videoAreas.clear();
    m_visibleAreas.clear();
}

void QVideoDisplay::rebuild()
{
    if (m_callbacks)
        m_callbacks->disconnectAll();
    dropAreas();
    QList<QRect> rects;
    m_gridSize = QSize();
    if (Q_ASSERTL(m_layout))
        m_layout->gridData(m_gridSize, rects);
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    for (int i = 0; i < rects.size(); ++i) {
        auto area = std::make_unique<Area>();
        area->params = m_context;
        const QContextData own = m_layout->context(i);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            area->params.insert(it.key(), it.value());
        area->stream = m_layout->stream(i);
        area->name = m_layout->view(i);
        area->opacity.setTimer(m_clock.timer());
        area->opacity.setSpeed(0.02);
        area->opacity.setValue(0.4);
        area->opacity.animateTo(1.0);
        area->gridRect = rects[i];
        area->rect = mapFromGrid(area->gridRect);
        if (!area->gridRect.isNull()) {
            if (area->name.startsWith(QLatin1String("video."))) {
                bool archive = false;
                area->name = QVideoDisplayGeometry::resolveChannelName(
                    area->name, area->params.value(QStringLiteral("archmode"), -1).toInt(),
                    area->params.value(QStringLiteral("archnum"), -1).toInt(), &archive);
                area->isArchive = archive;
                IfVideoChannel* channel = nullptr;
                if (objects && objects->object(area->name, &channel) && channel) {
                    area->channel = channel;
                    const int count = channel->streamCount();
                    if (area->stream >= count)
                        area->stream = qMax(count - 1, 0);
                    m_videoAreas << i;
                }
            }
            m_visibleAreas << i;
        }
        m_areas.push_back(std::move(area));
    }
    for (int i = 0; i < int(m_areas.size()); ++i) {
        Area& area = *m_areas[size_t(i)];
        if (!area.channel)
            continue;
        area.helper = std::make_unique<QVideoChannelHelper>(m_gate.get(), area.channel, m_thread, i, !area.isArchive);
        area.helper->setStream(area.stream);
        area.isFallbackStream = area.helper->isFallbackActive();
        if (IfVideoStream* s = chosenStream(area)) {
            m_callbacks->connectEmpty(s->stateNotifier(), m_gate.get(), &QVideoDisplayGate::onStreamState, qint64(i));
            s->rawActivate(area.helper.get(), area.rect.width(), area.rect.height());
        }
    }
    refreshVideoRects();
    publish();
    for (VideoLayerInterface* layer : m_layers)
        layer->areasChanged();
    for (int i : m_visibleAreas) {
        Area& area = *m_areas[size_t(i)];
        IfVideoStream* s = chosenStream(area);
        IfFrame* last = nullptr;
        if (s && s->lastRawFrame(&last) && last) {
            deliver(last, area.stream, i, false);
            last->release();
        }
    }
    m_rebuildPending = false;
    m_areasNotifier.notify(nullptr, 0);
}

void QVideoDisplay::onStreamState(qint64 index)
{
    if (m_cutOff.load())
        return;
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= qint64(m_areas.size()))
        return;
    Area& area = *m_areas[size_t(index)];
    // The stream's flag is its producer's too (an RTSP session sets it while it streams): whether
    // the fallback feeds the area is the helper's own state, which it tells through that flag.
    const bool fallback = area.helper && area.helper->isFallbackActive();
    if (fallback != area.isFallbackStream) {
        area.isFallbackStream = fallback;
        publish();
    }
    m_changed = true;
}

void QVideoDisplay::applyResize()
{
    {
        std::lock_guard<std::mutex> lock(m_factsMutex);
        m_size = m_wantedSize;
        m_devicePixelRatio = m_wantedRatio;
    }
    for (auto& area : m_areas) {
        area->rect = mapFromGrid(area->gridRect);
        if (area->helper)
            if (IfVideoStream* s = chosenStream(*area))
                s->setPrefSize(area->helper.get(), area->rect.width(), area->rect.height());
    }
    refreshVideoRects();
    publish();
    if (m_glRenderer)
        m_glRenderer->resize(m_size, m_devicePixelRatio);
    for (VideoLayerInterface* layer : m_layers)
        layer->resized();
    m_resizeNotifier.notify(nullptr, 0);
}

void QVideoDisplay::publish()
{
    auto facts = std::make_shared<Facts>();
    facts->size = m_size;
    facts->gridSize = m_gridSize;
    facts->videoAreas = m_videoAreas;
    facts->visibleAreas = m_visibleAreas;
    facts->areas.reserve(m_areas.size());
    for (const auto& area : m_areas) {
        AreaFacts f;
        f.rect = area->rect;
        f.gridRect = area->gridRect;
        f.videoRect = area->videoRect;
        f.name = area->name;
        f.channel = QIfPtr<IfVideoChannel>(area->channel);
        f.isArchive = area->isArchive;
        f.isFallbackStream = area->isFallbackStream;
        f.opacity = area->opacity;
        facts->areas.push_back(std::move(f));
    }
    std::shared_ptr<const Facts> previous;
    {
        std::lock_guard<std::mutex> lock(m_factsMutex);
        previous = std::exchange(m_facts, std::move(facts));
    }
    // The channels' references of the copy before go outside the lock.
    previous.reset();
}

std::shared_ptr<const QVideoDisplay::Facts> QVideoDisplay::facts() const
{
    // The video thread is the only writer: it reads its own without the lock.
    if (isVideoThread())
        return m_facts;
    std::lock_guard<std::mutex> lock(m_factsMutex);
    return m_facts;
}

const QVideoDisplay::AreaFacts* QVideoDisplay::areaFacts(const Facts& facts, int area) const
{
    return area >= 0 && area < int(facts.areas.size()) ? &facts.areas[size_t(area)] : nullptr;
}

void QVideoDisplay::refreshVideoRects()
{
    for (auto& area : m_areas) {
        area->videoRect = area->rect;
        area->frameSize = QSize();
        IfVideoStream* s = area->gridRect.isNull() ? nullptr : chosenStream(*area);
        IfFrame* last = nullptr;
        if (s && s->lastRawFrame(&last) && last) {
            fit(*area, last);
            last->release();
        }
    }
}

void QVideoDisplay::fit(Area& area, IfFrame* frame)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    const int lens = area.channel ? area.channel->fisheyeType() : 0;
    if (m_keepAspectRatio && meta && (meta->flags() & IfFrameMeta::Parsed) && lens == 0) {
        const QSize picture(meta->cx(), meta->cy());
        if (picture == area.frameSize)
            return;
        area.frameSize = picture;
        area.videoRect = QVideoDisplayGeometry::fitVideoRect(area.rect, picture);
        return;
    }
    area.frameSize = QSize();
    area.videoRect = area.rect;
}

void QVideoDisplay::onVideoFrame(IfFrame* frame, int stream, int index)
{
    if (m_cutOff.load())
        return;
    QMutexLocker lock(&m_mutex);
    deliver(frame, stream, index, true);
}

void QVideoDisplay::deliver(IfFrame* frame, int stream, int index, bool settleStatus)
{
    // A frame that raced a rebuild.
    if (index < 0 || index >= int(m_areas.size()) || !frame)
        return;
    Area& area = *m_areas[size_t(index)];
    // A status text stands only for the stream whose pictures the area shows. While the fallback feeds
    // the area, the chosen stream's text (its last frame, handed over at a rebuild) would drop the
    // fallback's picture for that stream's banner.
    const bool fallback = area.helper && area.helper->isFallbackActive();
    const int shown = fallback ? QVideoChannelHelper::FallbackStream : area.stream;
    const bool text = frame->meta() && frame->meta()->codec() == IfFrame::VideoText;
    if (text && stream != shown)
        return;
    if (text && settleStatus) {
        // A status waits until it has stood for a moment (see settleStatuses); a newer one replaces it.
        if (area.settlingStatus)
            area.settlingStatus->release();
        frame->addRef();
        area.settlingStatus = frame;
        area.settlingSince = now();
        return;
    }
    if (text) {
        // A camera that cannot be reached repeats its status every second or so: the same text again
        // changes nothing on the screen, and a scene drawn for it would cost whole passes of the display.
        const QByteArray status(reinterpret_cast<const char*>(frame->data()),
                                qBound(0, frame->size(), frame->capacity()));
        if (area.showsStatus && status == area.status)
            return;
        area.status = status;
    } else if (area.settlingStatus) {
        // A picture ends the status it came after.
        area.settlingStatus->release();
        area.settlingStatus = nullptr;
    }
    const bool pictureAfterPicture
        = !text && !area.showsStatus && frame->meta() && frame->meta()->codec() == IfFrame::RawVideo;
    area.showsStatus = text;
    const QRect videoRect = area.videoRect;
    fit(area, frame);
    if (area.videoRect != videoRect)
        publish();
    ++area.frames;
    for (VideoLayerInterface* layer : m_layers)
        layer->frame(index, frame);
    if (!(m_pictureScenesAsked && pictureAfterPicture && area.videoRect == videoRect))
        m_changed = true;
    m_newFrame = true;
}

void QVideoDisplay::settleStatuses()
{
    // A camera that fails and starts again tells its steps within milliseconds ("Session inactive",
    // "Starting", "Connection refused") every second: drawn as they came, each cycle cost a scene or
    // two for texts nobody could read, and ended on the text already shown.
    qint64 at = -1;
    for (int i = 0; i < int(m_areas.size()); ++i) {
        Area& area = *m_areas[size_t(i)];
        if (!area.settlingStatus)
            continue;
        // The clock is read only when a status waits (a test's clock moves with every reading).
        if (at < 0)
            at = now();
        if (at - area.settlingSince < StatusSettleMsec)
            continue;
        IfFrame* status = area.settlingStatus;
        area.settlingStatus = nullptr;
        const bool fallback = area.helper && area.helper->isFallbackActive();
        const int stream = fallback ? QVideoChannelHelper::FallbackStream : area.stream;
        deliver(status, stream, i, false);
        status->release();
    }
}

void QVideoDisplay::setSize(const QSize& size, int devicePixelRatio)
{
    {
        std::lock_guard<std::mutex> lock(m_factsMutex);
        m_wantedSize = size;
        m_wantedRatio = qMax(1, devicePixelRatio);
    }
    // After the size: the tick that takes the mark reads it.
    m_resizePending = true;
}

QSize QVideoDisplay::size() const
{
    if (isVideoThread())
        return m_size;
    std::lock_guard<std::mutex> lock(m_factsMutex);
    return m_wantedSize;
}

namespace {

// What the user does over the display: the events whose effect on a layer (a hover, a drag, a press)
// shows only in the next tick. The widget's own events are not among them: each presented scene
// makes it paint, and a paint that asked for a scene kept the display drawing for ever.
bool videoDisplayInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

} // namespace

bool QVideoDisplay::handleEvent(QEvent* e)
{
    if (!m_started.load() || !e)
        return false;
    bool consumed = false;
    for (int i = m_layers.size() - 1; i >= 0 && !consumed; --i)
        consumed = m_layers[i]->handleEvent(e);
    if (consumed || videoDisplayInputEvent(e->type()))
        m_changed = true;
    return consumed;
}

QList<QAction*> QVideoDisplay::actions(const QPoint& pos, int area)
{
    QList<QAction*> list;
    if (!m_started.load())
        return list;
    for (VideoLayerInterface* layer : m_layers)
        list += layer->actions(pos, area);
    m_changed = true;
    Q_ASSERTL(list.removeAll(0) == 0);
    return list;
}

QList<QRect> QVideoDisplay::areaRects() const
{
    const std::shared_ptr<const Facts> f = facts();
    QList<QRect> rects;
    for (const AreaFacts& a : f->areas)
        rects << a.rect;
    return rects;
}

QVector<int> QVideoDisplay::framesPerArea() const
{
    VideoDisplayLocker lock(this);
    QVector<int> out;
    if (!lock)
        return out;
    for (const auto& a : m_areas)
        out << a->frames;
    return out;
}

bool QVideoDisplay::isGuiThread() const
{
    return QThread::currentThread() == m_guiThread;
}

bool QVideoDisplay::isVideoThread() const
{
    return QThread::currentThread() == m_videoThreadId.load();
}

#define AREA_OR(value)                                                                                       \
    const std::shared_ptr<const Facts> f = facts();                                                          \
    const AreaFacts* found = areaFacts(*f, area);                                                            \
    if (!found)                                                                                              \
        return value;                                                                                        \
    const AreaFacts& a = *found;

int QVideoDisplay::areaCount() const
{
    return int(facts()->areas.size());
}

QList<int> QVideoDisplay::videoAreas() const
{
    return facts()->videoAreas;
}

QList<int> QVideoDisplay::visibleAreas() const
{
    return facts()->visibleAreas;
}

QRect QVideoDisplay::areaRect(int area) const
{
    AREA_OR(QRect())
    return a.rect;
}

QRect QVideoDisplay::videoRect(int area) const
{
    AREA_OR(QRect())
    return a.videoRect;
}

QString QVideoDisplay::areaName(int area) const
{
    AREA_OR(QString())
    return a.name;
}

bool QVideoDisplay::hasVideoChannel(int area) const
{
    AREA_OR(false)
    return bool(a.channel);
}

bool QVideoDisplay::videoChannel(int area, IfVideoChannel** video) const
{
    AREA_OR(false)
    if (!a.channel || !video)
        return false;
    a.channel->addRef();
    *video = a.channel.get();
    return true;
}

int QVideoDisplay::ptzType(int area) const
{
    AREA_OR(0)
    return a.channel ? a.channel->mode() : 0;
}

int QVideoDisplay::fisheyeType(int area) const
{
    AREA_OR(0)
    return a.channel ? a.channel->fisheyeType() : 0;
}

bool QVideoDisplay::isArchive(int area) const
{
    AREA_OR(false)
    return a.isArchive;
}

bool QVideoDisplay::isFallbackStream(int area) const
{
    AREA_OR(false)
    return a.isFallbackStream;
}

int QVideoDisplay::streamCount(int area) const
{
    AREA_OR(-1)
    return a.channel ? a.channel->streamCount() : -1;
}

QSize QVideoDisplay::gridSize() const
{
    return facts()->gridSize;
}

QRect QVideoDisplay::areaGridRect(int area) const
{
    AREA_OR(QRect())
    return a.gridRect;
}

QRect QVideoDisplay::mapFromGrid(const QRect& gridRect) const
{
    // The video thread maps with what it applies now (a rebuild or a resize before it publishes).
    if (isVideoThread())
        return QVideoDisplayGeometry::mapFromGrid(gridRect, m_size, m_gridSize, m_spacing);
    const std::shared_ptr<const Facts> f = facts();
    return QVideoDisplayGeometry::mapFromGrid(gridRect, f->size, f->gridSize, m_spacing);
}

double QVideoDisplay::areaOpacity(int area) const
{
    AREA_OR(0.0)
    return a.opacity.value();
}

int QVideoDisplay::areaAt(const QPoint& pos) const
{
    return QVideoDisplayGeometry::areaAt(areaRects(), pos);
}
