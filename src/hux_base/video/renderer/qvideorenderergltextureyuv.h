#pragma once

#include "interfaces/videorendererglinterface.h"

#include <QtCore/QObject>
#include <QtGui/QOpenGLFunctions>

class QThread;
class QVideoRendererGl;

// A decoded 4:2:0 picture in three one-channel textures, converted to RGB by the renderer's YUV
// program while drawing, in the matrix and range the picture names. Video thread only.
class QVideoRendererGlTextureYUV : public QObject, public VideoRendererTextureYUVInterface, protected QOpenGLFunctions
{
    Q_OBJECT
    Q_INTERFACES(VideoRendererTextureYUVInterface)

public:
    // The renderer's context is current; the sides should be even.
    QVideoRendererGlTextureYUV(QVideoRendererGl* renderer, const QSize& size);
    ~QVideoRendererGlTextureYUV() override;

    bool draw(const QPointF& topLeft, double opacity) override;
    bool draw(const QPoint& topLeft, double opacity) override;
    bool draw(const QRectF& rect, double opacity) override;
    bool draw(const QRect& rect, double opacity) override;
    bool draw(const QPoint& topLeft, const QSize& size, double opacity) override;
    QSize textureSize() const override { return m_textureSize; }
    QSize size() const override { return m_dataSize; }
    bool update(IfFrame* frame) override;

    // Whether the frame's planes can be read safely for a texture of the given size: a raw picture
    // that fits, every plane's rows at least as wide as the plane and inside the frame's buffer.
    static bool acceptsFrame(IfFrame* frame, const QSize& textureSize);

    virtual bool drawQuad(float left, float bottom, float right, float top, double opacity);
    // glTexSubImage2D calls of the last successful frame upload (one a plane unless rows are taken
    // one by one).
    int lastUploadCalls() const { return m_uploadCalls; }
    // The last uploaded picture's colours (IfFrameMeta::colourMatrix, colourRange).
    int colourMatrix() const { return m_matrix; }
    int colourRange() const { return m_range; }

protected:
    QVideoRendererGl* renderer() const { return m_renderer; }
    GLuint planeTexture(int plane) const { return m_planes[plane]; }
    QThread* ownerThread() const { return m_thread; }
    bool assertThread() const;

private:
    void computeScale();
    void uploadPlane(const uchar* data, int width, int rows, int stride);

    bool m_isOpenGLES;
    GLuint m_planes[3] = { 0, 0, 0 };
    QSize m_dataSize;
    QSize m_textureSize;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    QVideoRendererGl* m_renderer;
    QThread* m_thread;
    int m_uploadCalls = 0;
    int m_matrix = 0;
    int m_range = 0;
};
