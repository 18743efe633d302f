#pragma once

#include "video/renderer/qvideofisheyetextureyuv.h"

// A virtual PTZ view of a fisheye picture: a perspective look from the lens centre at a hemisphere
// carrying the picture, steered by pan, tilt and zoom ratios (0..1).
class QVideoFisheyePTZTextureYUV : public QVideoFisheyeTextureYUV, public VideoTextureFisheyePTZInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoTextureFisheyePTZInterface)

public:
    QVideoFisheyePTZTextureYUV(QVideoRendererGl* renderer, QOpenGLShaderProgram* program, const QSize& size,
                               bool inverted);

    void setPanTilt(double pan, double tilt) override;
    void movePanTilt(double dPan, double dTilt) override;
    void setZoom(double zoom) override;
    void moveZoom(double dZoom) override;
    double pan() const override { return m_pan; }
    double tilt() const override { return m_tilt; }
    double zoom() const override { return m_zoom; }

    // The view's angles in degrees: its narrowing by the zoom, and the look's angle from the pole
    // (absolute: the ratio over 0..90 clamped; relative: over the reachable range).
    static float zoomAngle(double zoom);
    static float poleAngle(double tilt, double zoom, bool absolute);
    static QMatrix4x4 matrixFor(double pan, double tilt, double zoom, bool absolute);

private:
    void updateMatrix(bool absolute);

    double m_pan = 0;
    double m_tilt = 1.0;
    double m_zoom = 0;
};
