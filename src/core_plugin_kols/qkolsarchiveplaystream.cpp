#include "qkolsarchiveplaystream.h"

#include "interfaces/ifframe.h"
#include "qassert.h"

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}

QKolsArchivePlayStream::QKolsArchivePlayStream(QKolsArchiveReaderSource* reader)
    : m_reader(reader)
{
}

bool QKolsArchivePlayStream::seek(qint64 time)
{
    Lock lock(m_mutex);
    stop();
    seekInternal(time);
    return true;
}

void QKolsArchivePlayStream::runReads()
{
    Lock lock(m_mutex);
    if (m_depth > 0) {
        m_again = true;
        return;
    }
    do {
        m_again = false;
        ++m_depth;
        switch (m_state) {
        case ReadingNext:
            if (m_buffer.needsAhead())
                readOnce(false);
            else
                m_state = Ready;
            break;
        case ReadingPrev:
            readOnce(true);
            break;
        case ReadingSeek:
            readOnce(false);
            break;
        case Ready:
            break; // a stop overtook the reader's wake-up
        default:
            Q_ASSERTL(false);
            break;
        }
        --m_depth;
    } while (m_again);
}

void QKolsArchivePlayStream::readOnce(bool backward)
{
    IfFrame* frame = nullptr;
    const int r = m_reader->read(&frame);
    QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
    if (r == QKolsArchiveReaderSource::ReadFrame)
        frameRead(frame);
    else if (r == QKolsArchiveReaderSource::ReadEnd || r == QKolsArchiveReaderSource::ReadNoData)
        readEnded(r, backward);
    // Any other answer: the reader wakes the stream when it has more.
}

void QKolsArchivePlayStream::stop()
{
    // Holding the mutex means no frame is at the decoder; a read that waits for the reader is
    // abandoned.
    Lock lock(m_mutex);
    if (m_reader)
        m_reader->cancelWait();
    m_state = Ready;
    m_gop.clear();
}

bool QKolsArchivePlayStream::playStep()
{
    IfFrame* frame = nullptr;
    if (m_direction == 0) {
        if (m_state == Ready && m_buffer.needsAhead())
            startReadNext();
        if (!m_buffer.next(&frame) || !frame)
            return false;
    } else if (m_direction == 1) {
        if (m_state == Ready && m_buffer.needsBehind())
            startReadPrev();
        if (!m_buffer.prev(&frame) || !frame)
            return false;
    } else {
        return false;
    }
    QIfPtr<IfFrame> held = QIfPtr<IfFrame>::adopt(frame);
    deliver(frame);
    m_time = frame->meta() ? frame->meta()->time() : m_time;
    report(m_direction == 0 ? m_buffer.nextTime() : m_buffer.prevTime());
    return true;
}

void QKolsArchivePlayStream::readEnded(int readResult, bool backward)
{
    // The player may already wait on an empty window: tell it the steps ended.
    m_state = Ready;
    const qint64 marker = readResult == QKolsArchiveReaderSource::ReadEnd ? QKolsArchiveStreamBuffer::MarkerEnd
                                                                       : QKolsArchiveStreamBuffer::MarkerError;
    if (backward) {
        m_buffer.setBeginMarker(marker);
        report(m_buffer.prevTime());
    } else {
        m_buffer.setEndMarker(marker);
        report(m_buffer.nextTime());
    }
}

void QKolsArchivePlayStream::historyReached()
{
    if (m_gop.frames().isEmpty())
        m_buffer.setBeginMarker(QKolsArchiveStreamBuffer::MarkerEnd);
    else
        m_buffer.mergeGop(m_gop);
    m_state = Ready;
    startReadPrev();
    report(m_buffer.prevTime());
}

void QKolsArchivePlayStream::resumeForward()
{
    if (m_readerRewound && m_buffer.lastTime() > 0) {
        m_reader->seek(m_buffer.lastTime(), fastFlag());
        m_readerRewound = false;
    }
}

void QKolsArchivePlayStream::rewindForHistory()
{
    if (m_buffer.firstTime() > 0) {
        m_reader->seek(m_buffer.firstTime() - (m_speed > 128 ? 10000 : 1000), fastFlag());
        m_readerRewound = true;
    }
}

void QKolsArchivePlayStream::report(qint64 time)
{
    if (time == m_nextTime)
        return;
    const bool tell = time <= 0 || m_nextTime <= 0;
    m_nextTime = time;
    if (!tell)
        return;
    if (m_observer)
        m_observer->stateChanged(this, time);
    stateReported();
}

void QKolsArchivePlayStream::announce(qint64 time)
{
    if (m_nextTime == time)
        return;
    m_nextTime = time;
    if (m_observer)
        m_observer->stateChanged(this, time);
    stateReported();
}
