#pragma once

#include "interfaces/ifmediastream.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <memory>
#include <mutex>

class IfApp;
class IfArchiveMapEx;
class IfArchiveReader;
class IfArchiveRecordStart;
class IfArchiveRecordStartMsg;
class IfArchiveStorage;
class IfArchiveStorageMapReader;
class IfArchiveStorageReader;
class IfFrame;
class IfTaskScheduler;
class IfUnknownObject;
class IfVideoChannelService;
class QArchiveChannelWriter;
class QVideoChannelObserver1;

// Whether the name is an archive channel of archive index 0 ("video..arch..0..hux..3").
bool checkChannelId(const QString& channelId);
// The channel's object for one archive player: its archive index is the player number.
QString archivePlayerObject(const QString& channelId, int player, const QString& type = QString());

// One recorded channel played into the archive channel object of one player, under the control of
// that player's archive reader. The reader calls in from its own thread; everything else runs on the
// archive task queue. The observer is told outside the stream's lock.
// Play mode 1 plays backwards: each step hands on the group from the key picture before the picture
// shown up to the picture just before it (the decoder needs the group), or, above speed 128, the key
// picture before the one shown alone.
// The range is the storage's current one, so that its end follows a channel still recording.
// A view that comes is given what lies at the position (a seek there) unless every consumer there
// now was there when the position's pictures were handed: the activation reaches the task queue
// late, after a seek and steps made for the view that came, which would see them again.
class QArchiveLocalStream : public IfMediaStream
{
public:
    QArchiveLocalStream(IfApp* app, IfArchiveStorage* storage, const QString& channelId,
        IfTaskScheduler* queue, int player, QArchiveChannelWriter* writer);
    ~QArchiveLocalStream() override;
    QArchiveLocalStream(const QArchiveLocalStream&) = delete;
    QArchiveLocalStream& operator=(const QArchiveLocalStream&) = delete;

    QString name() const override;
    bool registerObserver(IfMediaStreamObserver* observer) override;
    bool unregisterObserver(IfMediaStreamObserver* observer) override;
    bool hasObserver() const override;
    qint64 firstTime() const override;
    qint64 lastTime() const override;
    qint64 position() const override;
    void setPlayMode(int mode, int speed) override;
    int mode() const override;
    int speed() const override;
    bool seek(qint64 time) override;
    qint64 nextPosition() const override;
    bool next() override;

    // The channel table points the stream at the channel's new writer.
    void setWriter(QArchiveChannelWriter* writer);
    QString playerObject() const { return m_playerObject; }

    void archiveRecordStart(int, IfArchiveRecordStart* cmd);
    void archiveRecordStartMsg(int, IfArchiveRecordStartMsg* msg);
    void streamActivated(int, IfUnknownObject*, int value);

private:
    struct Notice
    {
        IfMediaStreamObserver* observer = nullptr;
        qint64 position = 0;
        bool pending = false;
    };

    // Groups longer than this are played back by their key picture alone.
    static constexpr int MaxBackGroup = 500;

    bool seekLocked(qint64 time, Notice* notice);
    bool nextLocked(Notice* notice);
    bool backLocked(Notice* notice);
    void loadBackLocked(qint64 before, Notice* notice);
    void forwardAfterLocked(qint64 shown, Notice* notice);
    void setPosition(qint64 position, Notice* notice);
    void tell(const Notice& notice);
    bool watched() const;
    // Counts, on the consumer's thread, each first consumer of a kind that comes and each last one
    // that goes, before the queued activation is posted.
    void consumersChanged() { m_consumerChanges.fetch_add(1); }

    mutable std::recursive_mutex m_mutex;
    IfApp* const m_app;
    const int m_player;
    const QString m_name;
    const QString m_playerObject;
    IfArchiveStorageReader* m_reader = nullptr;
    QArchiveChannelWriter* m_writer = nullptr;
    IfMediaStreamObserver* m_observer = nullptr;
    std::unique_ptr<QVideoChannelObserver1> m_channel;
    // Direct, and connected before the observer: the count changes before its queued activation
    // can run. The channel is held while connected to.
    QIfPtr<IfVideoChannelService> m_service;
    QCoreCallback m_consumers;
    std::atomic<quint64> m_consumerChanges { 0 };
    // The count when pictures at the position were last handed to consumers; none yet.
    quint64 m_handedTo = ~quint64(0);
    QIfPtr<IfFrame> m_current;
    // Play mode 1: the frames the next step hands on, the picture to show last.
    QList<QIfPtr<IfFrame>> m_back;
    qint64 m_lastPosition = 0;
    qint64 m_position = 0;
    // The controller clears its channels before the storage goes; null without a reader.
    IfArchiveStorage* m_storage = nullptr;
    int m_mode = 0;
    int m_speed = 1;
};

// Keeps the player's timeline of one recorded channel filled from the storage's map reader: at its
// making when the player shows a span already, at each change of the player's span, and while the
// storage's newest time moves on inside it or less than MapLagMs after it (a channel still
// recording), looked at every WatchMs on the archive task queue, and SettleWatches times more once
// it stopped there (the recording's last marks land after it); also while the last read passed over
// a file changed a moment ago (a copy just made, a recorder just stopped), until one reads it settled.
class QArchiveLocalMap
{
public:
    // Entries of the colour strip handed to the map.
    static constexpr int Buckets = 1500;
    static constexpr qint64 WatchMs = 1000;
    // The storage library writes a recording channel's day map about a second after its frames,
    // so the map reader may lack the pictures of the last second or so before the newest time: the
    // strip is filled again until the newest time is this far past the span's end.
    static constexpr qint64 MapLagMs = 3000;
    static constexpr int SettleWatches = 3;

    QArchiveLocalMap(
        IfApp* app, IfArchiveStorage* storage, const QString& channelId, IfTaskScheduler* queue, int player);
    ~QArchiveLocalMap();
    QArchiveLocalMap(const QArchiveLocalMap&) = delete;
    QArchiveLocalMap& operator=(const QArchiveLocalMap&) = delete;

    bool hasMapObject() const { return bool(m_map); }
    void update();

private:
    void watch();

    IfArchiveReader* m_reader = nullptr;
    IfArchiveStorage* m_storage = nullptr;
    IfArchiveStorageMapReader* m_mapReader = nullptr;
    QIfPtr<IfArchiveMapEx> m_map;
    QCoreCallback m_callback;
    QCoreTask m_watch;
    qint64 m_newest = 0;
    int m_settle = 0;
    bool m_unsettled = false;
};
