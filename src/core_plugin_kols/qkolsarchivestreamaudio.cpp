#include "qkolsarchivestreamaudio.h"

#include "ifapp.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qkolsconnectionutils.h"

#include <algorithm>

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}

QKolsArchiveStreamAudio::QKolsArchiveStreamAudio(IfApp* app, IfTaskScheduler* queue, QKolsArchiveReaderSource* reader,
    const QString& deviceId, const std::array<QString, Inputs>& channelObjects, qint64 deactivateDelay)
    : QKolsArchivePlayStream(reader)
    , m_app(app)
    , m_name(QStringLiteral("AUDIO STREAM ") + deviceId)
    , m_deactivateDelay(deactivateDelay)
    , m_task(queue)
    , m_callbacks(queue)
{
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    for (int i = 0; i < Inputs; ++i) {
        if (channelObjects[size_t(i)].isEmpty())
            continue; // an input the server does not record
        IfAudioChannelService* service = nullptr;
        if (!Q_VERIFYL(objects
                && objects->object(channelObjects[size_t(i)], IfAudioChannelService::IID, reinterpret_cast<void**>(&service))
                && service))
            continue;
        m_audioChannel[size_t(i)] = service;
        m_callbacks.connect(service->activityNotify(), this, &QKolsArchiveStreamAudio::onSubscribersChanged);
    }
    if (!m_reader)
        return;
    m_reader->setObserver(this);
    m_buffer.setAhead(20);
    m_buffer.setBehind(20);
    m_gop.setLimit(20);
    onSubscribersChanged(nullptr, 0);
}

QKolsArchiveStreamAudio::~QKolsArchiveStreamAudio()
{
    m_task.cancel();
    m_callbacks.disconnectAll();
    Lock lock(m_mutex);
    if (m_active && m_reader)
        m_reader->close();
    m_active = false;
    if (m_reader)
        m_reader->setObserver(nullptr);
    m_buffer.reset();
    m_gop.clear();
    m_observer = nullptr;
    for (IfAudioChannelService*& service : m_audioChannel)
        if (IfAudioChannelService* s = std::exchange(service, nullptr))
            s->release();
}

// ---- Activity -----------------------------------------------------------------------------------

bool QKolsArchiveStreamAudio::watched() const
{
    if (m_speed > 128)
        return false;
    for (IfAudioChannelService* service : m_audioChannel)
        if (service && service->isActive())
            return true;
    return false;
}

void QKolsArchiveStreamAudio::onSubscribersChanged(IfUnknownObject*, int)
{
    if (!m_reader)
        return;
    Lock lock(m_mutex);
    stop();
    const bool on = watched();
    if (on == m_active) {
        if (on) {
            m_task.cancel();
            m_deactivatePending = false;
        }
        return;
    }
    if (!on) {
        m_task.cancel();
        m_task.set(this, &QKolsArchiveStreamAudio::deactivate);
        m_task.schedule(m_deactivateDelay);
        m_deactivatePending = true;
        return;
    }
    m_task.cancel();
    m_deactivatePending = false;
    setActive(true);
}

void QKolsArchiveStreamAudio::deactivate()
{
    Lock lock(m_mutex);
    m_deactivatePending = false;
    stop();
    if (!watched() && m_active)
        setActive(false);
}

void QKolsArchiveStreamAudio::setActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    if (on) {
        m_reader->open();
        announce(0);
        return;
    }
    m_reader->close();
    m_time = -2;
    announce(-2);
    m_buffer.reset();
}

// ---- Control ------------------------------------------------------------------------------------

void QKolsArchiveStreamAudio::seekInternal(qint64 time)
{
    if (!m_active || time <= 0)
        return;
    m_time = time;
    m_readerRewound = false;
    m_buffer.reset();
    m_reader->seek(time, fastFlag());
    announce(0);
    m_state = ReadingSeek;
    runReads();
}

void QKolsArchiveStreamAudio::setPlayMode(int direction, int speed)
{
    Lock lock(m_mutex);
    const bool crossed = (speed > 128) != (m_speed > 128);
    m_direction = direction;
    m_speed = speed;
    if (!crossed)
        return;
    stop();
    setActive(watched());
}

bool QKolsArchiveStreamAudio::next()
{
    Lock lock(m_mutex);
    if (!m_active || m_state == ReadingSeek)
        return false;
    return playStep();
}

// ---- Reading ------------------------------------------------------------------------------------

void QKolsArchiveStreamAudio::startReadNext()
{
    if (!m_buffer.needsAhead())
        return;
    resumeForward();
    m_state = ReadingNext;
    runReads();
}

void QKolsArchiveStreamAudio::startReadPrev()
{
    if (!m_buffer.needsBehind())
        return;
    m_gop.clear();
    rewindForHistory();
    m_state = ReadingPrev;
    runReads();
}

void QKolsArchiveStreamAudio::dataAvailable(QKolsArchiveReaderSource*) { runReads(); }

void QKolsArchiveStreamAudio::frameRead(IfFrame* frame)
{
    switch (m_state) {
    case ReadingNext:
        m_buffer.insert(frame);
        report(m_buffer.nextTime());
        runReads();
        break;
    case ReadingPrev: {
        const qint64 time = frame->meta() ? frame->meta()->time() : 0;
        if (m_buffer.frameCount() > 0 && time >= m_buffer.firstTime()) {
            historyReached();
            return;
        }
        m_gop.push(frame);
        runReads();
        report(m_buffer.prevTime());
        break;
    }
    case ReadingSeek:
        m_buffer.insert(frame);
        if (m_buffer.nextTime() > 0 && m_buffer.nextTime() <= m_time) {
            // Blocks before the target are passed over silently.
            IfFrame* passed = nullptr;
            if (m_buffer.next(&passed) && passed)
                passed->release();
            runReads();
            return;
        }
        m_state = Ready;
        if (m_buffer.currentTime() != 0)
            m_time = m_buffer.currentTime();
        report(m_buffer.nextTime());
        break;
    default:
        break;
    }
}

void QKolsArchiveStreamAudio::deliver(IfFrame* block)
{
    // Only the server's block of all inputs is played.
    if (!block || !block->meta() || block->meta()->codec() != IfFrame::MetaData)
        return;
    IfFrame* frames[Inputs] = {};
    if (audioFromBlock(reinterpret_cast<const char*>(block->data()), block->size(), m_app ? m_app->frameAllocator() : nullptr,
            frames)) {
        for (int i = 0; i < Inputs; ++i) {
            IfFrame* frame = frames[i];
            if (!frame)
                continue;
            if (IfFrameMeta* meta = frame->meta())
                meta->setSampleRate(meta->sampleRate() * m_speed / 16);
            if (m_direction == 1 && frame->data()) {
                auto* samples = reinterpret_cast<qint16*>(frame->data());
                std::reverse(samples, samples + frame->size() / 2);
            }
            if (m_audioChannel[size_t(i)] && m_audioChannel[size_t(i)]->isActive())
                m_audioChannel[size_t(i)]->sendRawFrame(frame);
        }
    }
    for (IfFrame* frame : frames)
        if (frame)
            frame->release();
}
