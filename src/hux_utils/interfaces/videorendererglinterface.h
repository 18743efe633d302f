#pragma once

#include "interfaces/videodisplayinterface.h"

#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtGui/QMatrix4x4>

class IfFrame;
class QOpenGLContext;

// The drawing service of a display and its textures, as layers use them (video thread only).
// Coordinates are logical pixels of the display, (0, 0) at the top left.

// An RGBA picture (icons, texts, converted frames). size() and update(QImage) come from the
// painter's texture interface.
class VideoRendererTextureRGBInterface : public VideoRendererTextureInterface
{
public:
    virtual bool draw(const QPointF& topLeft, double opacity) = 0;
    virtual bool draw(const QPoint& topLeft, double opacity) = 0;
    virtual bool draw(const QRectF& rect, double opacity) = 0;
    virtual bool draw(const QRect& rect, double opacity) = 0;
    virtual bool draw(const QPoint& topLeft, const QSize& size, double opacity) = 0;
    // The allocated size; size() is the part holding the picture.
    virtual QSize textureSize() const = 0;
    // Raw RGBA 8888 rows, the top one at data, row y at data + y x bytesPerLine (negative for rows
    // that go up in memory); false (nothing changed) for null data or rows shorter than the width,
    // or a picture larger than the texture.
    virtual bool update(const uchar* data, int bytesPerLine, const QSize& size) = 0;
    using VideoRendererTextureInterface::update;
};

// A decoded 4:2:0 picture kept as three planes, converted to RGB while drawing.
class VideoRendererTextureYUVInterface
{
public:
    virtual ~VideoRendererTextureYUVInterface() = default;
    virtual bool draw(const QPointF& topLeft, double opacity) = 0;
    virtual bool draw(const QPoint& topLeft, double opacity) = 0;
    virtual bool draw(const QRectF& rect, double opacity) = 0;
    virtual bool draw(const QRect& rect, double opacity) = 0;
    virtual bool draw(const QPoint& topLeft, const QSize& size, double opacity) = 0;
    virtual QSize textureSize() const = 0;
    virtual QSize size() const = 0;
    // False (the previous picture kept) for anything but a raw picture whose planes lie inside the
    // frame's data and fit the texture.
    virtual bool update(IfFrame* frame) = 0;
};

// A fisheye texture: the lens circle and mounting of the picture it dewarps.
class VideoTextureFisheyeInterface
{
public:
    virtual void setCircle(const QPointF& centre, double marginX, double marginY) = 0;
    virtual void setInverted(bool inverted) = 0;

protected:
    ~VideoTextureFisheyeInterface() = default;
};

// The virtual PTZ view of a fisheye texture; every ratio is 0..1.
class VideoTextureFisheyePTZInterface
{
public:
    virtual void setPanTilt(double pan, double tilt) = 0;
    virtual void movePanTilt(double dPan, double dTilt) = 0;
    virtual void setZoom(double zoom) = 0;
    virtual void moveZoom(double dZoom) = 0;
    virtual double pan() const = 0;
    virtual double tilt() const = 0;
    virtual double zoom() const = 0;

protected:
    ~VideoTextureFisheyePTZInterface() = default;
};

// The layer that keeps each area's panorama texture (the zoom layer draws it as an overview).
class VideoFisheyePanoramaManagerInterface
{
public:
    // Null outside the table or for an area without one; the caller never deletes it.
    virtual VideoRendererTextureYUVInterface* panoramaTexture(int area) = 0;

protected:
    ~VideoFisheyePanoramaManagerInterface() = default;
};

// The OpenGL renderer of one display.
class VideoRendererGlInterface : public VideoRendererInterface
{
public:
    // Video thread, at display start and stop.
    virtual void initialize() = 0;
    virtual void release() = 0;

    // The caller owns the textures and deletes them on the video thread before release().
    virtual VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) = 0;
    virtual VideoRendererTextureYUVInterface* createTextureYUV(int cx, int cy) = 0;
    virtual VideoRendererTextureYUVInterface* createFisheyeTexture(const QSize& size, bool inverted,
                                                                   const QPointF& centre, double marginX,
                                                                   double marginY) = 0;
    virtual VideoRendererTextureYUVInterface* createFisheyePTZTexture(const QSize& size, bool inverted,
                                                                      const QPointF& centre, double marginX,
                                                                      double marginY) = 0;

    virtual bool isDesktopOpenGL() const = 0;
    virtual bool shadersSupported() const = 0;

    virtual void clear(const QColor& colour) = 0;
    virtual void drawLine(const QPointF& from, const QPointF& to, const QColor& colour, float width) = 0;
    virtual void drawLine(const QPoint& from, const QPoint& to, const QColor& colour, float width) = 0;
    virtual void fillRect(const QRectF& rect, const QColor& colour) = 0;
    virtual void fillRect(const QRect& rect, const QColor& colour) = 0;
    virtual void fillTriangles(const QVector<QPointF>& points, const QColor& colour) = 0;
    // points holds count (x, y) pairs; with a non-empty rect they are in 1/10000 of it.
    virtual void drawPolylineScaled(const qint16* points, int count, const QColor& colour, const QRect& rect) = 0;
    virtual void drawPolyline(const QVector<QPointF>& points, const QColor& colour, float width, bool closed) = 0;
    virtual void drawRect(const QRectF& rect, const QColor& colour) = 0;
    virtual void drawRect(const QRect& rect, const QColor& colour) = 0;
    virtual void drawCalibration(const QMatrix4x4& mvp, const QPointF& position) = 0;
    virtual void setPoints(const QVector<QPointF>& points) = 0;
    virtual void drawPoints(const QColor& colour) = 0;

    virtual int scale() const = 0;
    virtual QSize size() const = 0;
    virtual void resize(const QSize& size, int devicePixelRatio) = 0;
    // Publishes the picture drawn since the last present to the widget.
    virtual void present() = 0;

    virtual QOpenGLContext* context() const = 0;
    virtual QString description() = 0;
};

#define VideoRendererGlInterface_iid "com.vesko.Hux.VideoRendererGlInterface/1.0"
#define VideoRendererTextureRGBInterface_iid "com.vesko.Hux.VideoRendererTextureRGBInterface/1.0"
#define VideoRendererTextureYUVInterface_iid "com.vesko.Hux.VideoRendererTextureYUVInterface/1.0"
#define VideoTextureFisheyeInterface_iid "com.vesko.Hux.VideoTextureFisheyeInterface/1.0"
#define VideoTextureFisheyePTZInterface_iid "com.vesko.Hux.VideoTextureFisheyePTZInterface/1.0"
#define VideoFisheyePanoramaManagerInterface_iid "com.vesko.Hux.VideoFisheyePanoramaManagerInterface/1.0"
Q_DECLARE_INTERFACE(VideoRendererGlInterface, VideoRendererGlInterface_iid)
Q_DECLARE_INTERFACE(VideoRendererTextureRGBInterface, VideoRendererTextureRGBInterface_iid)
Q_DECLARE_INTERFACE(VideoRendererTextureYUVInterface, VideoRendererTextureYUVInterface_iid)
Q_DECLARE_INTERFACE(VideoTextureFisheyeInterface, VideoTextureFisheyeInterface_iid)
Q_DECLARE_INTERFACE(VideoTextureFisheyePTZInterface, VideoTextureFisheyePTZInterface_iid)
Q_DECLARE_INTERFACE(VideoFisheyePanoramaManagerInterface, VideoFisheyePanoramaManagerInterface_iid)
