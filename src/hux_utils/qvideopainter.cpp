#include "qvideopainter.h"

#include "qassert.h"
#include "interfaces/videodisplayinterface.h"

QVideoPainter::QVideoPainter() = default;

QVideoPainter::QVideoPainter(VideoRendererTextureInterface* texture)
{
    if (!Q_ASSERTL(texture))
        return;
    begin(texture);
}

QVideoPainter::~QVideoPainter()
{
    end();
}

void QVideoPainter::begin(VideoRendererTextureInterface* texture)
{
    end();
    if (!texture)
        return;
    m_texture = texture;
    m_image = QImage(texture->size(), QImage::Format_RGBA8888);
    m_image.fill(Qt::transparent);
    QPainter::begin(&m_image);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

void QVideoPainter::end()
{
    if (!m_texture)
        return;
    QPainter::end();
    Q_VERIFY(m_texture->update(m_image));
    m_texture = nullptr;
}

void QVideoPainter::fill(const QColor& color)
{
    if (!isActive()) {
        m_image.fill(color);
        return;
    }
    // Replace the pixels, alpha included, instead of blending over them.
    const CompositionMode mode = compositionMode();
    setCompositionMode(CompositionMode_Source);
    fillRect(m_image.rect(), color);
    setCompositionMode(mode);
}
