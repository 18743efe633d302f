#include "video/renderer/qvideorenderergltexturergb.h"

#include "qassert.h"
#include "video/renderer/qvideorenderergl.h"

#include <QtCore/QThread>
#include <QtGui/QImage>

#include <cmath>
#include <cstring>

#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {

// Whether every pixel of the RGBA rows has alpha 255; stops at the first row that has not. A row is
// one pass without a branch a pixel, which the compiler vectorises: the byte-by-byte scan of every
// picture had been a quarter of the display thread's work under load.
bool allOpaque(const uchar* data, int bytesPerLine, const QSize& size)
{
    static constexpr uchar opaque[4] = { 0, 0, 0, 255 };
    quint32 alpha = 0;
    std::memcpy(&alpha, opaque, sizeof alpha);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* row = data + qint64(y) * bytesPerLine;
        quint32 all = alpha;
        for (int x = 0; x < size.width(); ++x) {
            quint32 pixel = 0;
            std::memcpy(&pixel, row + qint64(x) * 4, sizeof pixel);
            all &= pixel;
        }
        if (all != alpha)
            return false;
    }
    return true;
}

} // namespace

QVideoRendererGlTextureRGB::QVideoRendererGlTextureRGB(QVideoRendererGl* renderer, const QSize& size)
    : m_dataSize(size)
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
    if (m_renderer->makeCurrent()) {
        if (m_readFramebuffer)
            glDeleteFramebuffers(1, &m_readFramebuffer);
        glDeleteTextures(1, &m_texture);
    }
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

bool QVideoRendererGlTextureRGB::copy(const QPoint& pixels)
{
    if (m_copyRefused || !m_renderer->canCopyOpaque())
        return false;
    if (!m_readFramebuffer) {
        // Framebuffer objects are not shared: this one belongs to the renderer's drawing context,
        // where the texture is drawn.
        if (!m_renderer->makeCurrent())
            return false;
        glGenFramebuffers(1, &m_readFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_readFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        m_copyRefused = glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE;
        if (m_copyRefused) {
            glDeleteFramebuffers(1, &m_readFramebuffer);
            m_readFramebuffer = 0;
        }
        // Binds the picture being drawn again.
        m_renderer->makeCurrent();
        if (m_copyRefused)
            return false;
    }
    return m_renderer->copyOpaque(m_readFramebuffer, m_dataSize, pixels);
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
    const qint64 stride = qAbs(qint64(bytesPerLine));
    const qint64 packed = qint64(size.width()) * 4;
    if (!data || bytesPerLine == 0 || size.isEmpty() || stride < packed || size.width() > m_textureSize.width()
        || size.height() > m_textureSize.height())
        return false;
    m_dataSize = size;
    computeScale();
    m_opaque = allOpaque(data, bytesPerLine, size);
    // Bottom row first (see the header). Rows that go up in memory are in that order already and are
    // uploaded as they lie, with their row length where the context takes one; others are copied
    // into the kept rows, packed.
    const uchar* rows = bytesPerLine < 0 ? data + qint64(size.height() - 1) * bytesPerLine : nullptr;
    const bool rowLength = !m_renderer->isOpenGLES() && stride % 4 == 0;
    m_copiedRows = !rows || (stride != packed && !rowLength);
    if (m_copiedRows) {
        m_rows.resize(size_t(packed) * size_t(size.height()));
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(m_rows.data() + size_t(size.height() - 1 - y) * size_t(packed),
                data + qint64(y) * bytesPerLine, size_t(packed));
        rows = m_rows.data();
    }
    const bool unpacked = !m_copiedRows && stride != packed;
    m_renderer->bindRgbProgram();
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (unpacked)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(stride / 4));
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, rows);
    if (unpacked)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    ++m_uploadCalls;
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
    // The rows are stored bottom row first: the quad's bottom takes the texture's first row.
    const float coords[8] = { 0.f, 0.f, m_scaleX, 0.f, 0.f, m_scaleY, m_scaleX, m_scaleY };
    // A picture drawn pixel for pixel on whole pixels: every fragment's centre falls on a texel's
    // centre, where linear sampling gives that texel alone, so nearest sampling draws the same
    // pixels with a quarter of the reads. An opaque picture at full opacity is drawn without
    // blending (see drawRgbQuad), which spares a software rasterizer reading the target back.
    const int ratio = m_renderer->devicePixelRatio();
    const auto whole = [](double v) { return v == std::floor(v); };
    const bool pixelForPixel = rect.width() * ratio == m_dataSize.width() && rect.height() * ratio == m_dataSize.height()
        && whole(rect.x() * ratio) && whole(rect.y() * ratio);
    if (pixelForPixel && m_opaque && opacity >= 1.0
        && copy(QPoint(int(rect.x() * ratio), int(rect.y() * ratio))))
        return true;
    m_renderer->bindRgbProgram();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    setFilter(pixelForPixel);
    m_renderer->drawRgbQuad(positions, coords, m_texture, float(opacity), m_opaque);
    m_renderer->releaseRgbProgram();
    return true;
}
