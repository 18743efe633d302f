#include "qonvifrecordingcontrol.h"

#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifplaybackchannel.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qonvifrecordingreplay.h"
#include "qonvifrecordingsearch.h"
#include "texts/qtimestamp.h"

namespace {

const QString kSource = QStringLiteral("OnvifRecordingControl");

enum EventType { RejectedEvent = 2, DownloadEvent = 3 };

QString playbackObject(IfDeviceInfo* device, int channel)
{
    return device ? device->channelObject(QStringLiteral("videoPlayback"), channel, -1) : QString();
}

} // namespace

QOnvifRecordingControl::QOnvifRecordingControl(IfApp* app, IfTaskScheduler* queue, IfDeviceInfo* device,
    const QOnvifEdgeRecordingChannel& channel, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_queue(queue)
    , m_device(device)
    , m_channelInfo(channel)
    , m_callbacks(queue)
    , m_checkTimer(queue)
    , m_clock(&QTimestamp::now)
{
    if (m_device)
        m_device->addRef();
    m_search = new QOnvifRecordingSearch(m_app ? m_app->log() : nullptr, channel, this);
    const QString channelObject = playbackObject(m_device, channel.playbackChannel);
    // The spelling of this call is the text of its warning.
    // clang-format off
    if (m_app && m_app->objects())
        Q_VERIFYL(m_app->objects()->object(channelObject, &m_playbackChannel));
    // clang-format on
    // The replay resets the channel: no range, not running.
    m_replay = std::make_unique<QOnvifRecordingReplay>(m_app, m_queue, channel, channelObject);
    if (m_playbackChannel && m_playbackChannel->runningNotify())
        m_callbacks.connectEmpty(
            m_playbackChannel->runningNotify(), this, &QOnvifRecordingControl::checkPlaybackState);
    m_checkTimer.set(this, &QOnvifRecordingControl::onCheckTimer);
    m_checkTimer.schedule(CheckIntervalMsec);
}

QOnvifRecordingControl::~QOnvifRecordingControl()
{
    m_checkTimer.cancel();
    m_callbacks.disconnectAll();
    stopCurrentPlayback();
    m_replay.reset();
    if (m_playbackChannel)
        m_playbackChannel->release();
    if (m_device)
        m_device->release();
}

void QOnvifRecordingControl::requestCapabilities() { m_search->requestCapabilities(); }

QList<QOnvifRecording> QOnvifRecordingControl::recordings() const { return m_search->recordings(); }

void QOnvifRecordingControl::setDebugTrace(bool on)
{
    m_debugTrace = on;
    m_search->setDebugTrace(on);
    m_replay->streamManager().m_debugTrace = on;
}

void QOnvifRecordingControl::info(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->info(text, kSource, m_channelInfo.address);
}

void QOnvifRecordingControl::onCheckTimer()
{
    m_checkTimer.schedule(CheckIntervalMsec);
    checkPlaybackState();
}

bool QOnvifRecordingControl::isChannelBusy() const
{
    return m_playbackChannel && !m_playbackChannel->isFinished();
}

void QOnvifRecordingControl::checkPlaybackState()
{
    if (!m_search->hasServices()) {
        requestCapabilities();
        return;
    }
    if (isChannelBusy())
        return;
    stopCurrentPlayback();
    if (!m_replay->queue().isEmpty()) {
        dropExpired();
        if (!m_replay->startNextPlayback(m_search->table())) {
            // No recording reaches the end of the earliest range yet: a new search may find one.
            m_search->startSearch();
        } else if (m_replay->isPlaying()) {
            const QOnvifPlaybackOptions& current = m_replay->queue().current();
            postEvent(DownloadEvent,
                tr("Downloading egde recordings for the time range: %1")
                    .arg(QOnvifPlaybackQueue::rangeText(current.from, current.to)),
                true, false);
        }
    } else if (m_searchRequested || m_checkCount % SearchEveryChecks == 0) {
        m_search->startSearch();
        m_searchRequested = false;
    }
    ++m_checkCount;
}

void QOnvifRecordingControl::dropExpired()
{
    const qint64 oldest = QOnvifPlaybackQueue::oldestRecorded(m_search->table(), m_clock());
    for (const QOnvifPlaybackOptions& range : m_replay->queue().dropExpired(oldest)) {
        const QString text = QOnvifPlaybackQueue::rejectionText(range);
        postEvent(RejectedEvent, text, false, false);
        info(text);
    }
}

void QOnvifRecordingControl::postEvent(int type, const QString& text, bool start, bool end)
{
    IfAppLog* log = m_app ? m_app->log() : nullptr;
    if (!log)
        return;
    QDvrEvent event;
    log->makeEvent(&event, 1, type, nullptr);
    event.dvrId = m_device ? m_device->id() : QString();
    event.sourceType = QStringLiteral("video");
    event.source = m_channelInfo.playbackChannel;
    event.message = text;
    // A download start carries only its start time, its end only the end time.
    if (start) {
        event.time2 = 0;
        event.localTime2 = 0;
    } else if (end) {
        event.time1 = 0;
        event.localTime1 = 0;
    }
    log->postEvent(event);
}

void QOnvifRecordingControl::stopCurrentPlayback()
{
    if (!m_replay || !m_replay->isPlaying())
        return;
    const QOnvifPlaybackOptions ended = m_replay->stopCurrentPlayback();
    postEvent(DownloadEvent,
        tr("Downloading egde recordings for the time range: %1")
            .arg(QOnvifPlaybackQueue::rangeText(ended.from, ended.to)),
        false, true);
}

void QOnvifRecordingControl::schedulePlayback(const QOnvifPlaybackOptions& options)
{
    QStringList lines;
    const bool accepted = m_replay->queue().schedule(options, &lines);
    for (const QString& line : lines)
        info(line);
    if (accepted)
        checkPlaybackState();
}

void QOnvifRecordingControl::schedulePlaybacks(const QList<QOnvifPlaybackOptions>& list)
{
    QStringList lines;
    for (const QOnvifPlaybackOptions& options : list)
        m_replay->queue().schedule(options, &lines);
    for (const QString& line : lines)
        info(line);
    checkPlaybackState();
}

void QOnvifRecordingControl::stopPlayback(qint64 from, qint64 to)
{
    QOnvifPlaybackQueue& queue = m_replay->queue();
    queue.remove(from, to);
    if (!m_replay->isPlaying() || queue.current().from != from || queue.current().to != to)
        return;
    stopCurrentPlayback();
    checkPlaybackState();
}

QList<QOnvifScheduledPlayback> QOnvifRecordingControl::scheduledPlaybacks() const
{
    QList<QOnvifScheduledPlayback> list;
    if (isChannelBusy()) {
        QOnvifScheduledPlayback playing;
        playing.options = m_replay->queue().current();
        playing.state = m_playbackChannel->source();
        playing.progress = m_playbackChannel->progress();
        list << playing;
    }
    for (const QOnvifPlaybackOptions& options : m_replay->queue().waiting()) {
        QOnvifScheduledPlayback waiting;
        waiting.options = options;
        waiting.state = tr("Waiting...");
        list << waiting;
    }
    return list;
}

QList<QOnvifPlaybackOptions> QOnvifRecordingControl::requestedPlaybacks() const
{
    QList<QOnvifPlaybackOptions> list;
    if (isChannelBusy()) {
        QOnvifPlaybackOptions rest = QOnvifPlaybackQueue::idle();
        rest.from = m_playbackChannel->currentTime();
        rest.to = rest.from + m_playbackChannel->remainingTime();
        list << rest;
    }
    return list + m_replay->queue().waiting();
}
