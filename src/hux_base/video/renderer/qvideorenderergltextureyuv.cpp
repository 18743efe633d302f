#include "video/renderer/qvideorenderergltextureyuv.h"

#include "interfaces/ifframe.h"
#include "qassert.h"
#include "video/renderer/qvideorenderergl.h"

#include <QtCore/QThread>

#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif
#ifndef GL_LUMINANCE
#define GL_LUMINANCE 0x1909
#endif

QVideoRendererGlTextureYUV::QVideoRendererGlTextureYUV(QVideoRendererGl* renderer, const QSize& size)
    : m_isOpenGLES(renderer->isOpenGLES())
    , m_dataSize(size)
    , m_textureSize(size)
    , m_renderer(renderer)
    , m_thread(QThread::currentThread())
{
    initializeOpenGLFunctions();
    Q_ASSERTL((m_dataSize.width()%2) == 0);
    Q_ASSERTL((m_dataSize.height()%2) == 0);
    if (!hasOpenGLFeature(QOpenGLFunctions::NPOTTextures))
        m_textureSize = QSize(QVideoRendererGl::nextPowerOfTwo(size.width()),
                              QVideoRendererGl::nextPowerOfTwo(size.height()));
    computeScale();
    m_renderer->bindYuvProgram();
    glGenTextures(3, m_planes);
    for (int plane : { 2, 1, 0 }) {
        const int w = plane ? m_textureSize.width() / 2 : m_textureSize.width();
        const int h = plane ? m_textureSize.height() / 2 : m_textureSize.height();
        glActiveTexture(GLenum(GL_TEXTURE0 + plane));
        glBindTexture(GL_TEXTURE_2D, m_planes[plane]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, qMax(1, w), qMax(1, h), 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    m_renderer->releaseYuvProgram();
}

QVideoRendererGlTextureYUV::~QVideoRendererGlTextureYUV()
{
    assertThread();
    if (m_renderer->makeCurrent())
        glDeleteTextures(3, m_planes);
}

bool QVideoRendererGlTextureYUV::assertThread() const
{
    return Q_ASSERTL(m_thread == QThread::currentThread());
}

void QVideoRendererGlTextureYUV::computeScale()
{
    m_scaleX = float(m_dataSize.width()) / float(qMax(1, m_textureSize.width()));
    m_scaleY = float(m_dataSize.height()) / float(qMax(1, m_textureSize.height()));
}

bool QVideoRendererGlTextureYUV::acceptsFrame(IfFrame* frame, const QSize& textureSize)
{
    if (!frame || !frame->meta() || frame->meta()->codec() != IfFrame::RawVideo)
        return false;
    const int cx = frame->meta()->cx();
    const int cy = frame->meta()->cy();
    if (cx <= 0 || cy <= 0 || cx > textureSize.width() || cy > textureSize.height())
        return false;
    IfFrameRaw* raw = frame->raw();
    if (!raw || !frame->data())
        return false;
    const qint64 end = frame->capacity();
    for (int plane = 0; plane < 3; ++plane) {
        const qint64 width = plane ? cx / 2 : cx;
        const qint64 rows = plane ? cy / 2 : cy;
        const qint64 offset = raw->offset(plane);
        const qint64 stride = raw->stride(plane);
        if (offset < 0 || stride < width)
            return false;
        if (rows > 0 && offset + stride * (rows - 1) + width > end)
            return false;
    }
    return true;
}

void QVideoRendererGlTextureYUV::uploadPlane(const uchar* data, int width, int rows, int stride)
{
    if (width <= 0 || rows <= 0)
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (m_isOpenGLES && stride != width) {
        for (int y = 0; y < rows; ++y)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            data + qint64(y) * stride);
        m_uploadCalls += rows;
        return;
    }
    if (!m_isOpenGLES)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, rows, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
    ++m_uploadCalls;
    if (!m_isOpenGLES)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool QVideoRendererGlTextureYUV::update(IfFrame* frame)
{
    // Refused rather than read past: a plane narrower than its rows or ending outside the buffer.
    if (!acceptsFrame(frame, m_textureSize))
        return false;
    const int cx = frame->meta()->cx();
    const int cy = frame->meta()->cy();
    IfFrameRaw* raw = frame->raw();
    m_renderer->bindYuvProgram();
    m_uploadCalls = 0;
    for (int plane : { 2, 1, 0 }) {
        glActiveTexture(GLenum(GL_TEXTURE0 + plane));
        glBindTexture(GL_TEXTURE_2D, m_planes[plane]);
        uploadPlane(frame->data() + raw->offset(plane), plane ? cx / 2 : cx, plane ? cy / 2 : cy, raw->stride(plane));
    }
    m_matrix = frame->meta()->colourMatrix();
    m_range = frame->meta()->colourRange();
    const QSize shown((cx - 1) & ~1, (cy - 1) & ~1);
    if (shown != m_dataSize) {
        m_dataSize = shown;
        computeScale();
    }
    m_renderer->releaseYuvProgram();
    return true;
}

bool QVideoRendererGlTextureYUV::draw(const QPointF& topLeft, double opacity)
{
    return draw(QRectF(topLeft, QSizeF(m_dataSize)), opacity);
}

bool QVideoRendererGlTextureYUV::draw(const QPoint& topLeft, double opacity)
{
    return draw(QRect(topLeft, m_dataSize), opacity);
}

bool QVideoRendererGlTextureYUV::draw(const QRect& rect, double opacity)
{
    return draw(QRectF(rect), opacity);
}

bool QVideoRendererGlTextureYUV::draw(const QPoint& topLeft, const QSize& size, double opacity)
{
    return draw(QRectF(QPointF(topLeft), QSizeF(size)), opacity);
}

bool QVideoRendererGlTextureYUV::draw(const QRectF& rect, double opacity)
{
    if (m_renderer->size().isEmpty())
        return false;
    const QPointF tl = m_renderer->toClip(rect.topLeft());
    const QPointF br = m_renderer->toClip(QPointF(rect.x() + rect.width(), rect.y() + rect.height()));
    return drawQuad(float(tl.x()), float(br.y()), float(br.x()), float(tl.y()), opacity);
}

bool QVideoRendererGlTextureYUV::drawQuad(float left, float bottom, float right, float top, double opacity)
{
    const float positions[8] = { left, bottom, right, bottom, left, top, right, top };
    const float coords[8] = { 0.f, m_scaleY, m_scaleX, m_scaleY, 0.f, 0.f, m_scaleX, 0.f };
    m_renderer->bindYuvProgram();
    for (int plane : { 2, 1, 0 }) {
        glActiveTexture(GLenum(GL_TEXTURE0 + plane));
        glBindTexture(GL_TEXTURE_2D, m_planes[plane]);
    }
    m_renderer->drawYuvQuad(positions, coords, float(opacity), m_matrix, m_range);
    m_renderer->releaseYuvProgram();
    return true;
}
