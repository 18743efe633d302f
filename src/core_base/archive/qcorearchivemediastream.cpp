#include "archive/qcorearchivemediastream.h"

#include "ifapp.h"
#include "interfaces/iftask.h"
#include "qassert.h"

#include <algorithm>

class QCoreArchiveMediaStream::StateTask : public QRefCounted<IfTask>
{
public:
    StateTask(std::shared_ptr<Life> life, IfMediaStream* stream, quint64 generation)
        : m_life(std::move(life))
        , m_stream(stream)
        , m_generation(generation)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject, IfUnknownInterface>(this, iid, out))
            return false;
        addRef();
        return true;
    }

    // Holding the life lock keeps the combined stream from being destroyed while the update runs.
    void run() override
    {
        std::lock_guard<std::mutex> lock(m_life->mutex);
        if (m_life->owner)
            m_life->owner->applyStateChange(m_stream, m_generation);
    }

private:
    std::shared_ptr<Life> m_life;
    IfMediaStream* const m_stream;
    const quint64 m_generation;
};

QCoreArchiveMediaStream::QCoreArchiveMediaStream(IfApp* app, const QString& name)
    : m_mainThread(app ? app->mainThread() : nullptr)
    , m_life(std::make_shared<Life>())
    , m_name(name)
{
    m_life->owner = this;
}

QCoreArchiveMediaStream::~QCoreArchiveMediaStream()
{
    {
        std::lock_guard<std::mutex> lock(m_life->mutex);
        m_life->owner = nullptr;
    }
    // Cameras still registered must not report to a stream that is gone.
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    for (IfMediaStream* stream : streams())
        stream->unregisterObserver(this);
}

QString QCoreArchiveMediaStream::name() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_name;
}

bool QCoreArchiveMediaStream::registerObserver(IfMediaStreamObserver* observer)
{
    if (!observer)
        return false;
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_observer)
        return false;
    m_observer = observer;
    return true;
}

bool QCoreArchiveMediaStream::unregisterObserver(IfMediaStreamObserver* observer)
{
    // Taking the operation lock waits for a call into the observer that is under way.
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!observer || m_observer != observer)
        return false;
    m_observer = nullptr;
    return true;
}

bool QCoreArchiveMediaStream::hasObserver() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_observer != nullptr;
}

qint64 QCoreArchiveMediaStream::firstTime() const
{
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    qint64 first = 0;
    for (IfMediaStream* stream : streams()) {
        if (unknown(stream->nextPosition()))
            continue;
        const qint64 t = stream->firstTime();
        if (t > 0 && (first == 0 || t < first))
            first = t;
    }
    return first;
}

qint64 QCoreArchiveMediaStream::lastTime() const
{
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    qint64 last = 0;
    for (IfMediaStream* stream : streams()) {
        if (unknown(stream->nextPosition()))
            continue;
        last = std::max(last, stream->lastTime());
    }
    return last;
}

qint64 QCoreArchiveMediaStream::position() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_position;
}

qint64 QCoreArchiveMediaStream::nextPosition() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_nextPosition;
}

int QCoreArchiveMediaStream::mode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_mode;
}

int QCoreArchiveMediaStream::speed() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_speed;
}

int QCoreArchiveMediaStream::streamCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_streams.size();
}

IfMediaStream* QCoreArchiveMediaStream::leader() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_leader;
}

void QCoreArchiveMediaStream::setPlayMode(int mode, int speed)
{
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (mode == m_mode && speed == m_speed)
            return;
        m_mode = mode;
        m_speed = speed;
    }
    for (IfMediaStream* stream : streams())
        stream->setPlayMode(mode, speed);
    tell(rebuild());
}

bool QCoreArchiveMediaStream::seek(qint64 time)
{
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    bool ok = true;
    for (IfMediaStream* stream : streams())
        ok = stream->seek(time) && ok;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_position = time;
        m_seekPending = true;
    }
    tell(rebuild());
    return ok;
}

bool QCoreArchiveMediaStream::next()
{
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    IfMediaStream* leader = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_leader || m_nextPosition == 0)
            return false;
        leader = m_leader;
    }
    if (!leader->next())
        return false;
    const QList<Reading> readings = read({ leader });
    qint64 call = NoCall;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_position = readings.first().position;
        bool becameReady = false;
        call = updateEntryLocked(leader, readings.first(), &becameReady);
    }
    tell(call);
    return true;
}

void QCoreArchiveMediaStream::stateChanged(IfMediaStream* stream, qint64 nextPosition)
{
    Q_UNUSED(nextPosition)
    quint64 generation = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto it = m_streams.constFind(stream);
        if (it == m_streams.constEnd())
            return;
        generation = it->generation;
    }
    if (!Q_ASSERTL(m_mainThread))
        return;
    QIfPtr<IfTask> task(new StateTask(m_life, stream, generation));
    m_mainThread->queue(task.get());
}

void QCoreArchiveMediaStream::applyStateChange(IfMediaStream* stream, quint64 generation)
{
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    auto registered = [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto it = m_streams.constFind(stream);
        return it != m_streams.constEnd() && it->generation == generation;
    };
    // The camera may have unregistered (and be gone) since the task was queued.
    if (!registered())
        return;
    const QList<Reading> readings = read({ stream });
    bool becameReady = false;
    qint64 call = NoCall;
    qint64 position = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        call = updateEntryLocked(stream, readings.first(), &becameReady);
        position = m_position;
    }
    tell(call);
    // A camera that has just become ready joins the playback at the current time.
    if (becameReady && position > 0 && registered())
        stream->seek(position);
}

bool QCoreArchiveMediaStream::registerStream(IfMediaStream* stream)
{
    if (!stream)
        return false;
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_streams.contains(stream))
            return false;
    }
    if (!stream->registerObserver(this))
        return false;
    const Reading reading = read({ stream }).first();
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        Entry entry;
        entry.position = reading.position;
        entry.nextPos = reading.nextPosition;
        entry.generation = ++m_generation;
        m_streams.insert(stream, entry);
    }
    tell(rebuild());
    return true;
}

bool QCoreArchiveMediaStream::unregisterStream(IfMediaStream* stream)
{
    std::lock_guard<std::recursive_mutex> op(m_opMutex);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!stream || !m_streams.remove(stream))
            return false;
        if (m_leader == stream)
            m_leader = nullptr;
    }
    Q_VERIFY(stream->unregisterObserver(this));
    tell(rebuild());
    return true;
}

QList<IfMediaStream*> QCoreArchiveMediaStream::streams() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_streams.keys();
}

QList<QCoreArchiveMediaStream::Reading> QCoreArchiveMediaStream::read(
    const QList<IfMediaStream*>& streams) const
{
    QList<Reading> readings;
    for (IfMediaStream* stream : streams)
        readings.append(Reading { stream, stream->position(), stream->nextPosition() });
    return readings;
}

qint64 QCoreArchiveMediaStream::rebuild()
{
    const QList<Reading> readings = read(streams());
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_nextPositions.clear();
    for (const Reading& reading : readings) {
        const auto it = m_streams.find(reading.stream);
        if (it == m_streams.end())
            continue;
        it->reseek = unknown(it->nextPos) && reading.nextPosition == 0;
        it->position = reading.position;
        it->nextPos = reading.nextPosition;
        it->inMap = it->nextPos != IfMediaStream::NothingToPlay;
        if (it->inMap)
            m_nextPositions.insert(it->nextPos, reading.stream);
    }
    return chooseLeaderLocked();
}

qint64 QCoreArchiveMediaStream::updateEntryLocked(
    IfMediaStream* stream, const Reading& reading, bool* becameReady)
{
    *becameReady = false;
    if (!Q_ASSERTL(stream))
        return NoCall;
    const auto it = m_streams.find(stream);
    if (it == m_streams.end())
        return NoCall;
    Entry& info = *it;
    // A "not ready" key left by a rebuild goes too, or it would hold the combined stream for ever.
    if (info.inMap)
        Q_VERIFY(m_nextPositions.remove(info.nextPos, stream) == 1);
    *becameReady = (unknown(info.nextPos) && reading.nextPosition == 0) || info.reseek;
    info.position = reading.position;
    info.nextPos = reading.nextPosition;
    info.reseek = false;
    info.inMap = !unknown(info.nextPos);
    if (info.inMap)
        m_nextPositions.insert(info.nextPos, stream);
    return chooseLeaderLocked();
}

qint64 QCoreArchiveMediaStream::chooseLeaderLocked()
{
    const qint64 old = m_nextPosition;
    qint64 next = IfMediaStream::NothingToPlay;
    IfMediaStream* leader = nullptr;
    if (!m_nextPositions.isEmpty()) {
        next = m_nextPositions.firstKey();
        leader = m_nextPositions.first();
        if (m_mode == 1 && next > 0) {
            auto last = std::prev(m_nextPositions.end());
            next = last.key();
            leader = last.value();
        }
    }
    bool told = next != old && !(next > 0 && old > 0);
    if (m_seekPending && old <= 0 && next > 0) {
        qint64 position = 0;
        for (const Entry& entry : qAsConst(m_streams))
            position = std::max(position, entry.position);
        m_position = position;
        m_seekPending = false;
        told = true;
    }
    m_nextPosition = next;
    m_leader = leader;
    return told && m_observer ? next : NoCall;
}

void QCoreArchiveMediaStream::tell(qint64 nextPosition)
{
    if (nextPosition == NoCall)
        return;
    IfMediaStreamObserver* observer = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        observer = m_observer;
    }
    if (observer)
        observer->stateChanged(this, nextPosition);
}
