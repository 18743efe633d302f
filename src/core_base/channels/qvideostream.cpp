#include "channels/qvideostream.h"

#include "interfaces/ifframe.h"
#include "qassert.h"

#include <QtCore/QElapsedTimer>

#include <memory>

namespace {
QVideoStream::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}
} // namespace

QVideoStream::QVideoStream()
    : m_clock(steadyClock())
{
    m_windowStart = m_clock();
}

QVideoStream::~QVideoStream()
{
    Q_ASSERTL(!m_refCountRaw);
    Q_ASSERTL(!m_refCountEnc);
    if (m_lastFrame)
        m_lastFrame->release();
}

bool QVideoStream::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfVideoStream, IfUnknownInterface>(this, iid, out);
}

void QVideoStream::bind(QNotify* sizeNotifier, QNotify* activityNotifier, int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sizeNotifier = sizeNotifier;
    m_activityNotifier = activityNotifier;
    m_number = number;
}

void QVideoStream::setClock(const Clock& clock)
{
    if (!clock)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock;
    m_windowStart = m_clock();
}

bool QVideoStream::rawActivate(const void* consumer, int cx, int cy)
{
    return activate(Raw, consumer, cx, cy);
}

bool QVideoStream::encActivate(const void* consumer, int cx, int cy)
{
    return activate(Enc, consumer, cx, cy);
}

bool QVideoStream::activate(Kind kind, const void* consumer, int cx, int cy)
{
    bool sizeChanged = false;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_consumers.contains(consumer))
            return false;
        const QSize before = m_prefSize;
        m_prefSize = m_prefSize.expandedTo(QSize(cx, cy));
        m_consumers.insert(consumer, QSize(cx, cy));
        int& count = kind == Raw ? m_refCountRaw : m_refCountEnc;
        first = ++count == 1;
        sizeChanged = m_prefSize != before;
    }
    notifyChanges(sizeChanged, first);
    return true;
}

bool QVideoStream::rawRelease(const void* consumer) { return releaseConsumer(Raw, consumer); }

bool QVideoStream::encRelease(const void* consumer) { return releaseConsumer(Enc, consumer); }

bool QVideoStream::releaseConsumer(Kind kind, const void* consumer)
{
    bool sizeChanged = false;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int& count = kind == Raw ? m_refCountRaw : m_refCountEnc;
        const auto it = m_consumers.find(consumer);
        if (it == m_consumers.end() || count == 0)
            return false;
        const QSize removed = it.value();
        m_consumers.erase(it);
        const QSize before = m_prefSize;
        if (removed.width() >= m_prefSize.width() || removed.height() >= m_prefSize.height())
            recompute();
        last = --count == 0;
        sizeChanged = m_prefSize != before;
    }
    notifyChanges(sizeChanged, last);
    return true;
}

bool QVideoStream::setPrefSize(const void* consumer, int cx, int cy)
{
    bool sizeChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_consumers.find(consumer);
        if (it == m_consumers.end())
            return false;
        const QSize old = it.value();
        const QSize wanted(cx, cy);
        it.value() = wanted;
        const QSize before = m_prefSize;
        const bool heldMaximum = old.width() >= m_prefSize.width() || old.height() >= m_prefSize.height();
        const bool fits = cx <= m_prefSize.width() && cy <= m_prefSize.height();
        if (heldMaximum || !fits)
            recompute();
        sizeChanged = m_prefSize != before;
    }
    notifyChanges(sizeChanged, false);
    return true;
}

// Only when the leaving or changing consumer could have defined the maximum.
void QVideoStream::recompute()
{
    m_prefSize = QSize(0, 0);
    for (const QSize& size : qAsConst(m_consumers))
        m_prefSize = m_prefSize.expandedTo(size);
}

void QVideoStream::notifyChanges(bool sizeChanged, bool activityChanged)
{
    QNotify* size = nullptr;
    QNotify* activity = nullptr;
    int number = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size = m_sizeNotifier;
        activity = m_activityNotifier;
        number = m_number;
    }
    if (sizeChanged && size)
        size->notify(nullptr, number);
    if (activityChanged && activity)
        activity->notify(nullptr, number);
}

bool QVideoStream::hasRawConsumers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refCountRaw > 0;
}

bool QVideoStream::hasEncConsumers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refCountEnc > 0;
}

bool QVideoStream::isActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refCountRaw + m_refCountEnc > 0;
}

void QVideoStream::prefSize(int* cx, int* cy) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (cx)
        *cx = m_prefSize.width();
    if (cy)
        *cy = m_prefSize.height();
}

QSize QVideoStream::prefSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_prefSize;
}

void QVideoStream::info(int* cx, int* cy, int* codec, int* framesPerSecond, qint64* bytesPerSecond) const
{
    if (!Q_ASSERTL(cx && cy && codec && framesPerSecond && bytesPerSecond))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    IfFrameMeta* meta = m_lastFrame ? m_lastFrame->meta() : nullptr;
    *cx = meta ? meta->cx() : 0;
    *cy = meta ? meta->cy() : 0;
    *codec = m_codec;
    const qint64 seconds = MeterWindowMsec / 1000;
    *framesPerSecond = int(m_lastFrames / seconds);
    *bytesPerSecond = m_lastBytes / seconds;
}

bool QVideoStream::lastRawFrame(IfFrame** out) const
{
    if (!out)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_lastFrame)
        return false;
    m_lastFrame->addRef();
    *out = m_lastFrame;
    return true;
}

bool QVideoStream::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

bool QVideoStream::encFrame(IfFrame* frame)
{
    if (!Q_ASSERTL(frame))
        return true;
    IfFrameMeta* meta = frame->meta();
    const int codec = meta ? meta->codec() : 0;
    if (meta) {
        Q_ASSERTL(frame->meta()->codec() != IfFrame::RawVideo);
        Q_ASSERTL(frame->meta()->codec() != IfFrame::RawAudio);
    }
    m_encoded.notify(frame, 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 now = m_clock();
    if (now - m_windowStart > MeterWindowMsec) {
        m_windowStart = now;
        m_lastFrames = m_windowFrames;
        m_lastBytes = m_windowBytes;
        m_windowFrames = 1;
        m_windowBytes = frame->size();
    } else {
        ++m_windowFrames;
        m_windowBytes += frame->size();
    }
    m_codec = codec;
    return true;
}

bool QVideoStream::rawFrame(IfFrame* frame)
{
    if (!Q_ASSERTL(frame))
        return true;
    if (frame->meta())
        Q_ASSERTL(
            frame->meta()->codec() == IfFrame::RawVideo || frame->meta()->codec() == IfFrame::VideoText);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (frame != m_lastFrame) {
            frame->addRef();
            if (m_lastFrame)
                m_lastFrame->release();
            m_lastFrame = frame;
        }
    }
    m_raw.notify(frame, 0);
    return true;
}

void QVideoStream::setState(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == on)
            return;
        m_state = on;
    }
    m_stateNotify.notify(nullptr, 0);
}
