#include "video/renderer/qvideopictureconverter.h"

#include "interfaces/ifframe.h"
#include "qframeconverter.h"
#include "qframepixels.h"
#include "video/renderer/qvideoutils.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <mutex>

namespace {

// How far a picture's time rose over an earlier one's, up to MaxTurn (unsigned: a stream's times may
// lie anywhere).
qint64 riseOf(qint64 earlier, qint64 later)
{
    return qint64(qMin<quint64>(quint64(later) - quint64(earlier), quint64(QVideoPicturePace::MaxTurn)));
}

} // namespace

qint64 QVideoPicturePace::steadyNow()
{
    return qint64(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

qint64 QVideoPicturePace::came(qint64 time, qint64 now)
{
    // Pictures kept back upstream (a decoder that stalled, a video thread held) come together, each
    // as new by when it came: the least delay is how late none is.
    const qint64 delay = qint64(quint64(now) - quint64(time));
    if (!m_delayed || (m_timed && time < m_lastTime))
        m_delay = delay;
    else
        m_delay = qMin(m_delay + DelayCreep, delay);
    m_delayed = true;
    // A time that goes back is a stream started again: no pace is known until the times rise.
    if (m_timed && time > m_lastTime)
        addRise(riseOf(m_lastTime, time));
    else if (m_timed && time < m_lastTime)
        m_riseCount = 0;
    m_timed = true;
    m_lastTime = time;
    return pace();
}

void QVideoPicturePace::addRise(qint64 rise)
{
    m_rises[size_t(m_nextRise)] = rise;
    m_nextRise = (m_nextRise + 1) % PaceRises;
    m_riseCount = qMin(m_riseCount + 1, PaceRises);
}

qint64 QVideoPicturePace::pace() const
{
    // The upper median, 0 when none: a few bunched times do not move it.
    if (m_riseCount == 0)
        return 0;
    std::array<qint64, PaceRises> sorted = m_rises;
    std::sort(sorted.begin(), sorted.begin() + m_riseCount);
    return sorted[size_t(m_riseCount / 2)];
}

qint64 QVideoPicturePace::behind(qint64 time, qint64 now) const
{
    return m_delayed ? qint64(quint64(now) - quint64(time) - quint64(m_delay)) : 0;
}

bool QVideoPicturePace::isLate(qint64 time, qint64 nextTime, qint64 nextArrived, qint64 nextTurn, qint64 now) const
{
    // Times that go back (a stream started again) leave the next one's turn at once. The pace keeps
    // pictures whose times came close: an RTSP camera's pictures without its stream's times carry
    // the times their last packets were parsed, and where a picture's last packets come late with
    // the next one's the two end a millisecond or two apart, or in one (a server does so every 5 s;
    // with the rise alone as the turn the older was late a few milliseconds after the newer came).
    const qint64 turn = nextTime < time ? 0 : qMax(riseOf(time, nextTime), nextTurn);
    return qMax(now - nextArrived, behind(nextTime, now)) > turn * LateHalfTurns / 2;
}

qint64 QVideoPicturePace::paceTurn(qint64 time, qint64 turn) const
{
    // The area's pace when the picture came, else its rise over the last one shown.
    if (turn > 0)
        return turn;
    return m_shown && time >= m_shownTime ? riseOf(m_shownTime, time) : 0;
}

bool QVideoPicturePace::mayShow(qint64 time, qint64 turn, qint64 now) const
{
    // Pictures in time keep the stream's own pace; a later one is not shown one a scene.
    if (!m_shown || time < m_shownTime)
        return true;
    const qint64 t = paceTurn(time, turn);
    return behind(time, now) <= t || now - (m_paceAt + t) >= -t * EarlyTurns;
}

void QVideoPicturePace::showing(qint64 time, qint64 turn, qint64 now)
{
    const qint64 t = paceTurn(time, turn);
    const bool paced = m_shown && time >= m_shownTime && behind(time, now) > t;
    m_paceAt = paced ? qMax(m_paceAt + t, now) : now;
    m_shownTime = time;
    m_shown = true;
}

void QVideoPicturePace::forget()
{
    m_delayed = false;
    m_shown = false;
}

struct QVideoPictureConverter::State
{
    // A waiting picture (a reference held) and what it is cut and sized for.
    struct Job
    {
        IfFrame* frame = nullptr;
        QRect rect;
        QSize uploadSize;
        quint64 serial = 0;
        qint64 arrived = 0;
        qint64 time = 0;
        qint64 turn = 0;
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
        // What the area's newest picture takes converted, at the size it was asked for.
        qint64 bytes = 0;
        // The area's pace (under the lock).
        QVideoPicturePace pace;

        // The finished picture a take at now shows: the ones before it are late (the newest never is).
        size_t firstNotLate(qint64 now) const
        {
            size_t i = 0;
            for (; i + 1 < finished.size(); ++i) {
                const Finished& next = finished[i + 1];
                if (!pace.isLate(finished[i].time, next.time, next.arrived, next.turn, now))
                    break;
            }
            return i;
        }
        bool mayShow(const Finished& f, qint64 now) const { return pace.mayShow(f.time, f.turn, now); }
        // What a take at now shows: the first picture not late and, behind the pace with newer ones
        // finished, the first that may be shown or the newest (the older ones are dropped rather
        // than waited for).
        size_t firstToShow(qint64 now) const
        {
            size_t first = firstNotLate(now);
            while (first + 1 < finished.size() && !mayShow(finished[first], now))
                ++first;
            return first;
        }

        // The oldest finished picture goes, its pixels kept for the next conversion or, with a spare
        // already kept, handed to doomed: they are freed once the lock is let go.
        void dropOldestFinished(std::vector<std::unique_ptr<QFramePixels>>* doomed)
        {
            if (!spare)
                spare = std::move(finished.front().pixels);
            else if (finished.front().pixels)
                doomed->push_back(std::move(finished.front().pixels));
            finished.pop_front();
        }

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
            pace.forget();
        }
    };

    State() { sem_init(&wake, 0, 0); }
    ~State()
    {
        for (Slot& s : areas)
            s.clear();
        sem_destroy(&wake);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Under the lock: how many of the sleeping threads to wake (the caller posts them once the lock is
    // let go), at most count and never more than sleep without a wake on its way, so that the
    // semaphore never counts more than the threads that will take its posts.
    int wakesFor(int count)
    {
        const int n = qMax(0, qMin(count, sleeping - wakesPending));
        wakesPending += n;
        return n;
    }
    // Outside the lock.
    void post(int n)
    {
        while (n-- > 0)
            sem_post(&wake);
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

    // The areas whose picture waits and none of whose is converted.
    int jobsReady() const
    {
        return int(std::count_if(
            areas.cbegin(), areas.cend(), [](const Slot& s) { return !s.waiting.empty() && !s.busy; }));
    }

    // The finished pictures an area keeps: four of every area's newest within the bytes, one at least.
    int kept() const
    {
        qint64 bytes = 0;
        for (const Slot& s : areas)
            bytes += s.bytes;
        return int(qBound<qint64>(1, bytes > 0 ? FinishedBytes / bytes : MaxFinished, MaxFinished));
    }

    mutable std::mutex mutex;
    // The threads sleep on a semaphore, not a condition variable: under load glibc's
    // pthread_cond_signal waits for the waiters it woke before to have run, and the video thread's
    // submit then waited up to tens of milliseconds for a converter thread's turn on a core. A post
    // never waits. Nothing is posted under the lock either: a wake-up can hand the core to the thread
    // woken, and the lock would then stay held until the waker's next turn.
    sem_t wake;
    int sleeping = 0;
    int wakesPending = 0;
    std::vector<Slot> areas;
    int next = 0;
    bool stopping = false;
    int running = 0;
    int converted = 0;
    int dropped = 0;
    int droppedLate = 0;
    quint64 serial = 0;
};

QVideoPictureConverter::QVideoPictureConverter(PassFactory factory, Clock clock)
    : m_state(std::make_shared<State>())
    , m_factory(std::move(factory))
    , m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = &QVideoPicturePace::steadyNow;
    if (!m_factory)
        m_factory = [] {
            auto converter = std::make_shared<QFrameConverter>();
            return Pass([converter](IfFrame* frame, const QRect& rect, const QSize& uploadSize, QFramePixels* pixels,
                                    QSize* target) {
                *target = frame && frame->meta()
                    ? QVideoUtils::rgbTargetSize(frame->meta()->cx(), frame->meta()->cy(), rect, uploadSize)
                    : QSize();
                return QVideoUtils::toRgba(frame, rect, *target, converter.get(), pixels) != nullptr;
            });
        };
}

QVideoPictureConverter::~QVideoPictureConverter()
{
    int wakes = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        wakes = m_state->wakesFor(MaxThreads);
    }
    m_state->post(wakes);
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
    std::vector<IfFrame*> replaced;
    quint64 serial = 0;
    int wakes = 0;
    const qint64 now = m_clock();
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping || area < 0 || area >= int(m_state->areas.size()))
            return 0;
        State::Slot& s = m_state->areas[size_t(area)];
        // The oldest waiting go beyond MaxWaiting, and beyond MinWaiting while the waiting frames and
        // this one take more than WaitingBytes.
        const auto bytesOf = [](IfFrame* f) { return qint64(qMax(0, f->capacity())); };
        qint64 bytes = bytesOf(frame);
        for (const State::Job& j : s.waiting)
            bytes += bytesOf(j.frame);
        while (!s.waiting.empty()
               && (int(s.waiting.size()) >= MaxWaiting
                   || (int(s.waiting.size()) >= MinWaiting && bytes > WaitingBytes))) {
            bytes -= bytesOf(s.waiting.front().frame);
            replaced.push_back(s.waiting.front().frame);
            s.waiting.pop_front();
            ++m_state->dropped;
        }
        frame->addRef();
        serial = ++m_state->serial;
        const qint64 time = frame->meta() ? frame->meta()->time() : 0;
        const qint64 turn = s.pace.came(time, now);
        s.waiting.push_back({ frame, rect, uploadSize, serial, now, time, turn });
        s.bytes = qint64(qMax(0, uploadSize.width())) * qMax(0, uploadSize.height()) * 4;
        wakes = m_state->wakesFor(m_state->jobsReady());
    }
    m_state->post(wakes);
    for (IfFrame* f : replaced)
        f->release();
    return serial;
}

bool QVideoPictureConverter::take(int area, Finished* out)
{
    const qint64 now = m_clock();
    // Declared before the lock: the late pictures' pixels are freed after it is let go.
    std::vector<std::unique_ptr<QFramePixels>> doomed;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!out || area < 0 || area >= int(m_state->areas.size()) || m_state->areas[size_t(area)].finished.empty())
        return false;
    State::Slot& s = m_state->areas[size_t(area)];
    for (size_t late = s.firstToShow(now); late > 0; --late) {
        s.dropOldestFinished(&doomed);
        ++m_state->droppedLate;
    }
    if (!s.mayShow(s.finished.front(), now))
        return false;
    s.pace.showing(s.finished.front().time, s.finished.front().turn, now);
    *out = std::move(s.finished.front());
    s.finished.pop_front();
    return true;
}

bool QVideoPictureConverter::hasFinished(int area) const
{
    const qint64 now = m_clock();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (area < 0 || area >= int(m_state->areas.size()) || m_state->areas[size_t(area)].finished.empty())
        return false;
    const State::Slot& s = m_state->areas[size_t(area)];
    return s.mayShow(s.finished[s.firstToShow(now)], now);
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
    int wakes = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        wakes = m_state->wakesFor(MaxThreads);
    }
    m_state->post(wakes);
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

int QVideoPictureConverter::droppedLate() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->droppedLate;
}

int QVideoPictureConverter::finishedKept() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->kept();
}

void QVideoPictureConverter::run(std::shared_ptr<State> state, Pass pass)
{
    // Named for per-thread CPU figures (/proc, perf).
    pthread_setname_np(pthread_self(), "videoConvert");
    // Conversions are throughput work: as batch threads they no longer preempt the video thread at
    // each of their wake-ups, which under load cut its scenes into hundreds of slices a second (with
    // the video thread's own scheduling instead, a 2x2 under 90 busy processes showed six or seven
    // pictures a second fewer, under 40 or 60 at most 0.8 more). A refusal leaves the thread as it was.
    const sched_param none {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    std::unique_lock<std::mutex> lock(state->mutex);
    std::vector<std::unique_ptr<QFramePixels>> doomed;
    for (;;) {
        if (!doomed.empty()) {
            lock.unlock();
            doomed.clear();
            lock.lock();
        }
        if (state->stopping)
            break;
        // A thread that ends a conversion looks for the next job itself before it sleeps, so a picture
        // that waited for its area's conversion to end is taken without a wake-up.
        const int area = state->nextJob();
        if (area < 0) {
            ++state->sleeping;
            lock.unlock();
            while (sem_wait(&state->wake) != 0 && errno == EINTR) { }
            lock.lock();
            --state->sleeping;
            --state->wakesPending;
            continue;
        }
        State::Slot& slot = state->areas[size_t(area)];
        const State::Job job = slot.waiting.front();
        slot.waiting.pop_front();
        IfFrame* frame = job.frame;
        slot.busy = true;
        slot.busyGeneration = slot.generation;
        const QRect rect = job.rect;
        const QSize uploadSize = job.uploadSize;
        const quint64 serial = job.serial;
        const qint64 arrived = job.arrived;
        const qint64 time = job.time;
        const qint64 turn = job.turn;
        const quint64 generation = slot.generation;
        std::unique_ptr<QFramePixels> pixels = std::move(slot.spare);
        // Pictures of other areas that wait (one that waited for this area's conversion to end, say)
        // get sleeping threads of their own.
        const int wakes = state->wakesFor(state->jobsReady());
        lock.unlock();
        state->post(wakes);
        if (!pixels)
            pixels = std::make_unique<QFramePixels>();
        QSize size;
        const bool ok = pass && pass(frame, rect, uploadSize, pixels.get(), &size);
        frame->release();
        lock.lock();
        // The areas may have been made again meanwhile: the slot is looked up anew.
        if (state->stopping)
            break;
        if (area >= int(state->areas.size())) {
            doomed.push_back(std::move(pixels));
            continue;
        }
        State::Slot& done = state->areas[size_t(area)];
        if (done.busy && done.busyGeneration == generation)
            done.busy = false;
        if (done.generation != generation) {
            doomed.push_back(std::move(pixels));
            continue;
        }
        ++state->converted;
        for (const int kept = state->kept(); !done.finished.empty() && int(done.finished.size()) >= kept;) {
            ++state->dropped;
            done.dropOldestFinished(&doomed);
        }
        done.finished.push_back(Finished { std::move(pixels), rect, uploadSize, size, serial, arrived, time, turn, ok });
    }
    --state->running;
    // The state (and the pictures it still holds) goes before the pass: whoever sees the pass gone
    // sees this thread done with the state too.
    lock.unlock();
    state.reset();
    pass = nullptr;
}
