#pragma once

#include "interfaces/videorendererglinterface.h"

#include <QtCore/QObject>
#include <QtGui/QOpenGLFunctions>

#include <vector>

class QThread;
class QVideoRendererGl;

// An RGBA picture in one texture of the renderer; created, used and deleted on the video thread.
// The rows are stored bottom row first, the framebuffers' order, so that an opaque picture drawn
// pixel for pixel is one straight framebuffer copy (QVideoRendererGl::copyOpaque).
class QVideoRendererGlTextureRGB : public QObject, public VideoRendererTextureRGBInterface, protected QOpenGLFunctions
{
    Q_OBJECT
    Q_INTERFACES(VideoRendererTextureRGBInterface)

public:
    // The renderer's context is current.
    QVideoRendererGlTextureRGB(QVideoRendererGl* renderer, const QSize& size);
    ~QVideoRendererGlTextureRGB() override;

    bool draw(const QPointF& topLeft, double opacity) override;
    bool draw(const QPoint& topLeft, double opacity) override;
    bool draw(const QRectF& rect, double opacity) override;
    bool draw(const QRect& rect, double opacity) override;
    bool draw(const QPoint& topLeft, const QSize& size, double opacity) override;
    QSize textureSize() const override { return m_textureSize; }
    QSize size() const override { return m_dataSize; }
    bool update(const QImage& image) override;
    bool update(const uchar* data, int bytesPerLine, const QSize& size) override;

    GLuint textureId() const { return m_texture; }
    // Uploads made since the texture was created, and whether the last one copied its rows first.
    int uploadCalls() const { return m_uploadCalls; }
    bool copiedRows() const { return m_copiedRows; }
    // Whether every pixel of the last picture uploaded has alpha 255.
    bool isOpaque() const { return m_opaque; }

private:
    void computeScale();
    // Nearest sampling for a picture drawn pixel for pixel, linear otherwise; the texture is bound.
    void setFilter(bool nearest);
    // The copy of an opaque picture drawn pixel for pixel; false where it is to be drawn.
    bool copy(const QPoint& pixels);

    QSize m_dataSize;
    QSize m_textureSize;
    GLuint m_texture = 0;
    QVideoRendererGl* m_renderer;
    QThread* m_thread;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    bool m_opaque = false;
    bool m_nearest = false;
    // A read framebuffer of the renderer's context around the texture, made at the first copy;
    // m_copyRefused when it could not be made (the picture is then always drawn).
    GLuint m_readFramebuffer = 0;
    bool m_copyRefused = false;
    // Rows copied bottom row first where a picture came in another order or layout; kept between
    // pictures.
    std::vector<uchar> m_rows;
    int m_uploadCalls = 0;
    bool m_copiedRows = false;
};
