#include "qkolsarchivestreamvideo.h"

#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/ifmediacodecfactory.h"
#include "ifmediaobject.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"

#include <QtCore/QObject>

std::atomic<int> QKolsArchiveStreamVideo::s_activeStreams { 0 };

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}

// The reader's wake-up as a task of the decoder queue. At most one run waits in the queue; a wake-up
// during a run queues the next. A queued run outlives the stream on the queue's reference: the
// stream's destructor detaches it, which waits for a running continuation and leaves later runs
// with nothing to do.
class QKolsArchiveStreamWake : public QRefCounted<IfTask>
{
public:
    explicit QKolsArchiveStreamWake(QKolsArchiveStreamVideo* stream)
        : m_stream(stream)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }

    void wake(IfTaskQueue* queue)
    {
        if (m_queued.exchange(true, std::memory_order_acq_rel))
            return;
        if (!Q_VERIFYL(queue && queue->queue(this)))
            m_queued.store(false, std::memory_order_release);
    }

    void run() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queued.store(false, std::memory_order_release);
        if (m_stream)
            m_stream->runReads();
    }

    void detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stream = nullptr;
    }

private:
    std::mutex m_mutex;
    QKolsArchiveStreamVideo* m_stream;
    std::atomic<bool> m_queued { false };
};

QKolsArchiveStreamVideo::QKolsArchiveStreamVideo(IfApp* app, IfTaskScheduler* queue,
    QKolsArchiveReaderSource* reader, const QString& deviceId, int, int streamNumber, int,
    const QString& channelObject, qint64 deactivateDelay)
    : QKolsArchivePlayStream(reader)
    , m_app(app)
    , m_queue(queue)
    , m_name(QStringLiteral("VIDEO STREAM ") + channelObject)
    , m_deviceId(deviceId)
    , m_streamNumber(streamNumber)
    , m_deactivateDelay(deactivateDelay)
    , m_task(queue)
    , m_callbacks(queue)
    , m_wake(new QKolsArchiveStreamWake(this))
{
    m_decodeQueue = m_app && m_app->cpuPool() ? m_app->cpuPool() : static_cast<IfTaskQueue*>(m_queue);
    IfMediaCodecFactory* codecs = m_app ? m_app->codecs() : nullptr;
    m_decoder = codecs ? codecs->createDecoder(m_app->frameAllocator()) : nullptr;
    Q_VERIFYL(m_decoder);
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (!Q_VERIFYL(objects
            && objects->object(channelObject, IfVideoChannelService::IID, reinterpret_cast<void**>(&m_videoChannel))
            && m_videoChannel))
        m_videoChannel = nullptr;
    if (!usable())
        return; // stays inactive: it neither decodes nor delivers
    m_videoChannel->setDecoding(false);
    m_callbacks.connect(m_videoChannel->sizeNotify(), this, &QKolsArchiveStreamVideo::onSizeChanged);
    m_callbacks.connect(m_videoChannel->activityNotify(), this, &QKolsArchiveStreamVideo::onSubscribersChanged);
    m_reader->setObserver(this);
    onSubscribersChanged(nullptr, m_streamNumber);
    Lock lock(m_mutex);
    m_size = m_videoChannel->streamSize(m_streamNumber);
    m_reader->setSize(m_size.width(), m_size.height());
}

QKolsArchiveStreamVideo::~QKolsArchiveStreamVideo()
{
    // Before the stream's own lock: a running continuation holds the wake-up's lock, then the stream's.
    m_wake->detach();
    m_task.cancel();
    m_callbacks.disconnectAll();
    Lock lock(m_mutex);
    if (m_active) {
        --s_activeStreams;
        m_active = false;
        if (m_reader)
            m_reader->close();
    }
    if (m_reader)
        m_reader->setObserver(nullptr);
    m_buffer.reset();
    m_gop.clear();
    if (m_decoder)
        m_decoder->destroy();
    m_observer = nullptr;
    if (m_videoChannel)
        m_videoChannel->release();
}

// ---- IfMediaStream ------------------------------------------------------------------------------

int QKolsArchiveStreamVideo::state() const
{
    Lock lock(m_mutex);
    return m_state;
}

int QKolsArchiveStreamVideo::aheadLimit() const
{
    Lock lock(m_mutex);
    return m_buffer.ahead();
}

int QKolsArchiveStreamVideo::behindLimit() const
{
    Lock lock(m_mutex);
    return m_buffer.behind();
}

int QKolsArchiveStreamVideo::gopLimit() const
{
    Lock lock(m_mutex);
    return m_gop.limit();
}

// ---- Activity -----------------------------------------------------------------------------------

void QKolsArchiveStreamVideo::onSubscribersChanged(IfUnknownObject*, int stream)
{
    if (stream != m_streamNumber || !usable())
        return;
    Lock lock(m_mutex);
    stop();
    m_task.cancel();
    m_deactivatePending = false;
    const bool watched = m_videoChannel->isActive(m_streamNumber);
    if (watched == m_active)
        return;
    if (!watched) {
        m_task.set(this, &QKolsArchiveStreamVideo::deactivate);
        m_task.schedule(m_deactivateDelay);
        m_deactivatePending = true;
        return;
    }
    m_active = true;
    ++s_activeStreams;
    updateLimits();
    m_reader->open();
    announce(0);
}

void QKolsArchiveStreamVideo::deactivate()
{
    Lock lock(m_mutex);
    m_deactivatePending = false;
    stop();
    if (!m_active)
        return;
    m_active = false;
    --s_activeStreams;
    resetDecoder();
    m_reader->close();
    m_time = -2;
    announce(-2);
    m_buffer.reset();
}

void QKolsArchiveStreamVideo::onSizeChanged(IfUnknownObject*, int stream)
{
    if (stream != m_streamNumber || !usable())
        return;
    Lock lock(m_mutex);
    m_size = m_videoChannel->streamSize(m_streamNumber);
    m_reader->setSize(m_size.width(), m_size.height());
}

void QKolsArchiveStreamVideo::updateLimits()
{
    m_fewStreams = s_activeStreams.load() <= 2;
    const bool forward = m_direction == 0;
    if (forward) {
        m_buffer.setAhead(m_fewStreams ? 20 : 3);
        m_buffer.setBehind(m_fewStreams ? 7 : 3);
    } else {
        m_buffer.setAhead(m_fewStreams ? 7 : 3);
        m_buffer.setBehind(m_fewStreams ? 20 : 6);
    }
    m_gop.setLimit(m_fewStreams ? 15 : 5);
}

// ---- Control ------------------------------------------------------------------------------------

void QKolsArchiveStreamVideo::resetDecoder()
{
    if (m_decoder)
        m_decoder->reset();
}

void QKolsArchiveStreamVideo::seekInternal(qint64 time)
{
    if (!m_active)
        return;
    updateLimits();
    if (time <= 0)
        return;
    m_time = time;
    m_readerRewound = false;
    m_buffer.reset();
    resetDecoder();
    m_reader->seek(time, fastFlag());
    announce(0);
    Q_ASSERTL(m_state == Ready);
    m_state = ReadingSeek;
    runReads();
}

void QKolsArchiveStreamVideo::setPlayMode(int direction, int speed)
{
    Lock lock(m_mutex);
    const bool crossed = (speed > 128) != (m_speed > 128);
    if (!crossed && direction == m_direction) {
        m_speed = speed;
        return;
    }
    stop();
    m_speed = speed;
    if (crossed) {
        m_direction = direction;
        seekInternal(m_time);
        return;
    }
    m_direction = direction;
    updateLimits();
    if (!m_active)
        return;
    if (m_direction == 0) {
        report(m_buffer.nextTime());
        startReadNext();
    } else {
        report(m_buffer.prevTime());
        startReadPrev();
    }
}

bool QKolsArchiveStreamVideo::next()
{
    Lock lock(m_mutex);
    Q_ASSERTL(m_state != ReadingSeek);
    Q_ASSERTL(m_state != DecodingSeek);
    if (!m_active)
        return false;
    return playStep();
}

// ---- Reading ------------------------------------------------------------------------------------

void QKolsArchiveStreamVideo::startReadNext()
{
    Q_ASSERTL(m_state == Ready);
    if (!m_buffer.needsAhead())
        return;
    updateLimits();
    resumeForward();
    m_state = ReadingNext;
    runReads();
}

void QKolsArchiveStreamVideo::startReadPrev()
{
    Q_ASSERTL(m_state == Ready);
    if (!m_buffer.needsBehind())
        return;
    updateLimits();
    resetDecoder();
    m_gop.clear();
    rewindForHistory();
    m_state = ReadingPrev;
    runReads();
}

void QKolsArchiveStreamVideo::dataAvailable(QKolsArchiveReaderSource*)
{
    // The reader's thread is the network thread: nothing is read or decoded here.
    m_wake->wake(m_decodeQueue);
}

void QKolsArchiveStreamVideo::frameRead(IfFrame* frame)
{
    // Each read state has its decoding state, which the decoded picture completes.
    switch (m_state) {
    case ReadingNext:
        m_state = DecodingNext;
        break;
    case ReadingPrev:
        m_state = DecodingPrev;
        break;
    case ReadingSeek:
        m_state = DecodingSeek;
        break;
    default:
        Q_ASSERTL(false);
        return;
    }
    decode(frame);
}

void QKolsArchiveStreamVideo::decode(IfFrame* frame)
{
    IfFrame* picture = nullptr;
    if (!m_decoder->process(frame, &picture))
        picture = nullptr;
    QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(picture);
    // The recorded time of the compressed frame is the picture's.
    if (picture && picture->meta() && frame->meta())
        picture->meta()->setTime(frame->meta()->time());
    decoded(picture);
}

void QKolsArchiveStreamVideo::decoded(IfFrame* frame)
{
    QIfPtr<IfFrame> picture;
    if (frame) {
        const int area = m_size.width() * m_size.height();
        IfFrameMeta* meta = frame->meta();
        if (!m_fewStreams && m_size.width() >= 1 && m_size.width() <= 65534 && m_size.height() >= 1
            && m_size.height() <= 65534 && meta && qint64(meta->cx()) * meta->cy() > 2 * qint64(area)) {
            IfFrame* result = nullptr;
            if (Q_VERIFYL(m_resizer.scaleFrame(
                    frame, m_app->frameAllocator(), &result, m_size.width(), m_size.height(), false)
                    && result)) {
                picture = QIfPtr<IfFrame>::adopt(result);
                if (picture->meta())
                    picture->meta()->setTime(meta->time());
            }
        }
        if (!picture)
            picture = QIfPtr<IfFrame>(frame);
    }
    switch (m_state) {
    case DecodingNext:
        decodedNext(picture.get());
        break;
    case DecodingPrev:
        decodedPrev(picture.get());
        break;
    case DecodingSeek:
        decodedSeek(picture.get());
        break;
    default:
        Q_ASSERTL(false);
        break;
    }
}

void QKolsArchiveStreamVideo::decodedNext(IfFrame* frame)
{
    Q_ASSERTL(m_state == DecodingNext);
    if (frame)
        m_buffer.insert(frame);
    report(m_buffer.nextTime());
    m_state = ReadingNext;
    runReads();
}

void QKolsArchiveStreamVideo::decodedPrev(IfFrame* frame)
{
    Q_ASSERTL(m_state == DecodingPrev);
    const qint64 time = frame && frame->meta() ? frame->meta()->time() : 0;
    if (frame && m_buffer.frameCount() > 0 && time >= m_buffer.firstTime()) {
        historyReached();
        return;
    }
    if (frame)
        m_gop.push(frame);
    m_state = ReadingPrev;
    runReads();
    report(m_buffer.prevTime());
}

void QKolsArchiveStreamVideo::decodedSeek(IfFrame* frame)
{
    Q_ASSERTL(m_state == DecodingSeek);
    if (frame)
        m_buffer.insert(frame);
    m_state = Ready;
    if (m_buffer.nextTime() > 0 && m_buffer.nextTime() <= m_time) {
        // The target is still ahead: show the pictures on the way.
        IfFrame* passed = nullptr;
        if (m_buffer.next(&passed) && passed) {
            deliver(passed);
            passed->release();
        }
        m_state = ReadingSeek;
        runReads();
        return;
    }
    if (!frame && m_buffer.nextTime() <= 0 && m_buffer.endMarker() == 0) {
        // Nothing decoded yet (a picture the decoder keeps back): read on.
        m_state = ReadingSeek;
        runReads();
        return;
    }
    if (m_buffer.currentTime() != 0)
        m_time = m_buffer.currentTime();
    else
        showMessage(QObject::tr("No recorded video"));
    report(m_buffer.nextTime());
}

void QKolsArchiveStreamVideo::stateReported()
{
    if (m_videoChannel)
        m_videoChannel->setStreamState(m_streamNumber, m_nextTime == 0);
}

void QKolsArchiveStreamVideo::showMessage(const QString& text)
{
    IfFrameAllocator* allocator = m_app ? m_app->frameAllocator() : nullptr;
    IfFrame* frame = nullptr;
    if (!m_videoChannel || !allocator || !allocator->allocateText(&frame, text) || !frame)
        return;
    m_videoChannel->sendFrame(m_streamNumber, frame, false);
    m_videoChannel->sendRawFrame(m_streamNumber, frame);
    frame->release();
}

void QKolsArchiveStreamVideo::deliver(IfFrame* frame)
{
    if (m_videoChannel && frame)
        m_videoChannel->sendRawFrame(m_streamNumber, frame);
}
