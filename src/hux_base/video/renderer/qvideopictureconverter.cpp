#include "video/renderer/qvideopictureconverter.h"

#include "interfaces/ifframe.h"
#include "qframeconverter.h"
#include "qframepixels.h"
#include "video/renderer/qvideoutils.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

struct QVideoPictureConverter::State
{
    // A waiting picture (a reference held) and what it is cut and sized for.
    struct Job
    {
        IfFrame* frame = nullptr;
        QRect rect;
        QSize uploadSize;
        quint64 serial = 0;
    };
    struct Slot
    {
        // Oldest first.
        std::deque<Job> waiting;
        // A thread converts one of the area's pictures now, taken at that generation.
        bool busy = false;
        quint64 busyGeneration = 0;
        // Bumped by a cancel and by new areas: a conversion started before ends unused.
        quint64 generation = 0;
        // Oldest first.
        std::deque<Finished> finished;
        std::unique_ptr<QFramePixels> spare;

        // What waits is released, what finished gives its pixels back.
        void clear()
        {
            for (Job& j : waiting)
                j.frame->release();
            waiting.clear();
            for (Finished& f : finished)
                if (!spare && f.pixels)
                    spare = std::move(f.pixels);
            finished.clear();
        }
    };

    ~State()
    {
        for (Slot& s : areas)
            s.clear();
    }

    // The next area whose picture waits and none of whose is converted; -1 when none. Round the areas
    // from the one after the last taken, so that no area waits behind the others.
    int nextJob()
    {
        const int count = int(areas.size());
        for (int k = 0; k < count; ++k) {
            const int i = (next + k) % count;
            if (!areas[size_t(i)].waiting.empty() && !areas[size_t(i)].busy) {
                next = (i + 1) % count;
                return i;
            }
        }
        return -1;
    }

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<Slot> areas;
    int next = 0;
    bool stopping = false;
    int running = 0;
    int converted = 0;
    int dropped = 0;
    quint64 serial = 0;
};

QVideoPictureConverter::QVideoPictureConverter(PassFactory factory)
    : m_state(std::make_shared<State>())
    , m_factory(std::move(factory))
{
    if (!m_factory)
        m_factory = [] {
            auto converter = std::make_shared<QFrameConverter>();
            return Pass([converter](IfFrame* frame, const QRect& rect, const QSize& uploadSize, QFramePixels* pixels,
                                    QSize* target) {
                *target = frame && frame->meta()
                    ? QVideoUtils::targetSize(frame->meta()->cx(), frame->meta()->cy(), rect, uploadSize)
                    : QSize();
                return QVideoUtils::toRgba(frame, rect, *target, converter.get(), pixels) != nullptr;
            });
        };
}

QVideoPictureConverter::~QVideoPictureConverter()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    for (std::thread& t : m_threads)
        t.detach();
}

void QVideoPictureConverter::setAreas(int count)
{
    count = qMax(0, count);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping)
            return;
        // Every slot's generation moves on, so that a conversion of the old areas ends unused.
        quint64 generation = 0;
        for (State::Slot& s : m_state->areas) {
            generation = qMax(generation, s.generation);
            s.clear();
        }
        m_state->areas.clear();
        m_state->areas.resize(size_t(count));
        for (State::Slot& s : m_state->areas)
            s.generation = generation + 1;
        m_state->next = 0;
    }
    const int threads = qMin(count, MaxThreads);
    while (int(m_threads.size()) < threads) {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            ++m_state->running;
        }
        m_threads.emplace_back(&QVideoPictureConverter::run, m_state, m_factory());
    }
}

quint64 QVideoPictureConverter::submit(int area, IfFrame* frame, const QRect& rect, const QSize& uploadSize)
{
    if (!frame)
        return 0;
    IfFrame* replaced = nullptr;
    quint64 serial = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping || area < 0 || area >= int(m_state->areas.size()))
            return 0;
        State::Slot& s = m_state->areas[size_t(area)];
        if (int(s.waiting.size()) >= MaxWaiting) {
            replaced = s.waiting.front().frame;
            s.waiting.pop_front();
            ++m_state->dropped;
        }
        frame->addRef();
        serial = ++m_state->serial;
        s.waiting.push_back({ frame, rect, uploadSize, serial });
    }
    m_state->wake.notify_one();
    if (replaced)
        replaced->release();
    return serial;
}

bool QVideoPictureConverter::take(int area, Finished* out)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!out || area < 0 || area >= int(m_state->areas.size()) || m_state->areas[size_t(area)].finished.empty())
        return false;
    State::Slot& s = m_state->areas[size_t(area)];
    *out = std::move(s.finished.front());
    s.finished.pop_front();
    return true;
}

bool QVideoPictureConverter::hasFinished(int area) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return area >= 0 && area < int(m_state->areas.size()) && !m_state->areas[size_t(area)].finished.empty();
}

void QVideoPictureConverter::cancel(int area)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (area < 0 || area >= int(m_state->areas.size()))
        return;
    State::Slot& s = m_state->areas[size_t(area)];
    s.clear();
    ++s.generation;
}

void QVideoPictureConverter::recycle(int area, std::unique_ptr<QFramePixels> pixels)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (pixels && area >= 0 && area < int(m_state->areas.size()) && !m_state->areas[size_t(area)].spare)
        m_state->areas[size_t(area)].spare = std::move(pixels);
}

void QVideoPictureConverter::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    std::vector<State::Slot> areas;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        areas.swap(m_state->areas);
    }
    for (State::Slot& s : areas)
        s.clear();
}

bool QVideoPictureConverter::isStopping() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->stopping;
}

bool QVideoPictureConverter::isIdle() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return std::none_of(m_state->areas.cbegin(), m_state->areas.cend(),
                        [](const State::Slot& s) { return !s.waiting.empty() || s.busy; });
}

int QVideoPictureConverter::runningThreads() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->running;
}

int QVideoPictureConverter::converted() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->converted;
}

int QVideoPictureConverter::dropped() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->dropped;
}

void QVideoPictureConverter::run(std::shared_ptr<State> state, Pass pass)
{
    // Named for per-thread CPU figures (/proc, perf).
    pthread_setname_np(pthread_self(), "videoConvert");
    // Conversions are throughput work: as batch threads they no longer preempt the video thread at
    // each of their wake-ups, which under load cut its scenes into hundreds of slices a second. A
    // refusal leaves the thread as it was.
    const sched_param none {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        int area = -1;
        state->wake.wait(lock, [&] { return state->stopping || (area = state->nextJob()) >= 0; });
        if (state->stopping)
            break;
        State::Slot& slot = state->areas[size_t(area)];
        const State::Job job = slot.waiting.front();
        slot.waiting.pop_front();
        IfFrame* frame = job.frame;
        slot.busy = true;
        slot.busyGeneration = slot.generation;
        const QRect rect = job.rect;
        const QSize uploadSize = job.uploadSize;
        const quint64 serial = job.serial;
        const quint64 generation = slot.generation;
        std::unique_ptr<QFramePixels> pixels = std::move(slot.spare);
        if (!pixels)
            pixels = std::make_unique<QFramePixels>();
        lock.unlock();
        QSize size;
        const bool ok = pass && pass(frame, rect, uploadSize, pixels.get(), &size);
        frame->release();
        lock.lock();
        // The areas may have been made again meanwhile: the slot is looked up anew.
        if (state->stopping)
            break;
        // Another thread may wait for this area's next picture.
        state->wake.notify_all();
        if (area >= int(state->areas.size()))
            continue;
        State::Slot& done = state->areas[size_t(area)];
        if (done.busy && done.busyGeneration == generation)
            done.busy = false;
        if (done.generation != generation)
            continue;
        ++state->converted;
        if (int(done.finished.size()) >= MaxFinished) {
            ++state->dropped;
            if (!done.spare)
                done.spare = std::move(done.finished.front().pixels);
            done.finished.pop_front();
        }
        done.finished.push_back(Finished { std::move(pixels), rect, uploadSize, size, serial, ok });
    }
    --state->running;
    // The state (and the pictures it still holds) goes before the pass: whoever sees the pass gone
    // sees this thread done with the state too.
    lock.unlock();
    state.reset();
    pass = nullptr;
}
