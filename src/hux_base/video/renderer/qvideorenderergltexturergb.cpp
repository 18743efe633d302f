#include "video/renderer/qvideorenderergltexturergb.h"

#include "qassert.h"
#include "video/renderer/qvideorenderergl.h"

#include <QtCore/QThread>
#include <QtGui/QImage>

#include <cmath>

#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {

// Whether every pixel of the RGBA rows has alpha 255; stops at the first that has not.
bool allOpaque(const uchar* data, int bytesPerLine, const QSize& size)
{
    for (int y = 0; y < size.height(); ++y) {
        const uchar* alpha = data + qint64(y) * bytesPerLine + 3;
        const uchar* end = alpha + qint64(size.width()) * 4;
        for (; alpha < end; alpha += 4)
            if (*alpha != 255)
                return false;
    }
    return true;
}

} // namespace

QVideoRendererGlTextureRGB::QVideoRendererGlTextureRGB(QVideoRendererGl* renderer, const QSize& size)
    : m_isOpenGLES(renderer->isOpenGLES())
    , m_dataSize(size)
    , m_textureSize(size)
    , m_renderer(renderer)
    , m_thread(QThread::currentThread())
{
    initializeOpenGLFunctions();
    m_renderer->bindRgbProgram();
    if (!hasOpenGLFeature(QOpenGLFunctions::NPOTTextures))
        m_textureSize = QSize(QVideoRendererGl::nextPowerOfTwo(size.width()),
                              QVideoRendererGl::nextPowerOfTwo(size.height()));
    computeScale();
    glGenTextures(1, &m_texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_textureSize.width(), m_textureSize.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    m_renderer->releaseRgbProgram();
}

QVideoRendererGlTextureRGB::~QVideoRendererGlTextureRGB()
{
    Q_ASSERTL(m_thread == QThread::currentThread());
    if (m_renderer->makeCurrent())
        glDeleteTextures(1, &m_texture);
}

void QVideoRendererGlTextureRGB::setFilter(bool nearest)
{
    if (nearest == m_nearest)
        return;
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    m_nearest = nearest;
}

void QVideoRendererGlTextureRGB::computeScale()
{
    m_scaleX = float(m_dataSize.width()) / float(qMax(1, m_textureSize.width()));
    m_scaleY = float(m_dataSize.height()) / float(qMax(1, m_textureSize.height()));
}

bool QVideoRendererGlTextureRGB::update(const QImage& image)
{
    if (image.isNull())
        return false;
    if (!Q_ASSERTL(image.format() == QImage::Format_RGBA8888)) {
        const QImage converted = image.convertToFormat(QImage::Format_RGBA8888);
        return update(converted.constBits(), converted.bytesPerLine(), converted.size());
    }
    return update(image.constBits(), image.bytesPerLine(), image.size());
}

bool QVideoRendererGlTextureRGB::update(const uchar* data, int bytesPerLine, const QSize& size)
{
    // A picture larger than the allocation would write outside the texture.
    if (!data || bytesPerLine <= 0 || size.isEmpty() || qint64(bytesPerLine) < qint64(size.width()) * 4
        || size.width() > m_textureSize.width() || size.height() > m_textureSize.height())
        return false;
    m_dataSize = size;
    computeScale();
    m_opaque = allOpaque(data, bytesPerLine, size);
    m_renderer->bindRgbProgram();
    glActiveTexture(GL_TEXTURE0);
    int alignment = 1;
    for (int a : { 8, 4, 2 })
        if (bytesPerLine % a == 0) {
            alignment = a;
            break;
        }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    const int packed = size.width() * 4;
    // Rows longer than the picture: desktop OpenGL skips the rest with the row length, OpenGL ES
    // takes the rows one by one.
    if (bytesPerLine == packed || (!m_isOpenGLES && bytesPerLine % 4 == 0)) {
        if (!m_isOpenGLES)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, bytesPerLine == packed ? 0 : bytesPerLine / 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, data);
        if (!m_isOpenGLES)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        for (int y = 0; y < size.height(); ++y)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, size.width(), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            data + qint64(y) * bytesPerLine);
    }
    m_renderer->releaseRgbProgram();
    return true;
}

bool QVideoRendererGlTextureRGB::draw(const QPointF& topLeft, double opacity)
{
    return draw(QRectF(topLeft, QSizeF(m_dataSize)), opacity);
}

bool QVideoRendererGlTextureRGB::draw(const QPoint& topLeft, double opacity)
{
    return draw(topLeft, m_dataSize, opacity);
}

bool QVideoRendererGlTextureRGB::draw(const QRect& rect, double opacity)
{
    return draw(rect.topLeft(), rect.size(), opacity);
}

bool QVideoRendererGlTextureRGB::draw(const QPoint& topLeft, const QSize& size, double opacity)
{
    return draw(QRectF(QPointF(topLeft), QSizeF(size)), opacity);
}

bool QVideoRendererGlTextureRGB::draw(const QRectF& rect, double opacity)
{
    const QPointF tl = m_renderer->toClip(rect.topLeft());
    const QPointF br = m_renderer->toClip(QPointF(rect.x() + rect.width(), rect.y() + rect.height()));
    const float left = float(tl.x()), top = float(tl.y()), right = float(br.x()), bottom = float(br.y());
    const float positions[8] = { left, bottom, right, bottom, left, top, right, top };
    const float coords[8] = { 0.f, m_scaleY, m_scaleX, m_scaleY, 0.f, 0.f, m_scaleX, 0.f };
    // A picture drawn pixel for pixel on whole pixels: every fragment's centre falls on a texel's
    // centre, where linear sampling gives that texel alone, so nearest sampling draws the same
    // pixels with a quarter of the reads. An opaque picture at full opacity is drawn without
    // blending (see drawRgbQuad), which spares a software rasterizer reading the target back.
    const int ratio = m_renderer->devicePixelRatio();
    const auto whole = [](double v) { return v == std::floor(v); };
    const bool pixelForPixel = rect.width() * ratio == m_dataSize.width() && rect.height() * ratio == m_dataSize.height()
        && whole(rect.x() * ratio) && whole(rect.y() * ratio);
    m_renderer->bindRgbProgram();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    setFilter(pixelForPixel);
    m_renderer->drawRgbQuad(positions, coords, m_texture, float(opacity), m_opaque);
    m_renderer->releaseRgbProgram();
    return true;
}
