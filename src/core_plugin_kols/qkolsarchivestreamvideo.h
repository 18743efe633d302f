#pragma once

#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "qframeresizer.h"
#include "qkolsarchiveplaystream.h"

#include <QtCore/QSize>
#include <QtCore/QString>

#include <atomic>

class IfApp;
class IfMediaObject;
class IfTaskQueue;
class IfTaskScheduler;
class QKolsArchiveStreamWake;
class IfUnknownObject;
class IfVideoChannelService;

// The playback of one stream of one recorded camera of a recording server: it opens its reader
// while the playback channel's stream has consumers, decodes the frames the reader fetches one at a
// time, keeps a window of decoded pictures around the one shown (forward and backward), and hands
// the pictures to the channel, scaled down when three or more such streams play at once.
//
// One recursive mutex guards every operation. The stream calls its reader with it held; the reader
// calls dataAvailable without its own lock, so the two never wait for each other. Decoding is
// synchronous, in the thread that asks for the frame (the player's) or, when the reader wakes a
// waiting read, on the decoder queue (the engine's CPU pool): the reader's wake-up comes on the
// network thread that fed it and only queues the read's continuation, so that a backward step
// through a long group of pictures never holds up that thread's other sockets.
class QKolsArchiveStreamVideo : public QKolsArchivePlayStream
{
public:
    // Between the read states: a frame read is at the decoder.
    enum DecodeState {
        DecodingNext = 2,
        DecodingPrev = 4,
        DecodingSeek = 6,
    };
    // Nothing is owned; the reader and the queue outlive the stream. deactivateDelay: how long after
    // the last subscriber left the reader is closed.
    QKolsArchiveStreamVideo(IfApp* app, IfTaskScheduler* queue, QKolsArchiveReaderSource* reader,
        const QString& deviceId, int channel, int streamNumber, int archiveNum, const QString& channelObject,
        qint64 deactivateDelay = 1000);
    ~QKolsArchiveStreamVideo() override;
    QKolsArchiveStreamVideo(const QKolsArchiveStreamVideo&) = delete;
    QKolsArchiveStreamVideo& operator=(const QKolsArchiveStreamVideo&) = delete;

    // IfMediaStream
    QString name() const override { return m_name; }
    void setPlayMode(int direction, int speed) override;
    bool next() override;

    // The reader's wake-up: queues the continuation of the waiting read on the decoder queue.
    void dataAvailable(QKolsArchiveReaderSource* reader) override;

    // Channel notifications (on the queue).
    void onSubscribersChanged(IfUnknownObject* sender, int stream);
    void onSizeChanged(IfUnknownObject* sender, int stream);

    int state() const;
    bool hasDecoder() const { return m_decoder != nullptr; }
    const QKolsArchiveStreamBuffer& buffer() const { return m_buffer; }
    int aheadLimit() const;
    int behindLimit() const;
    int gopLimit() const;

    // Video streams of this kind that are active in the process.
    static int activeStreams() { return s_activeStreams.load(); }

private:
    friend class QKolsArchiveStreamWake;

    void deactivate();
    void seekInternal(qint64 time) override;
    void updateLimits();
    void startReadNext() override;
    void startReadPrev() override;
    void frameRead(IfFrame* frame) override;
    void decode(IfFrame* frame);
    void decoded(IfFrame* frame);
    void decodedNext(IfFrame* frame);
    void decodedPrev(IfFrame* frame);
    void decodedSeek(IfFrame* frame);
    void stateReported() override;
    void showMessage(const QString& text);
    void deliver(IfFrame* frame) override;
    void resetDecoder();
    // Whether a stream can do anything: it has its decoder and its channel.
    bool usable() const { return m_decoder && m_videoChannel && m_reader; }

    static std::atomic<int> s_activeStreams;

    IfApp* const m_app;
    IfTaskScheduler* const m_queue;
    QString m_name;
    const QString m_deviceId;
    const int m_streamNumber;
    const qint64 m_deactivateDelay;
    QCoreTask m_task;
    QCoreCallback m_callbacks;
    IfVideoChannelService* m_videoChannel = nullptr;
    IfMediaObject* m_decoder = nullptr;
    // Where the reader's wake-ups continue: the engine's CPU pool, or m_queue in an engine without one.
    IfTaskQueue* m_decodeQueue = nullptr;
    QIfPtr<QKolsArchiveStreamWake> m_wake;
    QFrameResizer m_resizer;
    QSize m_size { -1, -1 };
    bool m_fewStreams = false;
};
