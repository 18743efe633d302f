#include "qarchivelocalstream.h"

#include "archive/qarchivemessages.h"
#include "ifapp.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifarchivemap.h"
#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qarchivechannelwriter.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qvideochannelobserver.h"

#include <QtCore/QObject>
#include <QtCore/QVector>

bool checkChannelId(const QString& channelId)
{
    QChannelInfo info;
    return info.parse(channelId) && info.isValid() && info.archive && info.archiveIndex == 0;
}

QString archivePlayerObject(const QString& channelId, int player, const QString& type)
{
    QChannelInfo info(channelId);
    info.archive = true;
    info.archiveIndex = player;
    if (!type.isEmpty())
        info.type = type;
    return info.name();
}

namespace {

IfArchiveReader* playerReader(IfApp* app, int player)
{
    IfArchive* archive = app ? app->archive() : nullptr;
    return archive ? archive->reader(player) : nullptr;
}

qint64 frameTime(IfFrame* frame)
{
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    return meta ? meta->time() : 0;
}

} // namespace

QArchiveLocalStream::QArchiveLocalStream(IfApp* app, IfArchiveStorage* storage, const QString& channelId,
    IfTaskScheduler* queue, int player, QArchiveChannelWriter* writer)
    : m_app(app)
    , m_player(player)
    , m_name(QStringLiteral("LOCAL STREAM ") + channelId)
    , m_playerObject(archivePlayerObject(channelId, player))
    , m_writer(writer)
{
    Q_ASSERTL(checkChannelId(channelId));
    m_reader = storage ? storage->reader(channelId) : nullptr;
    // Logged with the text of the call it stands for; a missing archive service is no crash.
    IfArchiveReader* reader = playerReader(m_app, player);
    qAssertL(reader && reader->registerVideoStream(this),
        "Q_VERIFY(m_app->archive()->reader(player)->registerVideoStream(this)) failed at " __FILE__
        ":" Q_ASSERTL_STR(__LINE__),
        __FILE__, __LINE__);

    QChannelInfo info(m_playerObject);
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    IfObjectProxyService* proxy = nullptr;
    if (objects && objects->object(info.name(), IfObjectProxyService::IID, reinterpret_cast<void**>(&proxy)) && proxy) {
        const QIfPtr<IfObjectProxyService> held = QIfPtr<IfObjectProxyService>::adopt(proxy);
        IfVideoChannelService* service = nullptr;
        if (held->query(&service) && service) {
            m_service = QIfPtr<IfVideoChannelService>::adopt(service);
            m_consumers.connectEmpty(m_service->activityNotify(), this, &QArchiveLocalStream::consumersChanged);
        }
    }
    m_channel = std::make_unique<QVideoChannelObserver1>(queue, app, 1, info.device);
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_channel->registerActivationHandler(this, &QArchiveLocalStream::streamActivated));
    Q_VERIFY(m_channel->registerHandlerForAdmin(this, &QArchiveLocalStream::archiveRecordStart));
    Q_VERIFY(m_channel->registerHandlerForAdmin(this, &QArchiveLocalStream::archiveRecordStartMsg));
    Q_VERIFY(m_channel->connectEx(m_app->objects(), info.name()));
    // clang-format on
    if (m_reader) {
        m_channel->sendData(0, QObject::tr("Cursor not set"));
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_storage = storage;
    } else {
        m_channel->sendData(0, QObject::tr("Archive not open"));
    }
}

QArchiveLocalStream::~QArchiveLocalStream()
{
    m_consumers.disconnectAll();
    m_service.reset();
    IfArchiveReader* reader = playerReader(m_app, m_player);
    qAssertL(reader && reader->unregisterVideoStream(this),
        "Q_VERIFY(m_app->archive()->reader(m_player)->unregisterVideoStream(this)) failed at " __FILE__
        ":" Q_ASSERTL_STR(__LINE__),
        __FILE__, __LINE__);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_observer = nullptr;
    }
    m_channel->disconnect();
    m_channel.reset();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_reader)
        m_reader->destroy();
    m_reader = nullptr;
    m_storage = nullptr;
    m_current.reset();
    m_back.clear();
}

QString QArchiveLocalStream::name() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_name;
}

bool QArchiveLocalStream::registerObserver(IfMediaStreamObserver* observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_observer || !observer)
        return false;
    m_observer = observer;
    return true;
}

bool QArchiveLocalStream::unregisterObserver(IfMediaStreamObserver* observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!observer || m_observer != observer)
        return false;
    m_observer = nullptr;
    return true;
}

bool QArchiveLocalStream::hasObserver() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_observer != nullptr;
}

// Read from the storage each time: a range taken once would end where the recording stood when the
// stream was made.
qint64 QArchiveLocalStream::firstTime() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_storage ? m_storage->time1() : 0;
}

qint64 QArchiveLocalStream::lastTime() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_storage ? m_storage->time2() : 0;
}

qint64 QArchiveLocalStream::position() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastPosition;
}

void QArchiveLocalStream::setPlayMode(int mode, int speed)
{
    Notice notice;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const bool wasBack = m_mode == 1;
        const bool keysBefore = m_speed > 128;
        m_mode = mode;
        m_speed = speed;
        const bool back = mode == 1;
        const bool changed = back != wasBack || (back && keysBefore != (speed > 128));
        // Before the first seek there is no picture to turn round at.
        if (!changed || !m_reader || m_lastPosition <= 0)
            return;
        if (back)
            loadBackLocked(m_lastPosition, &notice);
        else if (mode == 0)
            forwardAfterLocked(m_lastPosition, &notice);
    }
    tell(notice);
}

int QArchiveLocalStream::mode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_mode;
}

int QArchiveLocalStream::speed() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_speed;
}

qint64 QArchiveLocalStream::nextPosition() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if ((m_mode != 0 && m_mode != 1) || !m_reader)
        return NothingToPlay;
    return m_position;
}

bool QArchiveLocalStream::watched() const { return m_channel && m_channel->isStreamActive(0); }

bool QArchiveLocalStream::seek(qint64 time)
{
    Notice notice;
    bool found = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        found = seekLocked(time, &notice);
    }
    tell(notice);
    return found;
}

bool QArchiveLocalStream::seekLocked(qint64 time, Notice* notice)
{
    m_lastPosition = time;
    m_back.clear();
    // Read before the consumers are: one that comes meanwhile is given the position again.
    const quint64 consumers = m_consumerChanges.load();
    if (watched() && m_reader && m_reader->seek(time, 1)) {
        m_handedTo = consumers;
        m_current.reset();
        IfFrame* frame = nullptr;
        if (m_reader->read(&frame) && frame) {
            m_current = QIfPtr<IfFrame>::adopt(frame);
            setPosition(frameTime(frame), notice);
            // Frames up to and including the sought time are passed over.
            while (m_position >= 1 && m_position <= time && nextLocked(notice)) { }
        } else {
            setPosition(NothingToPlay, notice);
        }
        // Backwards, the next step shows the picture before the one the seek showed.
        if (m_mode == 1)
            loadBackLocked(m_lastPosition, notice);
        return true;
    }
    if (m_position != NothingToPlay) {
        m_position = NothingToPlay;
        notice->observer = m_observer;
        notice->position = NothingToPlay;
        notice->pending = true;
    }
    return false;
}

bool QArchiveLocalStream::next()
{
    Notice notice;
    bool moved = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        moved = m_mode == 1 ? backLocked(&notice) : nextLocked(&notice);
    }
    tell(notice);
    return moved;
}

bool QArchiveLocalStream::backLocked(Notice* notice)
{
    if (m_back.isEmpty() || !m_reader)
        return false;
    const qint64 shown = frameTime(m_back.last().get());
    m_lastPosition = shown;
    const quint64 consumers = m_consumerChanges.load();
    if (!watched()) {
        m_back.clear();
        setPosition(NothingToPlay, notice);
        return true;
    }
    m_handedTo = consumers;
    const QList<QIfPtr<IfFrame>> group = m_back;
    for (const QIfPtr<IfFrame>& frame : group)
        m_channel->sendFrame(0, frame.get());
    loadBackLocked(shown, notice);
    return true;
}

void QArchiveLocalStream::loadBackLocked(qint64 before, Notice* notice)
{
    m_back.clear();
    m_current.reset();
    qint64 position = NothingToPlay;
    const bool keysOnly = m_speed > 128;
    qint64 from = before - 1;
    // A seek can land on the key picture after the time asked for (one before the first of its part
    // of the file): each round asks again a little earlier.
    for (int round = 0; round < 6 && position == NothingToPlay && from >= 1 && watched(); ++round) {
        if (!m_reader->seek(from, 1))
            break;
        QList<QIfPtr<IfFrame>> group;
        IfFrame* frame = nullptr;
        while (group.size() < MaxBackGroup && m_reader->read(&frame) && frame) {
            QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
            frame = nullptr;
            const qint64 t = frameTime(held.get());
            if (t >= before)
                break;
            if (t >= 1)
                group.append(held);
            if (keysOnly && !group.isEmpty())
                break;
        }
        if (group.size() >= MaxBackGroup)
            group = group.mid(0, 1);
        if (!group.isEmpty()) {
            m_back = group;
            position = frameTime(m_back.last().get());
        } else {
            from -= qint64(1000) << round;
        }
    }
    setPosition(position, notice);
}

void QArchiveLocalStream::forwardAfterLocked(qint64 shown, Notice* notice)
{
    m_back.clear();
    m_current.reset();
    qint64 position = NothingToPlay;
    // The decoder holds the picture shown: play goes on with the one after it, nothing is handed on
    // again.
    if (watched() && m_reader->seek(shown, 1)) {
        IfFrame* frame = nullptr;
        while (m_reader->read(&frame) && frame) {
            QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
            frame = nullptr;
            if (frameTime(held.get()) > shown) {
                m_current = held;
                position = frameTime(m_current.get());
                break;
            }
        }
    }
    setPosition(position, notice);
}

bool QArchiveLocalStream::nextLocked(Notice* notice)
{
    if (!m_current || !m_reader)
        return false;
    m_lastPosition = frameTime(m_current.get());
    qint64 position = NothingToPlay;
    const quint64 consumers = m_consumerChanges.load();
    if (watched()) {
        m_handedTo = consumers;
        m_channel->sendFrame(0, m_current.get());
        m_current.reset();
        IfFrame* frame = nullptr;
        if (m_reader->read(&frame) && frame) {
            m_current = QIfPtr<IfFrame>::adopt(frame);
            position = frameTime(frame);
        }
    } else {
        m_current.reset();
    }
    setPosition(position, notice);
    return true;
}

void QArchiveLocalStream::setPosition(qint64 position, Notice* notice)
{
    if (position == m_position)
        return;
    const qint64 old = m_position;
    m_position = position;
    // A notice still to be given tells where the stream ended up.
    if (notice->pending)
        notice->position = position;
    // Only getting or losing a frame is news to the reader.
    if (position < 1 || old < 1) {
        notice->observer = m_observer;
        notice->position = position;
        notice->pending = true;
    }
}

void QArchiveLocalStream::tell(const Notice& notice)
{
    if (notice.pending && notice.observer)
        notice.observer->stateChanged(this, notice.position);
}

void QArchiveLocalStream::setWriter(QArchiveChannelWriter* writer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_writer = writer;
}

void QArchiveLocalStream::archiveRecordStart(int, IfArchiveRecordStart* cmd)
{
    QArchiveChannelWriter* writer = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        writer = m_writer;
    }
    if (writer)
        writer->recordStart(cmd);
    else
        cmd->cancel();
}

void QArchiveLocalStream::archiveRecordStartMsg(int, IfArchiveRecordStartMsg* msg)
{
    QArchiveChannelWriter* writer = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        writer = m_writer;
    }
    if (writer)
        writer->recordStartMessage(msg);
}

void QArchiveLocalStream::streamActivated(int, IfUnknownObject*, int value)
{
    if (value != 0)
        return;
    IfArchiveReader* reader = playerReader(m_app, m_player);
    IfMediaStream* media = reader ? reader->videoStream() : nullptr;
    const qint64 played = media ? media->position() : 0;
    Notice notice;
    {
        // Looked at and sought under one lock: a seek of the player's in between would be undone.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Every consumer there now was there when the position's pictures were handed.
        if (!watched() || m_handedTo == m_consumerChanges.load())
            return;
        // A seek made before anyone watched (the player's start) read nothing, and where it found
        // nothing to play the player has no position: the time it sought is read now, so that what
        // lies there (a picture, or why none can be shown) reaches the view that came.
        const qint64 time = played > 0 ? played : m_lastPosition;
        if (time > 0)
            seekLocked(time, &notice);
    }
    tell(notice);
}

QArchiveLocalMap::QArchiveLocalMap(
    IfApp* app, IfArchiveStorage* storage, const QString& channelId, IfTaskScheduler* queue, int player)
    : m_reader(playerReader(app, player))
    , m_storage(storage)
    , m_callback(queue)
    , m_watch(queue)
{
    m_mapReader = storage ? storage->mapReader(channelId) : nullptr;
    Q_ASSERTL(checkChannelId(channelId));
    IfObjectManager* objects = app ? app->objects() : nullptr;
    IfArchiveMapEx* map = nullptr;
    if (objects
        && objects->object(archivePlayerObject(channelId, player, QStringLiteral("map")), IfArchiveMapEx::IID,
            reinterpret_cast<void**>(&map))
        && map) {
        m_map = QIfPtr<IfArchiveMapEx>::adopt(map);
        if (m_reader)
            m_callback.connectEmpty(m_reader->rangeNotifier(), this, &QArchiveLocalMap::update);
    }
    if (m_map && m_reader && m_mapReader && m_watch.scheduler()) {
        m_newest = storage->time2();
        m_watch.set(this, &QArchiveLocalMap::watch);
        m_watch.schedule(WatchMs);
    }
    // A span the player shows already is filled at once: after a logout and a login the engine's
    // reader keeps its span, and the bar asks for the same one again, so no change of it comes.
    if (m_reader && m_reader->rangeBegin() < m_reader->rangeEnd())
        update();
}

QArchiveLocalMap::~QArchiveLocalMap()
{
    m_watch.cancel();
    m_callback.disconnectAll();
    if (m_mapReader)
        m_mapReader->destroy();
    m_mapReader = nullptr;
    m_map.reset();
}

void QArchiveLocalMap::update()
{
    if (!m_reader)
        return;
    QVector<quint32> colours(Buckets, 0);
    const qint64 from = m_reader->rangeBegin();
    const qint64 to = m_reader->rangeEnd();
    if (m_mapReader && m_map && m_mapReader->read(from, to, colours)) {
        m_unsettled = m_mapReader->settling();
        m_map->setData(from, to, from, to, colours.constData(), colours.size());
    }
}

void QArchiveLocalMap::watch()
{
    const qint64 newest = m_storage->time2();
    const qint64 from = m_reader->rangeBegin();
    const qint64 to = m_reader->rangeEnd();
    // Only pictures that land inside the span shown change the strip; the map reader gets the span's
    // last ones up to MapLagMs after the newest time passed its end, and a recording's last marks a
    // moment after its last picture (the newest time then moves no more).
    const bool inside = from < to && m_newest - MapLagMs < to && newest > from;
    if (newest != m_newest) {
        m_settle = inside ? SettleWatches : 0;
        if (inside)
            update();
    } else if (m_settle > 0) {
        --m_settle;
        update();
    } else if (m_unsettled) {
        update();
    }
    m_newest = newest;
    m_watch.schedule(WatchMs);
}
