#pragma once

#include "video/renderer/qvideorenderergltextureyuv.h"

#include <QtGui/QMatrix4x4>

class QOpenGLBuffer;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

// The dewarping meshes: five floats a vertex (x, y, z, u, v), 32-bit indices drawn as one strip.
namespace QVideoFisheyeMesh {
// Two rows of 513 points: the bottom row samples the lens centre, the top row its rim, one turn
// from left to right.
QVector<float> panoramaVertices();
QVector<quint32> panoramaIndices();
// 17 rings of 65 points from the pole to the rim, the image radius proportional to the angle from
// the optical axis.
QVector<float> hemisphereVertices();
QVector<quint32> hemisphereIndices();
} // namespace QVideoFisheyeMesh

// A fisheye picture kept as YUV planes and dewarped into a panorama strip in a framebuffer of the
// picture's size whenever the picture or the lens circle changes; drawing shows that framebuffer.
class QVideoFisheyeTextureYUV : public QVideoRendererGlTextureYUV, public VideoTextureFisheyeInterface
{
    Q_OBJECT
    Q_INTERFACES(VideoTextureFisheyeInterface)

public:
    // The renderer's drawing context is current.
    QVideoFisheyeTextureYUV(QVideoRendererGl* renderer, QOpenGLShaderProgram* program, const QSize& size,
                            bool inverted);
    ~QVideoFisheyeTextureYUV() override;

    void setCircle(const QPointF& centre, double marginX, double marginY) override;
    void setInverted(bool inverted) override;
    void setMesh(QOpenGLBuffer* vertices, QOpenGLBuffer* indices, int vertexCount, int indexCount);

    bool update(IfFrame* frame) override;
    bool drawQuad(float left, float bottom, float right, float top, double opacity) override;

    QPointF centre() const { return m_centre; }
    double marginX() const { return m_marginX; }
    double marginY() const { return m_marginY; }
    bool inverted() const { return m_inverted; }
    // The lens circle's bounding box in texture coordinates.
    QRectF circleRect() const { return m_circleRect; }
    QMatrix4x4 viewMatrix() const { return m_viewMatrix; }
    // How many times the view was drawn into the framebuffer.
    int renderCount() const { return m_renderCount; }
    // The dewarped picture as the framebuffer holds it, first row at the top (for checks).
    QImage framebufferImage();

protected:
    void setViewMatrix(const QMatrix4x4& matrix) { m_viewMatrix = matrix; }
    void renderView();

private:
    void computeCircle();

    QOpenGLShaderProgram* m_program;
    QOpenGLBuffer* m_vertices = nullptr;
    QOpenGLBuffer* m_indices = nullptr;
    QOpenGLFramebufferObject* m_outputFrameBuffer = nullptr;
    QPointF m_centre { 0.5, 0.5 };
    double m_marginX = 0;
    double m_marginY = 0;
    QRectF m_circleRect;
    QMatrix4x4 m_viewMatrix;
    bool m_inverted;
    int m_vertexCount = 0;
    int m_indexCount = 0;
    int m_renderCount = 0;
};
