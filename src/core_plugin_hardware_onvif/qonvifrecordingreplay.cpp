#include "qonvifrecordingreplay.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifplaybackchannelservice.h"
#include "qassert.h"

QOnvifRecordingReplay::QOnvifRecordingReplay(IfApp* app, IfTaskScheduler* queue,
    const QOnvifEdgeRecordingChannel& channel, const QString& playbackObject)
    : m_streamManager(app, queue, channel)
{
    m_streamManager.setPlaybackChannel(playbackObject);
    if (app && app->objects())
        Q_VERIFYL(app->objects()->object(playbackObject, &m_channel));
    resetChannel();
}

QOnvifRecordingReplay::~QOnvifRecordingReplay()
{
    stopCurrentPlayback();
    if (m_channel)
        m_channel->release();
}

void QOnvifRecordingReplay::resetChannel()
{
    if (!m_channel)
        return;
    m_channel->setRange(0, 0);
    m_channel->setRunning(false);
}

bool QOnvifRecordingReplay::startNextPlayback(const QHash<QString, QOnvifRecording>& recordings)
{
    if (m_queue.isEmpty())
        return true;
    const QOnvifPlaybackOptions next = m_queue.first();
    const QString token = QOnvifPlaybackQueue::chooseRecording(recordings, next.from, next.to);
    if (token.isEmpty())
        return false;
    startPlayback(recordings.value(token).replayUri, next);
    m_queue.removeStart(next.from);
    return true;
}

bool QOnvifRecordingReplay::startPlayback(const QString& uri, const QOnvifPlaybackOptions& options)
{
    m_streamManager.setStreamUri(QOnvifRtspStreamManager::ReplayStream, uri, QStringLiteral("RTSP"));
    // A session the RTSP plugin refused is no replay: the range must not stay "being played".
    const bool started = m_streamManager.startPlayback(options) && isPlaying();
    if (!Q_VERIFYL(started))
        return false;
    m_queue.setCurrent(options);
    // Until the session runs, the range keeps the channel busy: a check in between must not take the
    // replay just started for one that has ended.
    if (m_channel)
        m_channel->setRange(options.from, options.to);
    return true;
}

QOnvifPlaybackOptions QOnvifRecordingReplay::stopCurrentPlayback()
{
    if (!isPlaying())
        return QOnvifPlaybackQueue::idle();
    const QOnvifPlaybackOptions ended = m_queue.current();
    m_queue.clearCurrent();
    m_streamManager.stopPlayback();
    if (m_channel)
        m_channel->setRange(0, 0);
    return ended;
}

bool QOnvifRecordingReplay::stopPlayback(qint64 from, qint64 to)
{
    m_queue.remove(from, to);
    const QOnvifPlaybackOptions& current = m_queue.current();
    if (current.from != from || current.to != to || !isPlaying())
        return false;
    stopCurrentPlayback();
    return true;
}
