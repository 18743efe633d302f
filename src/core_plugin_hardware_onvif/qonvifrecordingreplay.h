#pragma once

#include "onvif/qonvifrecords.h"
#include "qonvifplaybackqueue.h"
#include "qonvifrtspstreammanager.h"

#include <QtCore/QHash>
#include <QtCore/QString>

class IfApp;
class IfPlaybackChannelService;
class IfTaskScheduler;

// The replay half of a camera's recording control: the queue of ranges one playback channel is to
// fetch, and the replay session that plays one of them at a time into that channel through the
// stream manager's replay slot. The owner decides when (checks, searches, events); this class starts
// and stops. Used on its owner's thread only.
class QOnvifRecordingReplay
{
public:
    // playbackObject: the name of the playback channel object the frames go to.
    QOnvifRecordingReplay(IfApp* app, IfTaskScheduler* queue, const QOnvifEdgeRecordingChannel& channel,
        const QString& playbackObject);
    ~QOnvifRecordingReplay();
    QOnvifRecordingReplay(const QOnvifRecordingReplay&) = delete;
    QOnvifRecordingReplay& operator=(const QOnvifRecordingReplay&) = delete;

    QOnvifPlaybackQueue& queue() { return m_queue; }
    const QOnvifPlaybackQueue& queue() const { return m_queue; }
    QOnvifRtspStreamManager& streamManager() { return m_streamManager; }

    // Plays the earliest waiting range from the recording of the table that covers it; the range
    // leaves the queue even when the start fails. True with nothing waiting; false, the range
    // staying queued, when no recording reaches its end (a new search may find one).
    bool startNextPlayback(const QHash<QString, QOnvifRecording>& recordings);
    // Replays options from uri; on success it becomes the range being played.
    bool startPlayback(const QString& uri, const QOnvifPlaybackOptions& options);
    // Ends the range being played, if a replay session runs; returns the range it ended (idle: none).
    QOnvifPlaybackOptions stopCurrentPlayback();
    // Drops the waiting request of exactly [from, to]; for the range being played, ends it. True when
    // the range being played was ended (the owner then starts the next one).
    bool stopPlayback(qint64 from, qint64 to);
    bool isPlaying() const { return m_streamManager.isStreamStarted(QOnvifRtspStreamManager::ReplayStream); }

private:
    void resetChannel();

    IfPlaybackChannelService* m_channel = nullptr;
    QOnvifRtspStreamManager m_streamManager;
    QOnvifPlaybackQueue m_queue;
};
