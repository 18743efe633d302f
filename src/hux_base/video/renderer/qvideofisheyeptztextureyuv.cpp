#include "video/renderer/qvideofisheyeptztextureyuv.h"

#include "qassert.h"

#include <cmath>

namespace {

// Above 1 gives 1, then not above 0 gives 0 (so NaN gives 0).
double clampRatio(double v)
{
    if (v > 1)
        v = 1;
    if (!(v > 0))
        v = 0;
    return v;
}

double wrapPan(double pan)
{
    double p = std::fmod(pan, 1.0);
    if (p < 0)
        p += 1;
    return std::isnan(p) ? 0.0 : p;
}

// Ratios are reported, not refused: the callers clamp them.
void assertRatio(double ratio)
{
    Q_ASSERTL(ratio >= 0.0 && ratio <= 1.0);
}

} // namespace

QVideoFisheyePTZTextureYUV::QVideoFisheyePTZTextureYUV(QVideoRendererGl* renderer, QOpenGLShaderProgram* program,
                                                       const QSize& size, bool inverted)
    : QVideoFisheyeTextureYUV(renderer, program, size, inverted)
{
    m_pan = 0;
    m_tilt = 1.0;
    m_zoom = 0;
    updateMatrix(false);
}

float QVideoFisheyePTZTextureYUV::zoomAngle(double zoom)
{
    assertRatio(zoom);
    float angle = qMin(float(zoom) * 90.f, 87.f);
    if (!(angle > 0))
        angle = 0;
    return angle;
}

float QVideoFisheyePTZTextureYUV::poleAngle(double tilt, double zoom, bool absolute)
{
    assertRatio(tilt);
    const float limit = zoomAngle(zoom) * 0.5f + 45.f;
    float d = absolute ? float(tilt) * 90.f : limit * float(tilt);
    if (d > limit)
        d = limit;
    if (!(d > 0))
        d = 0;
    return d;
}

QMatrix4x4 QVideoFisheyePTZTextureYUV::matrixFor(double pan, double tilt, double zoom, bool absolute)
{
    const float za = zoomAngle(zoom);
    const float tiltAngle = 180.f - poleAngle(tilt, zoom, absolute);
    assertRatio(pan);
    float panAngle = std::fmod(float(pan) * 360.f, 360.f);
    if (panAngle < 0)
        panAngle += 360.f;
    QMatrix4x4 m;
    Q_ASSERTL(za < 90.0f);
    m.perspective(90.f - za, 1.f, 0.f, 1.f);
    m.rotate(tiltAngle, 1.f, 0.f, 0.f);
    m.rotate(panAngle, 0.f, 0.f, 1.f);
    return m;
}

void QVideoFisheyePTZTextureYUV::updateMatrix(bool absolute)
{
    assertThread();
    setViewMatrix(matrixFor(m_pan, m_tilt, m_zoom, absolute));
}

void QVideoFisheyePTZTextureYUV::setPanTilt(double pan, double tilt)
{
    assertThread();
    if (inverted())
        tilt = 1 - tilt;
    if (pan == m_pan && tilt == m_tilt)
        return;
    m_pan = wrapPan(pan);
    m_tilt = clampRatio(tilt);
    updateMatrix(true);
    renderView();
}

void QVideoFisheyePTZTextureYUV::movePanTilt(double dPan, double dTilt)
{
    assertThread();
    if (dPan == 0 && dTilt == 0)
        return;
    if (inverted())
        dTilt = -dTilt;
    m_pan = wrapPan(m_pan + dPan);
    m_tilt = clampRatio(m_tilt + dTilt);
    updateMatrix(false);
    renderView();
}

void QVideoFisheyePTZTextureYUV::setZoom(double zoom)
{
    assertThread();
    if (zoom == m_zoom)
        return;
    m_zoom = clampRatio(zoom);
    updateMatrix(true);
    renderView();
}

void QVideoFisheyePTZTextureYUV::moveZoom(double dZoom)
{
    assertThread();
    if (dZoom == 0)
        return;
    m_zoom = clampRatio(m_zoom + dZoom);
    updateMatrix(false);
    renderView();
}
