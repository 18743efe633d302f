// The camera layer's fisheye views: the lens circle, the PTZ and panorama textures of an area, and
// the animations that steer the PTZ view to the layout's pan, tilt and zoom.
#include "video/layers/qvideolayercamera.h"

#include "interfaces/ifvideochannelservice.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "tasks/qcorefunction.h"
#include "video/renderer/qvideoutils.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QMutexLocker>

#include <cmath>

namespace {

double wrapRatio(double v)
{
    double p = std::fmod(v, 1.0);
    if (p < 0)
        p += 1;
    return std::isnan(p) ? 0.0 : p;
}

} // namespace

QVideoFisheyeCircle QVideoLayerCamera::fisheyeCircle(IfVideoChannel* channel, int stream)
{
    QVideoFisheyeCircle circle;
    if (!Q_ASSERTL(0 <= stream && stream < 4) || !channel)
        return circle;
    IfKolsFisheyeSettings* settings = nullptr;
    if (!channel->data(&settings) || !settings)
        return circle;
    const QKolsFisheyeStreamSettings& s = settings->data().streamSettings[stream];
    circle.centre = QPointF(s.centerX / 1000.0, s.centerY / 1000.0);
    circle.marginX = s.marginX / 1000.0;
    circle.marginY = s.marginY / 1000.0;
    settings->release();
    return circle;
}

double QVideoLayerCamera::panTurn(double pan, double previousPan)
{
    const double diff = pan - previousPan;
    const double turn = pan > previousPan ? pan - (previousPan + 1) : (pan + 1) - previousPan;
    return std::fabs(diff) > std::fabs(turn) ? turn : diff;
}

void QVideoLayerCamera::post(bool (QVideoLayerCamera::*task)(int), int area)
{
    // Only while the display runs; the caller holds the display's mutex.
    if (!m_videoThread)
        return;
    QIfPtr<QCoreFunctionTask1<QVideoLayerCamera, int>> call(new QCoreFunctionTask1<QVideoLayerCamera, int>(this, task, area));
    m_videoThread->queue(call.get());
}

void QVideoLayerCamera::fisheyePanChanged(int area, double pan, double previousPan)
{
    m_display->whenLocked(this, [this, area, pan, previousPan] {
        if (area < 0 || area >= m_fisheye.size())
            return;
        m_fisheye[area].previousPan = previousPan;
        m_fisheye[area].pan.animate(0, panTurn(pan, previousPan));
    });
}

void QVideoLayerCamera::fisheyeTiltChanged(int area, double tilt)
{
    m_display->whenLocked(this, [this, area, tilt] {
        if (area >= 0 && area < m_fisheye.size())
            m_fisheye[area].tilt.animateTo(tilt);
    });
}

void QVideoLayerCamera::fisheyeZoomChanged(int area, double zoom)
{
    m_display->whenLocked(this, [this, area, zoom] {
        if (area >= 0 && area < m_fisheye.size())
            m_fisheye[area].zoom.animateTo(zoom);
    });
}

void QVideoLayerCamera::fisheyeViewChanged(int area, bool panorama)
{
    m_display->whenLocked(this, [this, area, panorama] {
        if (!m_videoThread)
            return;
        QIfPtr<QCoreFunctionTask2<QVideoLayerCamera, int, bool>> call(
            new QCoreFunctionTask2<QVideoLayerCamera, int, bool>(this, &QVideoLayerCamera::switchFisheyeView, area, panorama));
        m_videoThread->queue(call.get());
    });
}

bool QVideoLayerCamera::reloadFisheyeCircle(int area)
{
    QMutexLocker lock(m_display->mutex());
    m_changed = true;
    IfVideoChannel* channel = nullptr;
    if (area < 0 || area >= m_yuvTexture.size() || !m_display->videoChannel(area, &channel) || !channel)
        return true;
    VideoDisplayLayoutInterface* layout = m_display->displayLayout();
    const QVideoFisheyeCircle circle = fisheyeCircle(channel, layout ? layout->stream(area) : 0);
    channel->release();
    for (VideoRendererTextureYUVInterface* texture : { m_yuvTexture[area], m_panoramaTexture[area] })
        if (auto* fisheye = dynamic_cast<VideoTextureFisheyeInterface*>(texture))
            fisheye->setCircle(circle.centre, circle.marginX, circle.marginY);
    return true;
}

bool QVideoLayerCamera::resetArea(int area)
{
    QMutexLocker lock(m_display->mutex());
    m_changed = true;
    if (area < 0 || area >= m_display->areaCount() || area >= m_yuvTexture.size())
        return true;
    releaseYuvTexture(area);
    if (IfFrame* last = m_lastFrame.value(area))
        frame(area, last);
    return true;
}

bool QVideoLayerCamera::switchFisheyeView(int area, bool panorama)
{
    QMutexLocker lock(m_display->mutex());
    m_changed = true;
    if (area < 0 || area >= m_display->areaCount())
        return true;
    Q_ASSERTL(area < m_fisheye.count());
    Q_ASSERTL(area < m_panoramaTexture.count());
    if (area >= m_fisheye.count() || area >= m_panoramaTexture.count() || m_fisheye[area].panorama == panorama)
        return true;
    m_fisheye[area].panorama = panorama;
    if (panorama) {
        // The next frame makes the panorama view's texture.
        releaseYuvTexture(area);
        return true;
    }
    // The panorama view's texture becomes the overview beside the PTZ view made from the last frame.
    delete m_panoramaTexture[area];
    m_panoramaTexture[area] = m_yuvTexture[area];
    m_yuvTexture[area] = nullptr;
    m_fisheye[area].ptz = nullptr;
    if (IfFrame* last = m_lastFrame.value(area))
        frame(area, last);
    return true;
}

void QVideoLayerCamera::initFisheye(int count)
{
    m_rgbTexture.fill(nullptr, count);
    m_yuvTexture.fill(nullptr, count);
    m_panoramaTexture.fill(nullptr, count);
    m_fisheye.clear();
    m_fisheye.resize(count);
    for (int i = 0; i < count; ++i)
        initFisheyeArea(i);
}

void QVideoLayerCamera::initFisheyeArea(int area)
{
    VideoDisplayLayoutInterface* layout = m_display->displayLayout();
    FisheyeArea& f = m_fisheye[area];
    f.ptz = nullptr;
    f.zoom.setTimer(m_display->timer());
    f.zoom.setEasingCurve(QEasingCurve::Linear);
    f.zoom.setSpeed(0.01);
    f.zoom.setValue(layout ? layout->fisheyeZoom(area) : 0);
    f.pan.setTimer(m_display->timer());
    f.pan.setEasingCurve(QEasingCurve::InOutSine);
    f.pan.setSpeed(0.01);
    f.pan.setValue(0);
    f.previousPan = layout ? layout->fisheyePan(area) : 0;
    f.tilt.setTimer(m_display->timer());
    f.tilt.setEasingCurve(QEasingCurve::InOutSine);
    f.tilt.setSpeed(0.01);
    f.tilt.setValue(layout ? layout->fisheyeTilt(area) : 0);
    f.panorama = layout && layout->isFisheyePanoramaView(area);
}

VideoRendererTextureYUVInterface* QVideoLayerCamera::createFisheyeTexture(int area, const QSize& size,
                                                                          IfVideoChannel* channel, bool ptz)
{
    VideoDisplayLayoutInterface* layout = m_display->displayLayout();
    const QVideoFisheyeCircle circle = fisheyeCircle(channel, layout ? layout->stream(area) : 0);
    const bool inverted = channel->fisheyeType() == 2;
    VideoRendererGlInterface* renderer = m_display->glRenderer();
    return ptz ? renderer->createFisheyePTZTexture(size, inverted, circle.centre, circle.marginX, circle.marginY)
               : renderer->createFisheyeTexture(size, inverted, circle.centre, circle.marginX, circle.marginY);
}

void QVideoLayerCamera::uploadFisheye(int area, IfFrame* frame, const QSize& size)
{
    IfVideoChannel* channel = nullptr;
    if (!m_display->videoChannel(area, &channel) || !channel)
        return;
    FisheyeArea& f = m_fisheye[area];
    VideoRendererTextureYUVInterface*& texture = m_yuvTexture[area];
    const QRect whole(0, 0, 10000, 10000);
    if (!texture && !size.isEmpty()) {
        if (f.panorama) {
            texture = createFisheyeTexture(area, size, channel, false);
            f.ptz = nullptr;
        } else {
            Q_ASSERTL(!m_yuvTexture[area]);
            texture = createFisheyeTexture(area, size, channel, true);
            f.ptz = dynamic_cast<VideoTextureFisheyePTZInterface*>(texture);
            applyFisheyeView(area);
        }
    }
    if (texture)
        m_utils->updateTextureYUV(frame, whole, texture);
    if (!f.panorama)
        uploadPanorama(area, frame, size, channel);
    channel->release();
}

void QVideoLayerCamera::uploadPanorama(int area, IfFrame* frame, const QSize& size, IfVideoChannel* channel)
{
    VideoRendererTextureYUVInterface*& panorama = m_panoramaTexture[area];
    if (panorama && panorama->textureSize() != size) {
        delete panorama;
        panorama = nullptr;
    }
    if (!panorama && !size.isEmpty())
        panorama = createFisheyeTexture(area, size, channel, false);
    if (panorama)
        m_utils->updateTextureYUV(frame, QRect(0, 0, 10000, 10000), panorama);
}

void QVideoLayerCamera::applyFisheyeView(int area)
{
    if (area < 0 || area >= m_fisheye.size() || !m_fisheye[area].ptz)
        return;
    const FisheyeArea& f = m_fisheye[area];
    // Wrapped here: the texture compares the pan it is given with the wrapped one it keeps, and
    // would draw its view again on every tick for a pan past a full turn.
    f.ptz->setPanTilt(wrapRatio(f.pan.value() + f.previousPan), f.tilt.value());
    f.ptz->setZoom(f.zoom.value());
}

void QVideoLayerCamera::releaseYuvTexture(int area)
{
    if (area < 0 || area >= m_yuvTexture.size())
        return;
    delete m_yuvTexture[area];
    m_yuvTexture[area] = nullptr;
    if (area < m_fisheye.size())
        m_fisheye[area].ptz = nullptr;
    delete m_panoramaTexture.value(area);
    if (area < m_panoramaTexture.size())
        m_panoramaTexture[area] = nullptr;
}

VideoRendererTextureYUVInterface* QVideoLayerCamera::yuvTextureOf(int area) const
{
    return m_yuvTexture.value(area);
}

QVideoLayerCamera::FisheyeView QVideoLayerCamera::fisheyeViewOf(int area) const
{
    VideoDisplayLocker lock(m_display);
    FisheyeView view;
    if (!lock || area < 0 || area >= m_fisheye.size())
        return view;
    const FisheyeArea& f = m_fisheye[area];
    view.pan = wrapRatio(f.pan.value() + f.previousPan);
    view.tilt = f.tilt.value();
    view.zoom = f.zoom.value();
    view.panorama = f.panorama;
    return view;
}
