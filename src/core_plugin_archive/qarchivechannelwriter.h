#pragma once

#include "qarchiveclock.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <deque>
#include <memory>

class IfApp;
class IfArchiveRecordStart;
class IfArchiveRecordStartMsg;
class IfArchiveStorage;
class IfArchiveStorageWriter;
class IfFrame;
class IfTaskScheduler;
class IfVideoChannel;
struct QArchiveRecordInfo;

// One record request: until when (monotonic milliseconds), in which mode.
struct QArchiveRecordRequest
{
    qint64 expiry;
    int mode;
    bool ignoreLimits;
};
// The record requests of one archive channel by requester (the channel's own mode under the empty
// id). The channel table keeps them across the channel's writers: a writer made for changed
// settings goes on with the requests of the one before.
using QArchiveRecordRequests = QMap<QString, QArchiveRecordRequest>;
// The mode the requests ask for at now (the lowest one that has not expired), RecModeDisabled for
// none; expiry is the latest end of the requests of that mode.
int effectiveRecordMode(const QArchiveRecordRequests& requests, qint64 now, qint64* expiry = nullptr);

// The last seconds of one camera stream, oldest first, always starting at a key frame. Frames at or
// before the release time are due for writing.
class QArchivePrealarmQueue
{
public:
    // Beyond the length, a queue that cannot trim (no second key frame, or times running backwards)
    // is still held to these: arrival span 2 x length + 10 s, and this many bytes.
    static constexpr qint64 MaxBytes = 256LL * 1024 * 1024;
    static constexpr qint64 ExtraArrivalMs = 10000;

    QArchivePrealarmQueue(qint64 queueSize, bool keyOnly, qint64 maximum);

    qint64 length() const { return m_length; }
    bool keyOnly() const { return m_keyOnly; }
    qint64 releaseTime() const { return m_releaseTime; }

    // Takes the head when it is due; false when the queue is empty or its head is not due.
    bool takeDue(QIfPtr<IfFrame>* out);
    // Queues the frame (arrival on the monotonic clock). False when the arrival bound dropped the one
    // group left: the caller waits for the next key frame again.
    bool push(IfFrame* frame, bool release, qint64 arrivalMs);
    void clear();

    qint64 allocatedMemory() const { return m_bytes; }
    int count() const { return int(m_frames.size()); }
    bool boundWarned() const { return m_boundWarned; }

private:
    struct Entry
    {
        QIfPtr<IfFrame> frame;
        qint64 time;
        qint64 arrival;
        qint64 bytes;
        bool key;
    };

    void trim();
    bool enforceBounds();
    bool headDue() const;
    // Index of the first key frame after the head; the size when there is none.
    size_t secondKey() const;
    void dropOldestGroup(size_t nextKey);

    const qint64 m_length;
    const bool m_keyOnly;
    qint64 m_releaseTime = 0;
    std::deque<Entry> m_frames;
    qint64 m_bytes = 0;
    bool m_boundWarned = false;
};

// Records one stream of a camera's live video channel into the local archive, through the storage
// writer of its archive channel, from a pre-alarm queue released by record requests. Runs on the
// archive task queue only; it has no lock.
class QArchiveChannelWriter
{
public:
    // Requests without an end last this long (9999 days), and longer times are cut to it.
    static constexpr qint64 PermanentSeconds = 863913600;
    // Due frames still waiting this long after the last frame are written without waiting for more.
    static constexpr qint64 DrainMs = 1000;

    QArchiveChannelWriter(IfApp* app, IfArchiveStorage* storage, const QString& channelId,
        IfTaskScheduler* queue, int stream, int recordMode, bool disconnect, int queueSize, bool keyOnly,
        const QArchiveClock& clock = QArchiveClock::steady(),
        std::shared_ptr<QArchiveRecordRequests> requests = nullptr);
    ~QArchiveChannelWriter();
    QArchiveChannelWriter(const QArchiveChannelWriter&) = delete;
    QArchiveChannelWriter& operator=(const QArchiveChannelWriter&) = delete;

    void recordStart(IfArchiveRecordStart* cmd);
    void recordStartMessage(IfArchiveRecordStartMsg* msg);
    // True for a valid request (which it then applies); false also for a request to record while the
    // device manager lists no camera on the live channel (the request is kept all the same).
    // A camera that leaves the list while recorded ends its recording at once, said once.
    bool recordStart(const QArchiveRecordInfo& req);

    QString channelId() const { return m_channelId; }
    int stream() const { return m_stream; }
    int recordMode() const { return m_recordMode; }
    bool disconnect() const { return m_disconnect; }
    // The configured size, before the option's cap.
    qint64 queueSize() const { return m_queueSize; }
    qint64 queueLength() const { return m_queue->length(); }
    bool keyOnly() const { return m_queue->keyOnly(); }
    qint64 allocatedMemory() const { return m_queue->allocatedMemory(); }
    int elementsInQueue() const { return m_queue->count(); }

    bool hasChannel() const { return bool(m_channel); }
    bool isSubscribed() const { return m_subscribed; }
    bool isCameraGone() const { return m_cameraGone; }
    int effectiveMode() const { return m_effectiveMode; }

    // What the channel table's record check reads: when (monotonic ms) the camera's last picture
    // came and the storage last took one (0 for never), whether its last picture was refused.
    qint64 lastArrival() const { return m_lastArrival; }
    // Whether the camera's last picture carries the event marker: mode RecModeDVR records it.
    bool lastArrivalMarked() const { return m_lastArrivalMarked; }
    qint64 lastWritten() const { return m_lastWritten; }
    bool lastWriteRefused() const { return m_writeRefused; }
    bool hasStorageWriter() const { return m_storageWriter != nullptr; }

private:

    void setRequest(const QString& id, qint64 seconds, int mode, bool ignoreLimits);
    void recompute();
    void subscribe(bool on);
    bool releaseDecision(IfFrame* frame);
    void onFrame(IfFrame* frame, int id);
    void writeOneDue();
    void writeAllDue();
    void write(IfFrame* frame);
    void flush();
    void armDrain();
    void drain();

    // Whether the device manager lists the live channel this writer records.
    bool cameraListed() const;
    // The device manager's report of a device's change or removal.
    void devicesChanged();
    // A camera that leaves the list ends the recording at once (the requests are kept); listed again,
    // the writer takes its frames again.
    void noteListing(bool listed);

    IfApp* const m_app;
    IfArchiveStorageWriter* m_storageWriter = nullptr;
    QCoreCallback m_callback;
    QIfPtr<IfVideoChannel> m_channel;
    const QString m_channelId;
    bool m_keyFrameSeen = false;
    const int m_stream;
    const bool m_disconnect;
    bool m_subscribed = false;
    const int m_recordMode;
    const qint64 m_queueSize;
    std::shared_ptr<QArchiveRecordRequests> m_requests;
    qint64 m_effectiveExpiry = 0;
    int m_effectiveMode = 2;
    std::unique_ptr<QArchivePrealarmQueue> m_queue;
    const QArchiveClock m_clock;
    QCoreTask m_drainTask;
    bool m_drainArmed = false;
    qint64 m_lastArrival = 0;
    bool m_lastArrivalMarked = false;
    qint64 m_lastWritten = 0;
    bool m_writeRefused = false;
    bool m_goneWarned = false;
    bool m_listed = true;
    // The camera left the list while this writer ran: nothing is taken from its stream.
    bool m_cameraGone = false;
};
