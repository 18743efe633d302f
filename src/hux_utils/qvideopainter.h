#pragma once

#include <QtGui/QImage>
#include <QtGui/QPainter>

class VideoRendererTextureInterface;

// Paints an overlay with QPainter into an RGBA image of the texture's size and uploads it to the
// texture when painting ends, so a texture never shows half a drawing. Video thread only.
class QVideoPainter : public QPainter
{
public:
    QVideoPainter();
    // A null texture is reported and leaves the painter unbound.
    explicit QVideoPainter(VideoRendererTextureInterface* texture);
    // Uploads the drawing still in progress.
    virtual ~QVideoPainter();

    QVideoPainter(const QVideoPainter&) = delete;
    QVideoPainter& operator=(const QVideoPainter&) = delete;

    // Uploads any current drawing first, then starts on a transparent image of the texture's size.
    void begin(VideoRendererTextureInterface* texture);
    // Uploads the drawing and unbinds; nothing when unbound.
    void end();
    void fill(const QColor& color);
    bool isBound() const { return m_texture != nullptr; }

private:
    QImage m_image;
    VideoRendererTextureInterface* m_texture = nullptr;
};
