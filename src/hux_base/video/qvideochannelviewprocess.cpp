#include "video/qvideochannelviewprocess.h"

#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "qassert.h"
#include "qframepixels.h"
#include "video/layers/qvideolayerbackground.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QPainter>

QVideoChannelViewProcess::QVideoChannelViewProcess(QObject* view, IfApp* core, const QString& channelName)
    : m_core(core)
    , m_view(view)
{
    const QString videoChannel = channelName;
    if (m_core && m_core->objects() && !Q_VERIFY(m_core->objects()->object(videoChannel, &m_videoChannel)))
        m_videoChannel = nullptr;
}

QVideoChannelViewProcess::~QVideoChannelViewProcess()
{
    if (m_videoChannel)
        m_videoChannel->release();
}

bool QVideoChannelViewProcess::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfCallback, IfUnknownObject, IfUnknownInterface>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QVideoChannelViewProcess::addRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1 != 0;
}

int QVideoChannelViewProcess::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    delete this;
    return 0;
}

int QVideoChannelViewProcess::refCount() const { return m_refCount.load(std::memory_order_relaxed); }

void QVideoChannelViewProcess::activate(int stream, int cx, int cy)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_active)
            return;
    }
    if (!m_videoChannel || stream < 0 || stream > 3)
        return;
    m_currentStream = m_videoChannel->stream(stream);
    if (!m_currentStream)
        return;
    // The logged condition text is the one operators know: keep it as written.
    // clang-format off
    Q_VERIFY(m_currentStream->rawActivate(this,cx,cy));
    // clang-format on
    m_currentStream->rawNotifier()->connect(this, nullptr);
    QMutexLocker lock(&m_mutex);
    m_active = true;
    m_pace = QVideoPicturePace();
    m_viewSize = QSize(cx, cy);
    m_freeImages << QFramePixels::image(cx, cy, QImage::Format_RGB888)
                 << QFramePixels::image(cx, cy, QImage::Format_RGB888);
    IfFrame* last = nullptr;
    if (m_currentStream->lastRawFrame(&last) && last) {
        process(last);
        last->release();
    }
}

void QVideoChannelViewProcess::deactivate()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_active || !m_currentStream)
            return;
        m_readyImages.clear();
        m_freeImages.clear();
        m_active = false;
    }
    Q_VERIFY(m_currentStream->rawRelease(this));
    m_currentStream->rawNotifier()->disconnect(this, nullptr);
}

void QVideoChannelViewProcess::setPreferredSize(int cx, int cy)
{
    {
        QMutexLocker lock(&m_mutex);
        m_viewSize = QSize(cx, cy);
    }
    if (!isActive() || !m_currentStream)
        return;
    // clang-format off
    Q_VERIFY(m_currentStream->setPrefSize(this,cx,cy));
    // clang-format on
}

void QVideoChannelViewProcess::detach()
{
    QMutexLocker lock(&m_mutex);
    m_view = nullptr;
}

bool QVideoChannelViewProcess::isActive() const
{
    QMutexLocker lock(&m_mutex);
    return m_active;
}

void QVideoChannelViewProcess::statistics(
    int* width, int* height, int* codec, int* fps, qint64* bytesPerSecond) const
{
    QMutexLocker lock(&m_mutex);
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
    if (codec)
        *codec = m_codec;
    if (fps)
        *fps = m_fps;
    if (bytesPerSecond)
        *bytesPerSecond = m_bytesPerSecond;
}

void QVideoChannelViewProcess::setPictureClock(std::function<qint64()> clock)
{
    QMutexLocker lock(&m_mutex);
    m_pictureClock = std::move(clock);
}

QImage QVideoChannelViewProcess::takeReadyImage()
{
    QMutexLocker lock(&m_mutex);
    return m_readyImages.isEmpty() ? QImage() : m_readyImages.takeFirst();
}

void QVideoChannelViewProcess::returnImage(const QImage& image)
{
    QMutexLocker lock(&m_mutex);
    // A buffer of an earlier activation is not taken back: its size is the old one.
    if (m_active)
        m_freeImages.append(image);
}

bool QVideoChannelViewProcess::call(void*, IfUnknownObject* sender, int)
{
    QMutexLocker lock(&m_mutex);
    IfFrame* frame = nullptr;
    if (sender && sender->queryInterface(IfFrame::IID, reinterpret_cast<void**>(&frame)) && frame) {
        process(frame);
        frame->release();
    }
    return true;
}

void QVideoChannelViewProcess::process(IfFrame* frame)
{
    // A frame after deactivate (a firing already on its way) finds no buffer and is dropped.
    if (!frame || !frame->meta() || !m_active)
        return;
    const bool text = frame->meta()->codec() == IfFrame::VideoText;
    const qint64 now = m_pictureClock ? m_pictureClock() : QVideoPicturePace::steadyNow();
    const qint64 time = frame->meta()->time();
    // Every picture that comes is measured, also one dropped below; a status text ends the stream's
    // pictures. One whose place in the pace has not come is dropped for the newer ones of a burst.
    qint64 turn = 0;
    if (text)
        m_pace.forget();
    else
        turn = m_pace.came(time, now);
    if (m_freeImages.isEmpty() || !m_view)
        return;
    if (text && m_viewSize.isEmpty())
        return; // a view of no size (a page not laid out yet) has nothing to paint the text on
    if (!text && !m_pace.mayShow(time, turn, now))
        return;
    QImage image = m_freeImages.takeFirst();
    if (frame->meta()->codec() == IfFrame::VideoText) {
        // The text is drawn at the view's present size: a view shown before its layout ran was
        // activated at no size, and its buffers would stay empty.
        if (image.size() != m_viewSize || image.format() != QImage::Format_RGB888)
            image = QImage(m_viewSize, QImage::Format_RGB888);
        image.fill(QColor(0, 0, 0, 255));
        QPainter painter(&image);
        painter.setPen(QColor(0, 255, 0, 150));
        // Read within the frame's data: a text without its terminating zero ends at the data's end.
        painter.drawText(image.rect(), Qt::AlignCenter, QVideoLayerBackground::textOf(frame));
    } else {
        const QSize size(frame->meta()->cx(), frame->meta()->cy());
        // The picture is converted straight into the image only where libswscale has its room there: an
        // image still shared with the view would be copied by bits() into one of Qt's plain layout.
        if (image.isNull() || !image.isDetached() || image.format() != QImage::Format_RGB888 || image.size() != size
            || !QFramePixels::hasRoom(image))
            image = QFramePixels::image(size.width(), size.height(), QImage::Format_RGB888);
        int width = 0;
        int height = 0;
        m_currentStream->info(&width, &height, &m_codec, &m_fps, &m_bytesPerSecond);
        m_width = width;
        m_height = height;
        if (!image.isNull())
            m_converter.toRgb24(frame, image.bits(), image.bytesPerLine());
        m_pace.showing(time, turn, now);
    }
    m_readyImages.append(image);
    QCoreApplication::postEvent(m_view, new QEvent(QEvent::MaxUser));
}
