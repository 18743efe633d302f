#include "video/renderer/qvideofisheyetextureyuv.h"

#include "qassert.h"
#include "video/renderer/qvideorenderergl.h"

#include <QtCore/QThread>
#include <QtCore/QtMath>
#include <QtGui/QImage>
#include <QtGui/QOpenGLBuffer>
#include <QtGui/QOpenGLFramebufferObject>
#include <QtGui/QOpenGLShaderProgram>

#include <cmath>

namespace QVideoFisheyeMesh {

QVector<float> panoramaVertices()
{
    QVector<float> v;
    v.reserve(2 * 513 * 5);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j <= 512; ++j) {
            const double x = j * 2.0 / 512 - 1;
            const double y = 2.0 * i - 1;
            const double phi = (1 - x) * M_PI - M_PI / 2;
            const double r = (y + 1) * 0.5 * 0.5;
            v << float(x) << float(y) << 0.f << float(r * std::cos(phi) + 0.5) << float(r * std::sin(phi) + 0.5);
        }
    return v;
}

QVector<quint32> panoramaIndices()
{
    QVector<quint32> idx;
    idx.reserve(512 * 6);
    for (quint32 s = 0; s < 512; ++s)
        idx << s << s + 513 << s + 514 << s << s + 514 << s + 1;
    return idx;
}

QVector<float> hemisphereVertices()
{
    QVector<float> v;
    v.reserve(17 * 65 * 5);
    for (int i = 0; i <= 16; ++i) {
        const double e = M_PI / 2 - i * (M_PI / 2) * 0.0625;
        for (int j = 0; j <= 128; j += 2) {
            const double a = j * M_PI / 64;
            const float x = float(std::cos(a) * std::cos(e));
            const float y = float(std::sin(a) * std::cos(e));
            const float z = float(std::sin(e));
            const double m = std::sqrt(double(x) * x + double(y) * y);
            const double theta = std::atan2(m, double(z)) / (M_PI / 2);
            const double u = m > 0 ? (1 - (x / m) * theta) * 0.5 : 0.5;
            const double w = m > 0 ? ((y / m) * theta + 1) * 0.5 : 0.5;
            v << x << y << z << float(u) << float(w);
        }
    }
    return v;
}

QVector<quint32> hemisphereIndices()
{
    QVector<quint32> idx;
    idx.reserve(16 * 64 * 6);
    for (quint32 r = 0; r < 16; ++r)
        for (quint32 s = 0; s < 64; ++s) {
            const quint32 a = r * 65 + s;
            idx << a << a + 65 << a + 66 << a << a + 66 << a + 1;
        }
    return idx;
}

} // namespace QVideoFisheyeMesh

QVideoFisheyeTextureYUV::QVideoFisheyeTextureYUV(QVideoRendererGl* renderer, QOpenGLShaderProgram* program,
                                                 const QSize& size, bool inverted)
    : QVideoRendererGlTextureYUV(renderer, size)
    , m_program(program)
    , m_inverted(inverted)
{
    if (renderer->makeCurrentOffscreen()) {
        m_outputFrameBuffer = new QOpenGLFramebufferObject(textureSize(), QOpenGLFramebufferObject::NoAttachment,
                                                           GL_TEXTURE_2D, GL_RGBA);
        Q_ASSERTL(m_outputFrameBuffer->isValid());
    }
    computeCircle();
    renderer->makeCurrent();
}

QVideoFisheyeTextureYUV::~QVideoFisheyeTextureYUV()
{
    if (renderer()->makeCurrentOffscreen())
        delete m_outputFrameBuffer;
    m_outputFrameBuffer = nullptr;
    renderer()->makeCurrent();
}

void QVideoFisheyeTextureYUV::computeCircle()
{
    const double w = qMax(1, size().width());
    const double h = qMax(1, size().height());
    const double cx = m_centre.x() * w;
    const double cy = m_centre.y() * h;
    const double rx = (1 - m_marginX) * qMin(cx, w - cx);
    const double ry = (1 - m_marginY) * qMin(cy, h - cy);
    m_circleRect = QRectF((cx - rx) / w, (cy - ry) / h, 2 * rx / w, 2 * ry / h);
}

void QVideoFisheyeTextureYUV::setCircle(const QPointF& centre, double marginX, double marginY)
{
    assertThread();
    Q_ASSERTL(centre.x() > 0.0 && centre.x() < 1.0);
    Q_ASSERTL(centre.y() > 0.0 && centre.y() < 1.0);
    Q_ASSERTL(marginX >= 0.0 && marginX < 1.0);
    Q_ASSERTL(marginY >= 0.0 && marginY < 1.0);
    auto clampMargin = [](double m) { return m > 0.999 ? 0.999 : (m > 0 ? m : 0.0); };
    const double mx = clampMargin(marginX);
    const double my = clampMargin(marginY);
    if (centre.isNull())
        return;
    if (centre == m_centre && mx == m_marginX && my == m_marginY)
        return;
    m_centre = centre;
    m_marginX = mx;
    m_marginY = my;
    computeCircle();
    renderView();
}

void QVideoFisheyeTextureYUV::setInverted(bool inverted)
{
    assertThread();
    if (inverted == m_inverted)
        return;
    m_inverted = inverted;
    renderView();
}

void QVideoFisheyeTextureYUV::setMesh(QOpenGLBuffer* vertices, QOpenGLBuffer* indices, int vertexCount,
                                      int indexCount)
{
    m_vertices = vertices;
    m_indices = indices;
    m_vertexCount = vertexCount;
    m_indexCount = indexCount;
}

bool QVideoFisheyeTextureYUV::update(IfFrame* frame)
{
    const QSize before = size();
    if (!QVideoRendererGlTextureYUV::update(frame))
        return false;
    if (size() != before)
        computeCircle();
    renderView();
    return true;
}

void QVideoFisheyeTextureYUV::renderView()
{
    if (m_vertexCount <= 0 || m_indexCount <= 0 || !m_vertices || !m_indices || !m_program || !m_outputFrameBuffer)
        return;
    QVideoRendererGl* r = renderer();
    if (!r->makeCurrentOffscreen())
        return;
    QOpenGLFunctions* f = r->offscreenContext()->functions();
    m_outputFrameBuffer->bind();
    f->glViewport(0, 0, textureSize().width(), textureSize().height());
    f->glClear(GL_COLOR_BUFFER_BIT);
    m_program->bind();
    m_vertices->bind();
    m_indices->bind();
    for (int plane = 0; plane < 3; ++plane) {
        f->glActiveTexture(GLenum(GL_TEXTURE0 + plane));
        f->glBindTexture(GL_TEXTURE_2D, planeTexture(plane));
    }
    f->glActiveTexture(GL_TEXTURE0);
    m_program->setUniformValue("tex0", 0);
    m_program->setUniformValue("tex1", 1);
    m_program->setUniformValue("tex2", 2);
    m_program->setUniformValue("alpha", 1.0f);
    QVideoRendererGl::setYuvColour(m_program, colourMatrix(), colourRange());
    m_program->setUniformValue("u_mvpMatrix", m_viewMatrix);
    m_program->setUniformValue("u_yAxisCorrection", m_inverted ? 1.0f : -1.0f);
    m_program->setUniformValue("u_textureTopLeft", m_circleRect.topLeft());
    m_program->setUniformValue("u_textureSize", m_circleRect.size());
    const int vertex = m_program->attributeLocation("a_vertex");
    const int coord = m_program->attributeLocation("a_texCoord");
    m_program->enableAttributeArray(vertex);
    m_program->enableAttributeArray(coord);
    m_program->setAttributeBuffer(vertex, GL_FLOAT, 0, 3, 20);
    m_program->setAttributeBuffer(coord, GL_FLOAT, 12, 2, 20);
    f->glDrawElements(GL_TRIANGLE_STRIP, m_indexCount, GL_UNSIGNED_INT, nullptr);
    m_program->disableAttributeArray(vertex);
    m_program->disableAttributeArray(coord);
    m_indices->release();
    m_vertices->release();
    m_program->release();
    m_outputFrameBuffer->release();
    r->swapBuffersOffscreen();
    ++m_renderCount;
    r->makeCurrent();
}

bool QVideoFisheyeTextureYUV::drawQuad(float left, float bottom, float right, float top, double opacity)
{
    QVideoRendererGl* r = renderer();
    r->bindRgbProgram();
    if (m_outputFrameBuffer && m_outputFrameBuffer->texture() != 0) {
        glActiveTexture(GL_TEXTURE0);
        const float positions[8] = { left, bottom, right, bottom, left, top, right, top };
        const float coords[8] = { 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f };
        r->drawRgbQuad(positions, coords, m_outputFrameBuffer->texture(), float(opacity));
    }
    r->releaseRgbProgram();
    return true;
}

QImage QVideoFisheyeTextureYUV::framebufferImage()
{
    QImage image;
    if (m_outputFrameBuffer && renderer()->makeCurrentOffscreen())
        image = m_outputFrameBuffer->toImage(false);
    renderer()->makeCurrent();
    return image;
}
