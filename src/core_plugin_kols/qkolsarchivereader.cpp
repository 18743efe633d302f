#include "qkolsarchivereader.h"

#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"

QKolsArchiveReader::QKolsArchiveReader(IfApp* app, int channel, const QString& connection)
    : m_app(app)
    , m_channel(channel)
{
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (objects) {
        Q_VERIFY(m_app->objects()->object(connection, &m_connection));
    }
    if (Q_ASSERTL(m_connection))
        Q_ASSERTL(m_connection->isConnected());
}

QKolsArchiveReader::~QKolsArchiveReader()
{
    Q_ASSERTL(!m_open);
    if (m_connection)
        m_connection->release();
}

void QKolsArchiveReader::queue(int command, int id, int count, qint64 time, int flags)
{
    QKolsArchiveReaderCmdData data;
    data.command = command;
    data.id = id;
    data.count = count;
    data.time = time;
    data.flags = flags;
    m_outbox.append(data);
    switch (command) {
    case QKolsArchiveReaderCmdData::CmdSeek:
    case QKolsArchiveReaderCmdData::CmdPause:
        m_pending = 0;
        break;
    case QKolsArchiveReaderCmdData::CmdRequest:
        m_pending = count;
        break;
    default:
        break;
    }
}

QKolsArchiveReaderObserver* QKolsArchiveReader::takeWaiter()
{
    if (!m_waiting)
        return nullptr;
    m_waiting = false;
    return m_observer;
}

void QKolsArchiveReader::flush(QKolsArchiveReaderObserver* wake)
{
    for (;;) {
        QKolsArchiveReaderCmdData data;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (m_flushing || m_outbox.isEmpty())
                break;
            m_flushing = true;
            data = m_outbox.takeFirst();
        }
        if (m_connection) {
            Q_ASSERTL(m_connection->isConnected());
            // The proxy's answer does not matter: a command nobody is bound to take is lost.
            QIfPtr<IfKolsArchiveReaderCmd> cmd = qCreateKolsArchiveReaderCmd(data);
            m_connection->send(cmd.get());
        }
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_flushing = false;
    }
    if (wake)
        wake->dataAvailable(this);
}

void QKolsArchiveReader::onConnected(bool connected)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_frameBuffer.clear();
        if (connected) {
            m_state = StateConnected;
            if (m_cx != 0 || m_cy != 0)
                queue(QKolsArchiveReaderCmdData::CmdSize, m_cx, m_cy);
            if (m_time != 0) {
                queue(QKolsArchiveReaderCmdData::CmdSeek, ++m_requestId, 0, m_time, m_flags);
                m_state = StateSeeking;
            }
        } else {
            m_state = StateConnecting;
        }
    }
    flush();
}

void QKolsArchiveReader::onSeekDone(int requestId)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (requestId != m_requestId)
            return;
        Q_ASSERTL(m_state == StateSeeking);
        Q_ASSERTL(m_frameBuffer.frameCount() == 0);
        queue(QKolsArchiveReaderCmdData::CmdRequest, m_requestId, RequestCount);
        m_state = StateReady;
    }
    flush();
}

void QKolsArchiveReader::failLocked()
{
    m_frameBuffer.clear();
    m_state = StateError;
}

void QKolsArchiveReader::onFrame(int requestId, IfFrame* frame)
{
    QKolsArchiveReaderObserver* wake = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // After a failure the rest of the answer is dropped; the next seek starts over.
        if (requestId != m_requestId || m_state == StateError)
            return;
        if (!m_frameBuffer.add(frame)) {
            // The server went on sending past the pause: stop it rather than grow without bound.
            queue(QKolsArchiveReaderCmdData::CmdPause, m_requestId);
            failLocked();
            wake = takeWaiter();
        } else {
            m_pending = qMax(0, m_pending - 1);
            if (m_frameBuffer.shouldPause(m_pending))
                queue(QKolsArchiveReaderCmdData::CmdPause, m_requestId);
            Q_ASSERTL(m_state == StateReady);
            wake = takeWaiter();
        }
    }
    flush(wake);
}

void QKolsArchiveReader::onReadError()
{
    QKolsArchiveReaderObserver* wake = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        failLocked();
        wake = takeWaiter();
    }
    flush(wake);
}

void QKolsArchiveReader::setObserver(QKolsArchiveReaderObserver* observer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_observer = observer;
}

void QKolsArchiveReader::open()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_open)
            return;
        queue(QKolsArchiveReaderCmdData::CmdOpen);
        m_open = true;
        m_state = StateConnecting;
    }
    flush();
}

void QKolsArchiveReader::close()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open)
            return;
        queue(QKolsArchiveReaderCmdData::CmdClose);
        m_frameBuffer.clear();
        m_waiting = false;
        m_time = 0;
        m_requestId = 0;
        m_open = false;
    }
    flush();
}

bool QKolsArchiveReader::isOpen() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_open;
}

void QKolsArchiveReader::setSize(int cx, int cy)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (cx == m_cx && cy == m_cy)
            return;
        m_cx = cx;
        m_cy = cy;
        if (m_state != StateConnecting)
            queue(QKolsArchiveReaderCmdData::CmdSize, cx, cy);
    }
    flush();
}

void QKolsArchiveReader::seek(qint64 time, int flags)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open)
            return;
        m_time = time;
        m_waiting = false;
        if (flags == m_flags && m_frameBuffer.seekTo(time))
            return;
        m_flags = flags;
        if (m_state != StateConnecting) {
            m_state = StateSeeking;
            queue(QKolsArchiveReaderCmdData::CmdSeek, ++m_requestId, 0, time, flags);
        }
        m_frameBuffer.clear();
    }
    flush();
}

int QKolsArchiveReader::read(IfFrame** out)
{
    int result = ReadNoData;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open)
            return ReadNoData;
        switch (m_state) {
        case StateConnecting:
        case StateSeeking:
            m_waiting = true;
            return ReadWait;
        case StateReady: {
            if (m_frameBuffer.shouldRequest(m_pending))
                queue(QKolsArchiveReaderCmdData::CmdRequest, m_requestId, RequestCount);
            IfFrame* frame = nullptr;
            if (!out || !m_frameBuffer.take(&frame)) {
                m_waiting = true;
                result = ReadWait;
            } else if (frame) {
                m_waiting = false;
                m_time = qKolsFrameTime(frame);
                *out = frame;
                result = ReadFrame;
            } else {
                m_waiting = false;
                *out = nullptr;
                result = ReadEnd;
            }
            break;
        }
        default:
            return ReadNoData;
        }
    }
    flush();
    return result;
}

void QKolsArchiveReader::cancelWait()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_waiting = false;
}

int QKolsArchiveReader::state() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_state;
}

int QKolsArchiveReader::requestId() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_requestId;
}

int QKolsArchiveReader::pending() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_pending;
}

qint64 QKolsArchiveReader::time() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_time;
}

int QKolsArchiveReader::bufferedFrames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_frameBuffer.frameCount();
}
