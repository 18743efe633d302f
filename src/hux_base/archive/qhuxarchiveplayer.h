#pragma once

#include "interfaces/archiveinterface.h"
#include "tasks/qarchivetask.h"
#include "tasks/qcorefunction.h"
#include "tasks/qcoretask.h"

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>

#include <atomic>
#include <memory>
#include <mutex>

class HuxInterface;
class IfArchiveReader;
class IfDeviceManager;
class IfMediaStream;
class IfTaskScheduler;
class QHuxArchivePlayerEvents;

// Moves the common playback position of one engine archive reader: commands from the GUI thread run on
// the archive thread while the caller waits; the step task shows the reader's frames at the pace of
// their own time stamps; state and syncing changes are signalled on the GUI thread.
class QHuxArchivePlayer : public QObject, public ArchivePlayerInterface
{
    Q_OBJECT
    Q_INTERFACES(ArchivePlayerInterface)

public:
    QHuxArchivePlayer(
        HuxInterface* app, IfTaskScheduler* archiveQueue, int number, QObject* parent = nullptr);
    // Unregisters from the stream and cancels the step task on the archive thread before it goes.
    ~QHuxArchivePlayer() override;

    int playerNo() const override { return m_number; }
    QString name() const override;
    bool isSyncing() const override;
    State state() const override;
    qint64 currentTime() const override;
    Q_INVOKABLE qint64 minTime() const override;
    Q_INVOKABLE qint64 maxTime() const override;
    Q_INVOKABLE void setPlaybackSpeed(int speed) override;
    Q_INVOKABLE int playbackSpeed() const override;
    Q_INVOKABLE void seek(qint64 time) override;
    Q_INVOKABLE void stepForw() override;
    Q_INVOKABLE void stepBack() override;
    Q_INVOKABLE void playForw() override;
    Q_INVOKABLE void playBack() override;
    Q_INVOKABLE void fastPlayForw() override;
    Q_INVOKABLE void fastPlayBack() override;
    Q_INVOKABLE void stop() override;
    void setMapRange(qint64 time1, qint64 time2) override;
    qint64 mapBegin() const override;
    qint64 mapEnd() const override;
    void addEvents(const QList<ArchivePlayerEvent>& events) override;
    void removeEvents(const void* owner) override;
    // The events named by the channel, and, for an archive channel of this player, those named by the
    // live channel recorded into it (recordingChannel), in list order.
    QList<ArchivePlayerEvent> events(const QString& channel) const override;
    void playChannelEvents(const QString& channel) override;
    void playEvents(const QList<ArchivePlayerEvent>& list) override;
    bool isPlayingEvents() const override;
    ArchivePlayerEvent currentEvent() const override;

    // The stream's word on its next frame (any thread); always true.
    bool nextTimeChanged(IfMediaStream* stream, qint64 nextTime);

    // The archive channel of that archive index recorded from a live channel, named as a display that
    // opens the camera's recording names it, when the device records that camera there; any other
    // name (an archive channel, a live camera without that recording, no channel) as it is. Marks
    // named by the live camera, as the alarm manager names its own, thus reach the camera's row.
    static QString recordingChannel(const IfDeviceManager* devices, const QString& channel, int archiveIndex);

    // The wall clock of the pacing; set before playing.
    void setWallClock(QArchiveTask::Clock clock);
    QHuxArchivePlayerEvents* playlist() const { return m_playlist; }

signals:
    void stateChanged();
    void mapRangeChanged(qint64 time1, qint64 time2);
    void eventListChanged();
    void syncingChanged();
    void seeking(qint64 time);
    void currEventChanged();

private slots:
    void onConnectionStateChanged(bool connected);

private:
    class Observer;
    class Notification;
    // Read and cleared on the archive thread only (or once that thread has ended).
    struct Life
    {
        std::atomic<QHuxArchivePlayer*> owner { nullptr };
    };

    // Archive thread.
    bool doPlay(int state);
    bool doStop();
    bool doSeek(qint64 time);
    bool doSetSpeed(int speed);
    bool doCancel();
    bool doLeave();
    void handleNextTime(qint64 nextTime);
    void playSetup(int direction, int streamSpeed, int rate);
    void restart();
    bool setState(State state);
    void setSyncing(bool syncing, qint64 nextTime);
    void postState();
    void playStep();
    bool stepOnce();
    // GUI thread, through the notifiers.
    void emitStateChanged();
    void emitSyncingChanged();

    mutable QMutex m_mutex;
    HuxInterface* m_app;
    State m_state = Stopped;
    int m_number;
    bool m_syncing = false;
    qint64 m_position = 0;
    int m_speed = 16;
    IfArchiveReader* m_reader = nullptr;
    IfMediaStream* m_archiveStream = nullptr;
    IfTaskScheduler* m_archiveQueue;
    QCoreFunction m_function;
    QCoreTask m_stateNotifier;
    QCoreTask m_syncingNotifier;
    QArchiveTask m_step;
    QList<ArchivePlayerEvent> m_events;
    QHuxArchivePlayerEvents* m_playlist = nullptr;
    std::unique_ptr<Observer> m_observer;
    std::shared_ptr<Life> m_life;
    bool m_registered = false;
};
