#include "qarchivechannelwriter.h"

#include "archive/qarchivemessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifarchiveplugin.h"
#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtCore/QDebug>
#include <QtCore/QObject>

#include <algorithm>
#include <utility>

namespace {

// What the writer asks of the camera: its largest picture.
constexpr int SubscribeSize = 0xFFFF;
// The waiting frames of the frame callback are kept within this of the newest key frame.
constexpr int FrameLimitMs = 100;
constexpr qint64 DefaultMaximumSeconds = 60;

bool isKey(IfFrame* frame) { return frame->meta()->frameType() == IfFrameMeta::KeyFrame; }

} // namespace

int effectiveRecordMode(const QArchiveRecordRequests& requests, qint64 now, qint64* expiry)
{
    int mode = IfArchivePlugin::RecModeDisabled;
    qint64 end = 0;
    for (const QArchiveRecordRequest& request : requests) {
        if (request.expiry < now)
            continue;
        if (request.mode < mode) {
            mode = request.mode;
            end = request.expiry;
        } else if (request.mode == mode) {
            end = std::max(end, request.expiry);
        }
    }
    if (expiry)
        *expiry = mode == IfArchivePlugin::RecModeDisabled ? 0 : end;
    return mode;
}

QArchivePrealarmQueue::QArchivePrealarmQueue(qint64 queueSize, bool keyOnly, qint64 maximum)
    : m_length(std::max<qint64>(0, std::min(std::max<qint64>(queueSize, 0), maximum)))
    , m_keyOnly(keyOnly)
{
}

bool QArchivePrealarmQueue::headDue() const
{
    return !m_frames.empty() && m_frames.front().time <= m_releaseTime;
}

bool QArchivePrealarmQueue::takeDue(QIfPtr<IfFrame>* out)
{
    if (!headDue())
        return false;
    *out = std::move(m_frames.front().frame);
    m_bytes -= m_frames.front().bytes;
    m_frames.pop_front();
    return true;
}

size_t QArchivePrealarmQueue::secondKey() const
{
    for (size_t i = 1; i < m_frames.size(); ++i) {
        if (m_frames[i].key)
            return i;
    }
    return m_frames.size();
}

void QArchivePrealarmQueue::dropOldestGroup(size_t nextKey)
{
    for (size_t i = 0; i < nextKey; ++i) {
        m_bytes -= m_frames.front().bytes;
        m_frames.pop_front();
    }
}

bool QArchivePrealarmQueue::push(IfFrame* frame, bool release, qint64 arrivalMs)
{
    const bool key = isKey(frame);
    if (release)
        m_releaseTime = frame->meta()->time();
    else if (m_keyOnly && !key)
        return true;
    const qint64 bytes = std::max(0, frame->size());
    m_frames.push_back(Entry { QIfPtr<IfFrame>(frame), frame->meta()->time(), arrivalMs, bytes, key });
    m_bytes += bytes;
    if (key && !headDue())
        trim();
    return enforceBounds();
}

void QArchivePrealarmQueue::trim()
{
    const qint64 lengthMs = m_length * 1000;
    while (m_frames.size() >= 2) {
        const size_t second = secondKey();
        if (second >= m_frames.size())
            return;
        qint64 span = 0;
        if (__builtin_sub_overflow(m_frames.back().time, m_frames[second].time, &span) || span < lengthMs)
            return;
        dropOldestGroup(second);
    }
}

bool QArchivePrealarmQueue::enforceBounds()
{
    const qint64 arrivalBound = (2 * m_length) * 1000 + ExtraArrivalMs;
    auto over = [&] {
        return !m_frames.empty()
            && (m_frames.back().arrival - m_frames.front().arrival > arrivalBound || m_bytes > MaxBytes);
    };
    if (!over())
        return true;
    if (!m_boundWarned) {
        m_boundWarned = true;
        qWarning().noquote() << "Pre-alarm queue over its bound: its oldest frames are dropped";
    }
    while (over()) {
        const size_t second = secondKey();
        if (second >= m_frames.size()) {
            clear();
            return false;
        }
        dropOldestGroup(second);
    }
    return true;
}

void QArchivePrealarmQueue::clear()
{
    m_frames.clear();
    m_bytes = 0;
    m_releaseTime = 0;
}

QArchiveChannelWriter::QArchiveChannelWriter(IfApp* app, IfArchiveStorage* storage, const QString& channelId,
    IfTaskScheduler* queue, int stream, int recordMode, bool disconnect, int queueSize, bool keyOnly,
    const QArchiveClock& clock, std::shared_ptr<QArchiveRecordRequests> requests)
    : m_app(app)
    , m_callback(queue)
    , m_channelId(channelId)
    , m_stream(stream)
    , m_disconnect(disconnect)
    , m_recordMode(recordMode)
    , m_queueSize(queueSize)
    , m_requests(requests ? std::move(requests) : std::make_shared<QArchiveRecordRequests>())
    , m_clock(clock)
    , m_drainTask(queue)
{
    m_storageWriter = storage ? storage->writer(channelId) : nullptr;
    qint64 maximum = DefaultMaximumSeconds;
    if (IfCmdLine* options = app ? app->cmdLine() : nullptr) {
        bool ok = false;
        const qint64 value
            = options->value(QStringLiteral("archive.maxPrealarmQueueSize"), DefaultMaximumSeconds)
                  .toLongLong(&ok);
        if (ok)
            maximum = value;
    }
    m_queue = std::make_unique<QArchivePrealarmQueue>(queueSize, keyOnly, maximum);
    // The channel's own mode is its request; a mode changed to none withdraws it.
    if (recordMode != IfArchivePlugin::RecModeDisabled)
        setRequest(QString(), 0, recordMode, false);
    else
        m_requests->remove(QString());

    QChannelInfo info(channelId);
    info.archive = false;
    info.archiveIndex = 0;
    IfObjectManager* objects = app ? app->objects() : nullptr;
    IfVideoChannel* channel = nullptr;
    if (objects && objects->object(info.name(), IfVideoChannel::IID, reinterpret_cast<void**>(&channel))
        && channel)
        m_channel = QIfPtr<IfVideoChannel>::adopt(channel);
    if (m_channel) {
        IfVideoStream* source = m_channel->stream(m_stream);
        if (source)
            m_callback.connectFrame(
                source->encodedNotifier(), this, &QArchiveChannelWriter::onFrame, 0, FrameLimitMs);
    }
    m_drainTask.set(this, &QArchiveChannelWriter::drain);
    m_listed = cameraListed();
    // A camera leaves the list when it is removed: the registry tells of the change a while later.
    IfDeviceManager* devices = app ? app->devices() : nullptr;
    if (devices && devices->notifier())
        m_callback.connectEmpty(devices->notifier(), this, &QArchiveChannelWriter::devicesChanged);
    recompute();
}

QArchiveChannelWriter::~QArchiveChannelWriter()
{
    m_callback.disconnectAll();
    m_drainTask.cancel();
    if (m_channel && m_subscribed) {
        if (IfVideoStream* source = m_channel->stream(m_stream))
            source->encRelease(this);
        m_subscribed = false;
        flush();
        m_keyFrameSeen = false;
    }
    m_queue.reset();
    m_channel.reset();
}

void QArchiveChannelWriter::setRequest(const QString& id, qint64 seconds, int mode, bool ignoreLimits)
{
    // Huge times would overflow the expiry; the longest request is the permanent one.
    const qint64 span = seconds > 0 ? std::min(seconds, PermanentSeconds) : PermanentSeconds;
    m_requests->insert(id, QArchiveRecordRequest { m_clock.now() + span * 1000, mode, ignoreLimits });
    recompute();
}

bool QArchiveChannelWriter::recordStart(const QArchiveRecordInfo& req)
{
    bool valid = Q_ASSERTL(!req.id.isEmpty());
    valid = Q_ASSERTL(req.time >= 0) && valid;
    valid = Q_ASSERTL(req.mode >= 0) && valid;
    valid = Q_ASSERTL(req.mode <= IfArchivePlugin::RecModeMax) && valid;
    if (!valid)
        return false;
    if (req.mode == IfArchivePlugin::RecModeDisabled) {
        m_requests->remove(req.id);
        recompute();
    } else {
        setRequest(req.id, req.time, req.mode, req.ignoreLimits);
    }
    // A removed device's archive channel stays for its recordings while no camera feeds it: the
    // request is kept (a camera given the number later records), but it is not answered as recording.
    noteListing(cameraListed());
    if (req.mode != IfArchivePlugin::RecModeDisabled && !m_listed) {
        if (!m_goneWarned) {
            m_goneWarned = true;
            qWarning().noquote() << QStringLiteral("Recording of %1 not started: its camera is gone.").arg(m_channelId);
        }
        return false;
    }
    return true;
}

bool QArchiveChannelWriter::cameraListed() const
{
    IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
    if (!devices)
        return true;
    QChannelInfo info(m_channelId);
    info.archive = false;
    info.archiveIndex = 0;
    return devices->isChannelAvailable(info.name());
}

void QArchiveChannelWriter::devicesChanged() { noteListing(cameraListed()); }

void QArchiveChannelWriter::noteListing(bool listed)
{
    const bool was = std::exchange(m_listed, listed);
    if (listed) {
        // A camera given the number: its own end is said again.
        if (!was)
            m_goneWarned = false;
        if (m_cameraGone) {
            m_cameraGone = false;
            recompute();
        }
        return;
    }
    // A writer made before its camera was listed keeps its old way: it never saw the camera go.
    if (!was || m_cameraGone)
        return;
    m_cameraGone = true;
    if (m_effectiveMode != IfArchivePlugin::RecModeDisabled && !m_goneWarned) {
        m_goneWarned = true;
        qWarning().noquote() << QStringLiteral("Recording of %1 ended: its camera is gone.").arg(m_channelId);
    }
    // Unsubscribes: what was released before the camera went is written, the rest dropped.
    recompute();
}

namespace {

// Why a record request was not taken, as its answer says it.
QString refusal(const QArchiveRecordInfo& req, const QString& channelId)
{
    if (req.id.isEmpty())
        return QObject::tr("A record request names its requester.");
    if (req.time < 0)
        return QObject::tr("The record time %1 is negative.").arg(req.time);
    if (req.mode < 0 || req.mode > IfArchivePlugin::RecModeMax)
        return QObject::tr("The record mode %1 is not one of 0 to %2.").arg(req.mode).arg(IfArchivePlugin::RecModeMax);
    return QObject::tr("Recording of %1 not started: its camera is gone.").arg(channelId);
}

} // namespace

void QArchiveChannelWriter::recordStart(IfArchiveRecordStart* cmd)
{
    if (!cmd)
        return;
    if (recordStart(cmd->req().record))
        cmd->setResult(true);
    else
        cmd->setError(IfCmdBase::Failed, refusal(cmd->req().record, m_channelId));
}

void QArchiveChannelWriter::recordStartMessage(IfArchiveRecordStartMsg* msg)
{
    if (msg)
        recordStart(msg->data().record);
}

void QArchiveChannelWriter::recompute()
{
    const qint64 now = m_clock.now();
    for (auto it = m_requests->begin(); it != m_requests->end();) {
        if (it->expiry < now)
            it = m_requests->erase(it);
        else
            ++it;
    }
    m_effectiveMode = effectiveRecordMode(*m_requests, now, &m_effectiveExpiry);
    if (!m_channel)
        return;
    // Without disconnect the writer stays subscribed for its pre-alarm, as long as its camera is there.
    const bool wanted
        = !m_cameraGone && (!m_disconnect || m_effectiveMode != IfArchivePlugin::RecModeDisabled);
    if (wanted != m_subscribed)
        subscribe(wanted);
}

void QArchiveChannelWriter::subscribe(bool on)
{
    IfVideoStream* source = m_channel->stream(m_stream);
    m_subscribed = on;
    if (on) {
        if (source)
            source->encActivate(this, SubscribeSize, SubscribeSize);
        return;
    }
    if (source)
        source->encRelease(this);
    flush();
    m_keyFrameSeen = false;
}

bool QArchiveChannelWriter::releaseDecision(IfFrame* frame)
{
    if (m_effectiveMode != IfArchivePlugin::RecModeDisabled && m_clock.now() > m_effectiveExpiry)
        recompute();
    switch (m_effectiveMode) {
    case IfArchivePlugin::RecModeAllFrames:
        return true;
    case IfArchivePlugin::RecModeDVR:
        return frame->meta()->record();
    default:
        return false;
    }
}

void QArchiveChannelWriter::onFrame(IfFrame* frame, int id)
{
    Q_ASSERTL(id == 0);
    IfFrameMeta* meta = frame ? frame->meta() : nullptr;
    if (!meta || meta->time() == 0)
        return;
    m_lastArrival = m_clock.now();
    m_lastArrivalMarked = meta->record();
    if (isKey(frame))
        m_keyFrameSeen = true;
    writeOneDue();
    if (m_subscribed && m_keyFrameSeen) {
        const bool release = releaseDecision(frame);
        // The decision may have ended the last request and unsubscribed.
        if (m_subscribed && m_keyFrameSeen && !m_queue->push(frame, release, m_lastArrival))
            m_keyFrameSeen = false;
    } else {
        m_keyFrameSeen = false;
    }
    armDrain();
}

void QArchiveChannelWriter::write(IfFrame* frame)
{
    if (!m_storageWriter)
        return;
    m_writeRefused = !m_storageWriter->write(frame);
    if (!m_writeRefused)
        m_lastWritten = m_clock.now();
}

void QArchiveChannelWriter::writeOneDue()
{
    QIfPtr<IfFrame> due;
    if (m_queue->takeDue(&due))
        write(due.get());
}

void QArchiveChannelWriter::writeAllDue()
{
    QIfPtr<IfFrame> due;
    while (m_queue->takeDue(&due)) {
        write(due.get());
        due.reset();
    }
}

void QArchiveChannelWriter::flush()
{
    writeAllDue();
    m_queue->clear();
}

void QArchiveChannelWriter::armDrain()
{
    if (m_drainArmed || !m_drainTask.scheduler())
        return;
    m_drainArmed = true;
    m_drainTask.schedule(DrainMs);
}

void QArchiveChannelWriter::drain()
{
    m_drainArmed = false;
    const qint64 quiet = m_clock.now() - m_lastArrival;
    if (quiet < DrainMs) {
        m_drainArmed = true;
        m_drainTask.schedule(DrainMs - quiet);
        return;
    }
    // A camera that went quiet: its last seconds go to disk instead of waiting in memory, and an
    // ended request is noticed without a frame.
    if (m_effectiveMode != IfArchivePlugin::RecModeDisabled && m_clock.now() > m_effectiveExpiry)
        recompute();
    writeAllDue();
}
