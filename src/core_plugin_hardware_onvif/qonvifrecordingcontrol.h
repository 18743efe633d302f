#pragma once

#include "onvif/qonvifrecords.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <functional>
#include <memory>

class IfApp;
class IfDeviceInfo;
class IfPlaybackChannel;
class IfTaskScheduler;
class QOnvifRecordingReplay;
class QOnvifRecordingSearch;

// The edge recordings of one camera played into one playback channel of the local device: finds the
// camera's recordings, queues the ranges operators ask for and plays them one at a time. Every
// 60000 ms, at every change of the channel's running flag and after a range is queued, it checks the
// channel: once the range being played has finished it ends it and starts the next one, or searches.
// Posts a system event when a request is rejected and when a download starts and ends. Lives on the
// Qt network thread, as every ONVIF service.
class QOnvifRecordingControl : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 CheckIntervalMsec = 60000;
    // An idle control searches at this many checks (the first included).
    static constexpr int SearchEveryChecks = 60;

    QOnvifRecordingControl(IfApp* app, IfTaskScheduler* queue, IfDeviceInfo* device,
        const QOnvifEdgeRecordingChannel& channel, QObject* parent = nullptr);
    ~QOnvifRecordingControl() override;

    void requestCapabilities();
    const QOnvifEdgeRecordingChannel& channelInfo() const { return m_channelInfo; }
    // The table of the latest search results.
    QList<QOnvifRecording> recordings() const;
    // A search starts at the next check that finds the channel idle with nothing queued.
    void requestSearch() { m_searchRequested = true; }
    // The range being played (while the channel plays) with its state and progress, then the waiting
    // ranges.
    QList<QOnvifScheduledPlayback> scheduledPlaybacks() const;
    // What is still to fetch: the rest of the range being played, then the waiting ranges.
    QList<QOnvifPlaybackOptions> requestedPlaybacks() const;
    void schedulePlayback(const QOnvifPlaybackOptions& options);
    void schedulePlaybacks(const QList<QOnvifPlaybackOptions>& list);
    void stopPlayback(qint64 from, qint64 to);
    // Ends the range being played, with its download end event.
    void stopCurrentPlayback();
    void setDebugTrace(bool on);
    bool debugTrace() const { return m_debugTrace; }

    // The checks that got past the services and the idle test.
    int checkCount() const { return m_checkCount; }
    // Now in ms since 1970 UTC (the system clock unless set): the age of a waiting range is measured
    // against it.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    QOnvifRecordingSearch* search() const { return m_search; }
    QOnvifRecordingReplay* replay() const { return m_replay.get(); }

public slots:
    void checkPlaybackState();

private:
    void onCheckTimer();
    bool isChannelBusy() const;
    void dropExpired();
    void postEvent(int type, const QString& text, bool start, bool end);
    void info(const QString& text) const;

    IfApp* const m_app;
    IfTaskScheduler* const m_queue;
    IfDeviceInfo* m_device = nullptr; // a reference is held
    IfPlaybackChannel* m_playbackChannel = nullptr; // a reference is held
    const QOnvifEdgeRecordingChannel m_channelInfo;
    QOnvifRecordingSearch* m_search = nullptr; // child
    std::unique_ptr<QOnvifRecordingReplay> m_replay;
    QCoreCallback m_callbacks;
    QCoreTask m_checkTimer;
    std::function<qint64()> m_clock;
    bool m_debugTrace = false;
    bool m_searchRequested = false;
    int m_checkCount = 0;
};
