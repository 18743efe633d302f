#include "archive/qhuxarchiveplayer.h"

#include "interfaces/connectionmanagerinterface.h"
#include "core_utils/interfaces/ifarchive.h"
#include "core_utils/interfaces/ifmediastream.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "qassert.h"
#include "archive/qhuxarchiveplayerevents.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 MaxMapSpan = 7776000000LL; // 90 days

qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

IfArchiveReader* readerOf(HuxInterface* app, int number)
{
    IfApp* core = app ? app->core() : nullptr;
    IfArchive* archive = core ? core->archive() : nullptr;
    return archive ? archive->reader(number) : nullptr;
}

} // namespace

// The stream's observer: a separate object, so the player's own stateChanged() signal keeps its one
// meaning.
class QHuxArchivePlayer::Observer : public IfMediaStreamObserver
{
public:
    explicit Observer(QHuxArchivePlayer* player)
        : m_player(player)
    {
    }
    void stateChanged(IfMediaStream* stream, qint64 nextPosition) override
    {
        m_player->nextTimeChanged(stream, nextPosition);
    }

private:
    QHuxArchivePlayer* m_player;
};

// A stream notification handed to the archive thread, where the step task and its time base live.
class QHuxArchivePlayer::Notification : public QRefCounted<IfTask>
{
public:
    Notification(std::shared_ptr<Life> life, qint64 nextTime)
        : m_life(std::move(life))
        , m_nextTime(nextTime)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        if (QHuxArchivePlayer* owner = m_life->owner.load())
            owner->handleNextTime(m_nextTime);
    }

private:
    std::shared_ptr<Life> m_life;
    qint64 m_nextTime;
};

QHuxArchivePlayer::QHuxArchivePlayer(
    HuxInterface* app, IfTaskScheduler* archiveQueue, int number, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_number(number)
    , m_archiveQueue(archiveQueue)
    , m_function(archiveQueue)
    , m_stateNotifier(app ? app->guiThread() : nullptr)
    , m_syncingNotifier(app ? app->guiThread() : nullptr)
    , m_step(this, &QHuxArchivePlayer::playStep, archiveQueue, 16)
    , m_observer(new Observer(this))
    , m_life(std::make_shared<Life>())
{
    m_life->owner = this;
    m_reader = readerOf(app, number);
    m_archiveStream = m_reader ? m_reader->videoStream() : nullptr;
    m_playlist = new QHuxArchivePlayerEvents(this, app ? app->guiThread() : nullptr);
    m_registered = m_archiveStream && m_archiveStream->registerObserver(m_observer.get());
    Q_VERIFY(m_registered);
    if (QObject* connection = app ? dynamic_cast<QObject*>(app->connection()) : nullptr)
        connect(connection, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
    connect(
        m_playlist, &QHuxArchivePlayerEvents::currEventChanged, this, &QHuxArchivePlayer::currEventChanged);
}

QHuxArchivePlayer::~QHuxArchivePlayer()
{
    delete m_playlist;
    m_playlist = nullptr;
    Q_ASSERTL(m_state == Stopped || m_state == Error);
    m_events.clear();
    // No notification may reach a player that is going: off the stream first, then off the queue.
    if (m_registered)
        Q_VERIFY(m_archiveStream->unregisterObserver(m_observer.get()));
    // Notifications and the step task run on the archive thread, so the player leaves them there: no
    // notification is halfway through when it goes, and a pending step (a player deleted while
    // playing) is cancelled. A lock held across a notification instead would be taken inside the
    // stream's own lock (a notification during a seek) and around it (a step the notification
    // starts), the two in both orders. Refused once the archive thread has ended, when nothing runs
    // there any more.
    if (!m_function.call(this, &QHuxArchivePlayer::doLeave))
        m_life->owner = nullptr;
}

QString QHuxArchivePlayer::name() const { return m_reader ? m_reader->name() : QString(); }

bool QHuxArchivePlayer::isSyncing() const
{
    QMutexLocker lock(&m_mutex);
    return m_syncing;
}

ArchivePlayerInterface::State QHuxArchivePlayer::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

qint64 QHuxArchivePlayer::currentTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_position;
}

qint64 QHuxArchivePlayer::minTime() const { return m_archiveStream ? m_archiveStream->firstTime() : 0; }

qint64 QHuxArchivePlayer::maxTime() const { return m_archiveStream ? m_archiveStream->lastTime() : 0; }

int QHuxArchivePlayer::playbackSpeed() const
{
    QMutexLocker lock(&m_mutex);
    return m_speed;
}

void QHuxArchivePlayer::setPlaybackSpeed(int speed)
{
    m_function.call(this, &QHuxArchivePlayer::doSetSpeed, speed);
}

void QHuxArchivePlayer::seek(qint64 time)
{
    m_playlist->reset();
    emit seeking(time);
    m_function.call(this, &QHuxArchivePlayer::doSeek, time);
}

void QHuxArchivePlayer::stepForw()
{
    m_playlist->reset();
    m_function.call(this, &QHuxArchivePlayer::doPlay, int(StepForw));
}

void QHuxArchivePlayer::stepBack()
{
    m_playlist->reset();
    m_function.call(this, &QHuxArchivePlayer::doPlay, int(StepBack));
}

void QHuxArchivePlayer::playForw()
{
    m_playlist->reset();
    m_function.call(this, &QHuxArchivePlayer::doPlay, int(PlayForw));
}

void QHuxArchivePlayer::playBack()
{
    m_playlist->reset();
    m_function.call(this, &QHuxArchivePlayer::doPlay, int(PlayBack));
}

void QHuxArchivePlayer::fastPlayForw()
{
    m_playlist->reset();
    m_function.call(this, &QHuxArchivePlayer::doPlay, int(FastPlayForw));
}

void QHuxArchivePlayer::fastPlayBack()
{
    m_playlist->reset();
    m_function.call(this, &QHuxArchivePlayer::doPlay, int(FastPlayBack));
}

void QHuxArchivePlayer::stop()
{
    m_playlist->reset();
    m_function.call(this, &QHuxArchivePlayer::doStop);
}

void QHuxArchivePlayer::setMapRange(qint64 time1, qint64 time2)
{
    qint64 span = 0;
    if (time1 >= time2 || __builtin_sub_overflow(time2, time1, &span) || span >= MaxMapSpan)
        return;
    if (m_reader)
        m_reader->setRange(time1, time2);
    emit mapRangeChanged(time1, time2);
}

qint64 QHuxArchivePlayer::mapBegin() const { return m_reader ? m_reader->rangeBegin() : 0; }

qint64 QHuxArchivePlayer::mapEnd() const { return m_reader ? m_reader->rangeEnd() : 0; }

void QHuxArchivePlayer::addEvents(const QList<ArchivePlayerEvent>& events)
{
    m_events.append(events);
    emit eventListChanged();
}

void QHuxArchivePlayer::removeEvents(const void* owner)
{
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                       [owner](const ArchivePlayerEvent& e) { return e.owner == owner; }),
        m_events.end());
    emit eventListChanged();
}

QString QHuxArchivePlayer::recordingChannel(
    const IfDeviceManager* devices, const QString& channel, int archiveIndex)
{
    QChannelInfo info;
    if (!devices || archiveIndex < 0 || !info.parse(channel) || info.archive)
        return channel;
    info.archive = true;
    info.archiveIndex = archiveIndex;
    const QString recorded = info.name();
    return devices->isChannelAvailable(recorded) ? recorded : channel;
}

QList<ArchivePlayerEvent> QHuxArchivePlayer::events(const QString& channel) const
{
    QChannelInfo asked;
    // Only an archive channel of this player has live-named events mapped onto it.
    const bool row = asked.parse(channel) && asked.archive && asked.archiveIndex == m_number;
    const IfDeviceManager* devices = row && m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    QList<ArchivePlayerEvent> result;
    for (const ArchivePlayerEvent& event : m_events)
        if (event.channel == channel
            || (devices && recordingChannel(devices, event.channel, m_number) == channel))
            result.append(event);
    return result;
}

void QHuxArchivePlayer::playChannelEvents(const QString& channel) { m_playlist->playChannelEvents(channel); }

void QHuxArchivePlayer::playEvents(const QList<ArchivePlayerEvent>& list) { m_playlist->playEvents(list); }

bool QHuxArchivePlayer::isPlayingEvents() const { return m_playlist->isPlaying(); }

ArchivePlayerEvent QHuxArchivePlayer::currentEvent() const { return m_playlist->currentEvent(); }

void QHuxArchivePlayer::setWallClock(QArchiveTask::Clock clock) { m_step.setClock(std::move(clock)); }

void QHuxArchivePlayer::onConnectionStateChanged(bool connected)
{
    stop();
    if (!connected)
        m_events.clear();
}

bool QHuxArchivePlayer::nextTimeChanged(IfMediaStream* stream, qint64 nextTime)
{
    Q_ASSERTL(stream == m_archiveStream);
    // Runs inline on the archive thread, is queued there from "mainThread".
    QIfPtr<IfTask> task(new Notification(m_life, nextTime));
    Q_VERIFY(m_archiveQueue && m_archiveQueue->invoke(task.get()));
    return true;
}

void QHuxArchivePlayer::handleNextTime(qint64 nextTime)
{
    if (nextTime == IfMediaStream::NothingToPlay || nextTime == IfMediaStream::NotReady) {
        m_step.resetTimeBase();
        m_step.cancel();
        setState(nextTime == IfMediaStream::NothingToPlay ? Stopped : Error);
    } else if (nextTime == 0) {
        setSyncing(true, 0);
    } else {
        {
            const qint64 position = m_archiveStream ? m_archiveStream->position() : 0;
            QMutexLocker lock(&m_mutex);
            m_position = position;
        }
        setSyncing(false, nextTime);
    }
}

bool QHuxArchivePlayer::doPlay(int state)
{
    setState(State(state));
    const int speed = playbackSpeed();
    switch (state) {
    case PlayForw:
        playSetup(0, speed, speed);
        break;
    case PlayBack:
        playSetup(1, speed, -speed);
        break;
    case StepForw:
        playSetup(0, 16, 0);
        break;
    case StepBack:
        playSetup(1, 16, 0);
        break;
    case FastPlayForw:
        playSetup(0, 256, 256);
        break;
    case FastPlayBack:
        playSetup(1, 256, -256);
        break;
    default:
        break;
    }
    restart();
    return true;
}

bool QHuxArchivePlayer::doStop()
{
    setState(Stopped);
    m_step.resetTimeBase();
    m_step.cancel();
    return true;
}

bool QHuxArchivePlayer::doCancel()
{
    m_step.resetTimeBase();
    m_step.cancel();
    return true;
}

bool QHuxArchivePlayer::doLeave()
{
    m_life->owner = nullptr;
    if (m_step.isPending())
        doCancel();
    return true;
}

bool QHuxArchivePlayer::doSeek(qint64 time)
{
    {
        QMutexLocker lock(&m_mutex);
        m_position = time;
    }
    if (m_archiveStream)
        m_archiveStream->seek(time);
    postState();
    restart();
    return true;
}

bool QHuxArchivePlayer::doSetSpeed(int speed)
{
    State state = Stopped;
    {
        QMutexLocker lock(&m_mutex);
        if (m_speed == speed)
            return true;
        m_speed = speed;
        state = m_state;
    }
    postState();
    if (state == PlayForw)
        playSetup(0, speed, speed);
    else if (state == PlayBack)
        playSetup(1, speed, -speed);
    restart();
    return true;
}

void QHuxArchivePlayer::playSetup(int direction, int streamSpeed, int rate)
{
    if (m_archiveStream)
        m_archiveStream->setPlayMode(direction, streamSpeed);
    if (m_step.rate() != rate) {
        m_step.setRate(rate);
        m_step.resetTimeBase();
    }
}

void QHuxArchivePlayer::restart()
{
    m_step.resetTimeBase();
    m_step.cancel();
    bool run = false;
    {
        QMutexLocker lock(&m_mutex);
        run = !m_syncing && m_state != Stopped && m_state != Error;
    }
    if (run)
        playStep();
}

bool QHuxArchivePlayer::setState(State state)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_state == state)
            return false;
        m_state = state;
    }
    postState();
    return true;
}

void QHuxArchivePlayer::setSyncing(bool syncing, qint64 nextTime)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_syncing == syncing)
            return;
        m_syncing = syncing;
    }
    if (!syncing && nextTime > 0) {
        // A copy scheduled before the wait would step a second time for the same frame.
        m_step.cancel();
        m_step.schedule(nextTime);
    }
    m_syncingNotifier.set(this, &QHuxArchivePlayer::emitSyncingChanged);
    m_syncingNotifier.invoke();
}

void QHuxArchivePlayer::postState()
{
    m_stateNotifier.set(this, &QHuxArchivePlayer::emitStateChanged);
    m_stateNotifier.invoke();
}

void QHuxArchivePlayer::emitStateChanged() { emit stateChanged(); }

void QHuxArchivePlayer::emitSyncingChanged() { emit syncingChanged(); }

bool QHuxArchivePlayer::stepOnce()
{
    if (!m_archiveStream || !m_archiveStream->next())
        return false;
    const qint64 position = m_archiveStream->position();
    QMutexLocker lock(&m_mutex);
    m_position = position;
    return true;
}

void QHuxArchivePlayer::playStep()
{
    State state = Stopped;
    {
        QMutexLocker lock(&m_mutex);
        if (m_syncing || m_state == Stopped || m_state == Error)
            return;
        state = m_state;
    }
    if (!m_archiveStream)
        return;
    const qint64 a = m_archiveStream->position();
    if (a == 0)
        return;
    switch (state) {
    case PlayForw:
    case FastPlayForw: {
        if (!stepOnce())
            return;
        // Frames close behind the one shown at entry go out back to back, at most eleven in a run.
        const qint64 close = saturatedAdd(a, 20);
        int extra = 0;
        for (;;) {
            const qint64 n = m_archiveStream->nextPosition();
            if (n > 0 && (n > close || extra > 10)) {
                m_step.schedule(n);
                return;
            }
            if (n == 0 || extra > 10)
                return;
            ++extra;
            if (!stepOnce())
                return;
        }
    }
    case PlayBack:
    case FastPlayBack:
        if (stepOnce()) {
            const qint64 n = m_archiveStream->nextPosition();
            if (n > 0)
                m_step.schedule(n);
        }
        return;
    case StepForw:
    case StepBack:
        if (stepOnce())
            doStop();
        return;
    default:
        return;
    }
}
