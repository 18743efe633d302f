#include "qvideolayercamera.h"

#include "currentiteminterface.h"
#include "huxinterface.h"
#include "ifapp.h"
#include "ifframe.h"
#include "qassert.h"
#include "qvideoutils.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QMutexLocker>
#include <QtGui/QMouseEvent>

QVideoLayerCamera::QVideoLayerCamera(HuxInterface* app, QWidget*, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_display(display)
    , m_utils(std::make_unique<QVideoUtils>(app && app->core() ? app->core()->frameAllocator() : nullptr))
{
}

QVideoLayerCamera::~QVideoLayerCamera()
{
    for (IfFrame* f : m_lastFrame)
        if (f)
            f->release();
}

bool QVideoLayerCamera::handleEvent(QEvent* event)
{
    if (!event || event->type() != QEvent::MouseButtonPress)
        return false;
    QMutexLocker lock(m_display->mutex());
    return selectArea(static_cast<QMouseEvent*>(event)->pos());
}

bool QVideoLayerCamera::selectArea(const QPoint& pos)
{
    const int area = m_display->areaAt(pos);
    if (area == -1 || !m_display->hasVideoChannel(area) || !m_app || !m_app->current())
        return false;
    const QString name = m_display->areaName(area);
    if (name.isEmpty() || name == m_app->current()->videoChannel())
        return false;
    m_app->current()->setVideoChannel(name);
    return true;
}

void QVideoLayerCamera::start(IfTaskScheduler*)
{
    Q_ASSERTL(m_display->isVideoThread());
    VideoRendererGlInterface* renderer = m_display->glRenderer();
    m_yuvMode = renderer && renderer->shadersSupported();
}

QSize QVideoLayerCamera::uploadSize(const QSize& picture, const QSize& videoRect)
{
    if (picture.isEmpty() || videoRect.isEmpty())
        return QSize();
    QSize s = picture.scaled(videoRect, Qt::KeepAspectRatio);
    s = QSize((s.width() + 1) & ~1, (s.height() + 1) & ~1);
    if (s.width() > picture.width() && s.height() > picture.height())
        s = picture;
    return s;
}

void QVideoLayerCamera::releaseAreaTextures(int area)
{
    if (area < 0 || area >= m_yuvTexture.size())
        return;
    delete m_yuvTexture[area];
    m_yuvTexture[area] = nullptr;
    delete m_panoramaTexture[area];
    m_panoramaTexture[area] = nullptr;
    delete m_rgbTexture[area];
    m_rgbTexture[area] = nullptr;
}

void QVideoLayerCamera::releaseTextures()
{
    for (int i = 0; i < m_yuvTexture.size(); ++i)
        releaseAreaTextures(i);
    m_yuvTexture.clear();
    m_panoramaTexture.clear();
    m_rgbTexture.clear();
}

void QVideoLayerCamera::keepLastFrame(int area, IfFrame* frame)
{
    if (m_lastFrame[area] == frame)
        return;
    frame->addRef();
    if (m_lastFrame[area])
        m_lastFrame[area]->release();
    m_lastFrame[area] = frame;
}

void QVideoLayerCamera::uploadYuv(int area, IfFrame* frame, const QRect& rect, const QSize& size)
{
    VideoRendererTextureYUVInterface*& texture = m_yuvTexture[area];
    if (texture && texture->textureSize() != size) {
        delete texture;
        texture = nullptr;
    }
    if (!texture && !size.isEmpty())
        texture = m_display->glRenderer()->createTextureYUV(size.width(), size.height());
    if (texture)
        m_utils->updateTextureYUV(frame, rect, texture);
}

void QVideoLayerCamera::uploadRgb(int area, IfFrame* frame, const QRect& rect, const QSize& size)
{
    VideoRendererTextureRGBInterface*& texture = m_rgbTexture[area];
    if (texture && texture->textureSize() != size) {
        delete texture;
        texture = nullptr;
    }
    if (!texture && !size.isEmpty())
        texture = m_display->glRenderer()->createTextureRGB(size.width(), size.height());
    if (texture)
        m_utils->updateTextureRGB(frame, rect, texture);
}

void QVideoLayerCamera::frame(int area, IfFrame* frame)
{
    Q_ASSERTL(m_display->isVideoThread());
    if (!frame || !frame->meta() || area < 0 || area >= m_lastFrame.size() || !m_display->glRenderer())
        return;
    const int codec = frame->meta()->codec();
    if (codec != IfFrame::RawVideo) {
        // A status text replaces the picture: the background layer shows it.
        if (codec == IfFrame::VideoText)
            releaseAreaTextures(area);
        return;
    }
    const QRect rect = m_zoom[area].rect().toRect();
    const QSize size = uploadSize(QSize(frame->meta()->cx(), frame->meta()->cy()), m_display->videoRect(area).size());
    if (m_yuvMode)
        uploadYuv(area, frame, rect, size);
    else
        uploadRgb(area, frame, rect, size);
    m_sourceRect[area] = rect;
    keepLastFrame(area, frame);
}

void QVideoLayerCamera::render()
{
    Q_ASSERTL(m_display->isVideoThread());
    const int count = qMin(m_display->areaCount(), m_lastFrame.size());
    for (int i = 0; i < count; ++i) {
        // A zoom that moves re-crops the last picture.
        if (m_zoom[i].rect().toRect() != m_sourceRect[i] && m_lastFrame[i])
            frame(i, m_lastFrame[i]);
        const QRect target = m_display->videoRect(i);
        const double opacity = m_display->areaOpacity(i);
        if (m_yuvMode && m_yuvTexture.value(i))
            m_yuvTexture[i]->draw(target, opacity);
        else if (!m_yuvMode && m_rgbTexture.value(i))
            m_rgbTexture[i]->draw(target, opacity);
    }
}

void QVideoLayerCamera::resized()
{
    releaseTextures();
    const int count = m_lastFrame.size();
    m_yuvTexture.fill(nullptr, count);
    m_panoramaTexture.fill(nullptr, count);
    m_rgbTexture.fill(nullptr, count);
    for (int i = 0; i < count; ++i)
        if (IfFrame* last = m_lastFrame[i])
            frame(i, last);
}

void QVideoLayerCamera::areasChanged()
{
    releaseTextures();
    for (IfFrame* f : m_lastFrame)
        if (f)
            f->release();
    const int count = m_display->areaCount();
    m_lastFrame.fill(nullptr, count);
    m_sourceRect.fill(QRect(), count);
    m_zoom.clear();
    m_zoom.resize(count);
    m_yuvTexture.fill(nullptr, count);
    m_panoramaTexture.fill(nullptr, count);
    m_rgbTexture.fill(nullptr, count);
    VideoDisplayLayoutInterface* layout = m_display->displayLayout();
    for (int i = 0; i < count; ++i) {
        m_zoom[i].setTimer(m_display->timer());
        m_zoom[i].setEasingCurve(QEasingCurve::OutCirc);
        const QRect zoom = layout ? layout->zoom(i) : QRect();
        m_zoom[i].setRect(zoom.isEmpty() ? QRectF(0, 0, 10000, 10000) : QRectF(zoom));
    }
}

void QVideoLayerCamera::stop()
{
    for (IfFrame*& f : m_lastFrame) {
        if (f)
            f->release();
        f = nullptr;
    }
    m_lastFrame.clear();
    releaseTextures();
    m_zoom.clear();
}

VideoRendererTextureYUVInterface* QVideoLayerCamera::panoramaTexture(int area)
{
    return m_panoramaTexture.value(area);
}

QSize QVideoLayerCamera::textureSizeOf(int area) const
{
    if (m_yuvMode && m_yuvTexture.value(area))
        return m_yuvTexture[area]->textureSize();
    if (!m_yuvMode && m_rgbTexture.value(area))
        return m_rgbTexture[area]->textureSize();
    return QSize();
}
